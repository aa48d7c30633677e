// The set-up of an autocorrelation channel: the user places two cursors on a waveform of the
// source channel, and the run of points between them becomes the channel's template (its extra
// parameters, in the source channel's units).
#pragma once

#include <wx/dialog.h>

class CCompChannelSettings;
class CGenGraph;

class CAutoCorellationDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CAutoCorellationDialog);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 12079;
    static constexpr int ID_GRAPH = 16361;

    CAutoCorellationDialog();
    CAutoCorellationDialog(wxWindow* parent, wxWindowID id = ID_DIALOG,
                           const wxString& caption = _("AutoCorrelation Dialog"),
                           const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                           long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("AutoCorrelation Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(400, 300),
                long style = wxCAPTION | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLOSE_BOX);

    // Shows `count` points (fractions 0..1 of the display range, not owned; they must outlive the
    // dialog) with the cursors at their quarter points; a point turns back into the channel's
    // units as minimum + point × range. No points hide the graph. `record` is not read.
    // `whole` (the preferences page showing the stored template) places the cursors at 0 and
    // `count` instead: OK with the cursors left there keeps the record's template as it was.
    void SetDialogParameters(CCompChannelSettings* record, float* points, int count, float range, float minimum,
                             bool whole = false);
    // After OK: the run between the cursors becomes the record's extra parameters; without points,
    // or with a whole stored template whose cursors were not moved, the record keeps its template.
    void GetCompChSettingsFromDialog(CCompChannelSettings* record);

    CGenGraph* GetGraph() const { return m_graph; }
    static bool ShowToolTips() { return true; }

private:
    void CreateControls();

    CGenGraph* m_graph = nullptr;
    float* m_points = nullptr;
    int m_num_points = 0;
    float m_range = 1.0f;
    bool m_whole = false;
    float m_minimum = 0.0f;
};
