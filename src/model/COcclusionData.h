// One saved PV-loop occlusion: the texts of its end-systolic and end-diastolic pressure-volume
// relations, the volume intercept and largest volumes, a display text and the points of the raw
// loops and of the average loop. Read from an occlusion file (".tvxocc").
#pragma once

#include <vector>

#include <wx/string.h>

class COcclusionData
{
public:
    COcclusionData() { Reset(); }
    virtual ~COcclusionData() = default;
    COcclusionData(const COcclusionData&) = default;
    COcclusionData& operator=(const COcclusionData&) = default;

    // Relations "V", point lists empty, the three values invalid; display text and name kept.
    void Reset();
    // Reads the occlusion file at `path`; true when an ESPVR line and an EDPVR or display-text
    // line were read.
    bool ReadFile(const wxString& path);
    // Writes the record as an occlusion file at `path` (exactly that path), the form ReadFile
    // reads: the header values, then the raw and the average points as pressure:volume lines.
    // False when the file could not be written completely; an older file then stays as it was.
    bool WriteFile(const wxString& path) const;

    wxString m_espvr;
    wxString m_edpvr;
    // May hold line feeds.
    wxString m_display_text;
    // The file's name without folder and extension.
    wxString m_name;
    // Point lists, pairwise: x the pressures, y the volumes.
    std::vector<double> m_raw_x;
    std::vector<double> m_raw_y;
    std::vector<double> m_average_x;
    std::vector<double> m_average_y;
    double m_v0_intercept;
    double m_esv_max;
    double m_edv_max;
};
