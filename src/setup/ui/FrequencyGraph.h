// The frequency graph of the filter and power set-ups: a filled plot over 0 Hz to the Nyquist
// frequency with its axis labels ("0", the middle and the end of the axis) and the "Frequency"
// caption below it.
#pragma once

class CGenGraph;
class wxSizer;
class wxStaticText;
class wxString;
class wxWindow;

struct CFrequencyGraph
{
    static constexpr int ID_GRAPH = 16361;
    static constexpr int ID_AXIS_LOW = 16461;
    static constexpr int ID_AXIS_MIDDLE = 16462;
    static constexpr int ID_AXIS_HIGH = 16463;

    // Adds the graph named `name` (taking the spare height) and the axis rows to `sizer`.
    void Create(wxWindow* parent, wxSizer* sizer, const wxString& name);
    // The axis labels of `nyquist` hertz.
    void ShowAxis(double nyquist);

    CGenGraph* graph = nullptr;
    wxStaticText* middle = nullptr;
    wxStaticText* high = nullptr;
};
