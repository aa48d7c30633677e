// The set-up of a template-match channel: a stretch of the source channel between the data
// graph's cursors becomes the template, and an upper and a lower threshold curve lie around it,
// either at a fixed tolerance or shaped by dragging on the template graph (block moves, freehand
// bends, resets). Without a display channel it edits the stored template's tolerances only.
#pragma once

#include <deque>

#include <wx/dialog.h>
#include <wx/spinctrl.h>

#include "setup/CTemplateCurves.h"

class CCompChannelSettings;
class CDisplayChannel;
class CFloatSpin;
class CGenGraph;
class wxButton;
class wxComboBox;
class wxSpinCtrl;
class wxSizer;

class CTemplateDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CTemplateDialog);
    wxDECLARE_EVENT_TABLE();

public:
    static constexpr int ID_DIALOG = 16794;
    static constexpr int ID_DATA_GRAPH = 16361;
    static constexpr int ID_CREATE = 16795;
    static constexpr int ID_HIGH_BOX = 16796;
    static constexpr int ID_LOW_BOX = 16797;
    static constexpr int ID_TYPE = 16798;
    static constexpr int ID_TOLERANCE = 16799;
    static constexpr int ID_HIGH_TOOL = 16800;
    static constexpr int ID_HIGH_WIDTH = 16801;
    static constexpr int ID_LOW_TOOL = 16802;
    static constexpr int ID_LOW_WIDTH = 16803;
    static constexpr int ID_TEMPLATE_GRAPH = 16804;
    // The threshold tools.
    enum Tool
    {
        LOCK = 0,
        BLOCK_MOVE = 1,
        FREEHAND = 2,
        RESET = 3,
    };

    CTemplateDialog();
    CTemplateDialog(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Template Match Dialog"),
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(600, 300),
                    long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    bool Create(wxWindow* parent, wxWindowID id = ID_DIALOG, const wxString& caption = _("Template Match Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(600, 300),
                long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    // Loads the record (only read); `channel` is the source channel's display channel or null.
    void SetDialogParameters(CCompChannelSettings* record, CDisplayChannel* channel);
    // After OK: type, tolerance, n and the 3n curves into the record.
    void GetCompChSettingsFromDialog(CCompChannelSettings* record);
    void ToleranceTypeChanged();
    void UpdateThresholdSizers();
    void UpdateTemplateGraph();

    const CTemplateCurves& GetCurves() const { return m_curves; }
    static bool ShowToolTips() { return true; }

private:
    void CreateControls();
    void OnToleranceType(wxCommandEvent& event);
    void OnFixedTolerance(wxSpinDoubleEvent& event);
    void OnHighTool(wxCommandEvent& event);
    void OnLowTool(wxCommandEvent& event);
    // A tool chosen for one curve: a reset asks first; moving tools lock the other curve.
    void ToolChosen(wxComboBox* list, wxComboBox* other, std::vector<float>& offsets);
    void OnThresholdMoved(wxCommandEvent& event);
    void OnTemplateChanged(wxCommandEvent& event);
    bool Fixed() const;

    CGenGraph* m_data_graph = nullptr;
    wxButton* m_create = nullptr;
    wxComboBox* m_type = nullptr;
    CFloatSpin* m_tolerance = nullptr;
    wxSizer* m_high_box = nullptr;
    wxSizer* m_low_box = nullptr;
    wxComboBox* m_high_tool = nullptr;
    wxComboBox* m_low_tool = nullptr;
    wxSpinCtrl* m_high_width = nullptr;
    wxSpinCtrl* m_low_width = nullptr;
    CGenGraph* m_template_graph = nullptr;

    CTemplateCurves m_curves;
    int m_sub_fn_type = 0;
    double m_y_max = 0.0;
    double m_y_min = 0.0;
    CDisplayChannel* m_dspl_channel = nullptr;
    std::deque<float> m_shown_template;
    std::deque<float> m_shown_upper;
    std::deque<float> m_shown_lower;
};
