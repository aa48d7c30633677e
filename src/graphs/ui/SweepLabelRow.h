// The one-line sheets of sweep (or group) names below the recording panel and the scope window:
// each column label is a name, sized to its text, and the columns scrolled off to the left get no
// column at all (column c shows name first + c). Label widths are measured once per name and
// font and kept, since the sheet is recreated at every rebuild of a list of thousands of sweeps.
#pragma once

#include <unordered_map>
#include <vector>

#include <wx/arrstr.h>
#include <wx/font.h>
#include <wx/string.h>

class CSheet;

class CSweepLabelRow
{
public:
    // The width of every label of `labels` as `sheet` draws it.
    std::vector<int> MeasureLabels(CSheet& sheet, const wxArrayString& labels);
    // Recreates `sheet` with one label-only column per name from `first` on, of the measured
    // `widths`, labels `label_height` pixels high, the selection in the record colour.
    static void Fill(CSheet& sheet, const wxArrayString& labels, const std::vector<int>& widths, int first,
                     int label_height);

private:
    std::unordered_map<wxString, int, wxStringHash, wxStringEqual> m_widths;
    wxFont m_font;
};
