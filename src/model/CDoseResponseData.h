// One selection of the dose-response analysis: a stretch of one channel, the concentration of
// the compound applied, and the baseline and response measured in it. A dose-response data file
// (".tvxdrd") is a ZIP archive with one entry "drdata,N" per record.
#pragma once

#include <vector>

#include <wx/colour.h>
#include <wx/datetime.h>
#include <wx/stream.h>
#include <wx/string.h>

class CDoseResponseData
{
public:
    CDoseResponseData();
    virtual ~CDoseResponseData() = default;
    CDoseResponseData(const CDoseResponseData&) = default;
    CDoseResponseData& operator=(const CDoseResponseData&) = default;

    // Sets the defaults; response, maximum and minimum are left as they are.
    void Reset();
    // Writes the record's text; 1.
    int WriteFile(wxOutputStream& out) const;
    // Resets the record and reads one record's text; 1. `found` (when given) tells whether the
    // text held the section's opening line; without it the record keeps its defaults.
    int ReadFile(wxInputStream& in, bool* found = nullptr);
    void CalculateDoseParameters(std::vector<double>&) {}

    // The channel's samples over the selection, each minus the baseline.
    std::vector<double> m_data;
    int m_start_index;
    double m_concentration;
    double m_baseline;
    double m_response = 0.0;
    wxString m_compound_name;
    wxString m_compound_units;
    wxString m_response_units;
    double m_sample_rate;
    double m_max = 0.0;
    double m_min = 0.0;
    // Non-zero when the selection is checked in the module's list.
    int m_included;
    wxDateTime m_start_time;
    wxColour m_colour1;
    wxColour m_colour2;
    std::vector<wxString> m_mark_texts;
    // Each mark's sample position minus the start index.
    std::vector<int> m_mark_offsets;
};

// Writes the records as a ".tvxdrd" archive (entries "drdata,1" … in list order) through the
// safe-save routine; false when the file could not be written (an old file stays as it was).
bool WriteDoseResponseFile(const wxString& path, const std::vector<CDoseResponseData>& records);
// Appends a record for every entry whose name holds "drdata" and whose text opens a section; false when the file cannot be
// opened or the archive is damaged (the records read completely before stay appended).
bool ReadDoseResponseFile(const wxString& path, std::vector<CDoseResponseData>& records);
