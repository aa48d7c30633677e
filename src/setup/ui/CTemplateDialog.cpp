/*
 * Lets the user cut a template out of a source waveform and set the upper and lower threshold
 * curves around it. The curves live in m_curves. The handlers change its contents or the tool
 * selections, and UpdateTemplateGraph then draws it again. SetDialogParameters needs the controls
 * that Create builds, and it fixes the display scale that both the drawing and the drag conversion
 * use. The record is written only by GetCompChSettingsFromDialog, so until then the edits stay in
 * the dialog.
 */
#include "setup/ui/CTemplateDialog.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "common/Events.h"
#include "common/TraceLog.h"
#include "common/ui/CFloatSpin.h"
#include "common/ui/LeastSize.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CCompChannelSettings.h"
#include "model/CDisplayChannel.h"
#include "setup/ui/SpinRange.h"
#include "setup/ui/GraphCursors.h"

// The dynamic class macro needs the default constructor. An object made that way has null control
// pointers until Create runs, so no other method may be called before it.
wxIMPLEMENT_DYNAMIC_CLASS(CTemplateDialog, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CTemplateDialog, wxDialog)
    EVT_COMBOBOX(ID_TYPE, CTemplateDialog::OnToleranceType)
    EVT_SPINCTRLDOUBLE(ID_TOLERANCE, CTemplateDialog::OnFixedTolerance)
    EVT_COMBOBOX(ID_HIGH_TOOL, CTemplateDialog::OnHighTool)
    EVT_COMBOBOX(ID_LOW_TOOL, CTemplateDialog::OnLowTool)
    EVT_COMMAND(ID_TEMPLATE_GRAPH, wxEVT_TVX_CHART_OFFSET_CHANGE, CTemplateDialog::OnThresholdMoved)
    EVT_BUTTON(ID_CREATE, CTemplateDialog::OnTemplateChanged)
wxEND_EVENT_TABLE()
// clang-format on

CTemplateDialog::CTemplateDialog() = default;

CTemplateDialog::CTemplateDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CTemplateDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size, long style)
{
    m_sub_fn_type = 0;
    // Set before the window exists. Command events from the controls stop at this dialog instead
    // of travelling on to the parent's handlers.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    // Measured while both threshold boxes and the data graph are still visible, so the minimum
    // size has room for the variable mode too. It also fits the window to its contents, which is
    // why centring comes afterwards.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre();
    return true;
}

void CTemplateDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    top->Add(new wxStaticText(this, wxID_STATIC, _("Choose a Region of the waveform to create a template.")), 0,
             wxALIGN_LEFT | wxALL, 5);
    m_data_graph = new CGenGraph(this, ID_DATA_GRAPH, wxDefaultPosition, wxSize(-1, 100), wxSUNKEN_BORDER,
                                 wxT("Data Graph"), 1);
    top->Add(m_data_graph, 0, wxGROW | wxALL, 5);
    m_create = new wxButton(this, ID_CREATE, _("Create Template from data between cursors"));
    top->Add(m_create, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(row, 1, wxGROW | wxALL, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    row->Add(column, 0, wxALIGN_TOP | wxALL, 5);

    auto* tolerance_row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(tolerance_row, 0, wxALIGN_LEFT | wxALL, 0);
    tolerance_row->Add(new wxStaticText(this, wxID_STATIC, _("Tolerance")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The position in this list is the stored type: 0 is fixed, 1 is variable. Reordering it would
    // change the meaning of existing records.
    const wxString types[] = {_("fixed"), _("Variable")};
    m_type = new wxComboBox(this, ID_TYPE, types[0], wxDefaultPosition, wxDefaultSize, 2, types, wxCB_READONLY);
    tolerance_row->Add(m_type, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_tolerance = new CFloatSpin(this, ID_TOLERANCE, wxT("0"), wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS, 0,
                                 100, 0);
    tolerance_row->Add(m_tolerance, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // The order must match the Tool enum, because the handlers compare the selected index with
    // LOCK, BLOCK_MOVE, FREEHAND and RESET.
    const wxString tools[] = {_("lock curve"), _("Block Move curve"), _("freehand Move using"), _("Reset curve")};
    // Builds one threshold group and hands its list and width field back through the reference
    // parameters. The returned sizer lets ToleranceTypeChanged show or hide the whole group at
    // once.
    const auto make_box = [&](int box_id, const wxString& label, int tool_id, int width_id, wxComboBox*& tool,
                              wxSpinCtrl*& width) {
        auto* box = new wxStaticBoxSizer(new wxStaticBox(this, box_id, label), wxHORIZONTAL);
        tool = new wxComboBox(this, tool_id, tools[0], wxDefaultPosition, wxDefaultSize, 4, tools, wxCB_READONLY);
        box->Add(tool, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        width = NewIntSpin(this, width_id, 1, 100, 1, 50);
        box->Add(width, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        box->Add(new wxStaticText(this, wxID_STATIC, _("points")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        column->Add(box, 0, wxGROW | wxALL, 5);
        return box;
    };
    m_high_box = make_box(ID_HIGH_BOX, _("High Threshold Limits"), ID_HIGH_TOOL, ID_HIGH_WIDTH, m_high_tool,
                          m_high_width);
    m_low_box = make_box(ID_LOW_BOX, _("Low Threshold Limits"), ID_LOW_TOOL, ID_LOW_WIDTH, m_low_tool, m_low_width);

    m_template_graph = new CGenGraph(this, ID_TEMPLATE_GRAPH, wxDefaultPosition, wxSize(250, 200), wxSUNKEN_BORDER,
                                     wxT("Template Graph"), 2);
    row->Add(m_template_graph, 1, wxGROW | wxALL, 5);

    top->Add(new wxStaticText(this, wxID_STATIC,
                              _("Warning!!! Sampling Speed has to be the same in all blocks for this function to "
                                "work properly")),
             0, wxALIGN_LEFT | wxALL, 5);
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// Looks at m_sub_fn_type, not at the list, so the answer follows a new selection only after
// ToleranceTypeChanged has run.
bool CTemplateDialog::Fixed() const { return m_sub_fn_type == 0; }

void CTemplateDialog::SetDialogParameters(CCompChannelSettings* record, CDisplayChannel* channel)
{
    if (!record)
        return;
    m_dspl_channel = channel;
    m_curves.Load(*record);
    // The source channel's display scale: its display channel's, else its units record's.
    if (channel) {
        m_y_max = channel->GetYMax();
        m_y_min = channel->GetYMin();
    } else if (record->m_units[0]) {
        m_y_max = record->m_units[0]->m_scale_max;
        m_y_min = record->m_units[0]->m_scale_min;
    }
    // With neither a channel nor a units record, the limits go in as they stand, 0 and 0 on a new
    // dialog. The returned scale replaces them, and all later steps use it.
    const CTemplateCurves::Scale scale = m_curves.DrawingScale(m_y_max, m_y_min);
    m_y_max = scale.maximum;
    m_y_min = scale.minimum;
    // The tolerance is limited by half the display span and moves in hundredths of that. A scale
    // of -5 to 5 gives a half of 5 and a step of 0.05.
    const double half = (m_y_max - m_y_min) / 2.0;
    m_tolerance->SetIncrement(half / 100.0);
    ShowWidenedRange(*m_tolerance, 0.0, half, record->m_param[1]);
    if (channel) {
        m_data_graph->SetNumCursors(2, true, 1);
        m_data_graph->SetDsplChannel(channel, nullptr);
    } else {
        m_data_graph->Hide();
        m_create->Hide();
    }
    // Any stored type other than 1 is shown as fixed. Selecting by code sends no event, so
    // ToleranceTypeChanged has to be called by hand.
    m_type->SetSelection(record->m_sub_fn_type == 1 ? 1 : 0);
    ToleranceTypeChanged();
    UpdateTemplateGraph();
    Layout();
    Refresh();
}

void CTemplateDialog::ToleranceTypeChanged()
{
    // Must come first, since each Fixed() call below depends on it. No selection (-1) counts as
    // fixed.
    m_sub_fn_type = m_type->GetSelection() == 1 ? 1 : 0;
    m_tolerance->Show(Fixed());
    m_high_box->ShowItems(!Fixed());
    m_low_box->ShowItems(!Fixed());
    // ShowItems(true) also reveals both width fields. This call has to follow it, to hide those
    // whose tool is not freehand.
    if (!Fixed())
        UpdateThresholdSizers();
    Layout();
}

// Keeps at most one curve movable. If both lists hold a moving tool, the high one wins: high 1 and
// low 2 become high 1 and low 0. RESET and an empty selection end as LOCK, so neither stays in a
// list.
void CTemplateDialog::UpdateThresholdSizers()
{
    int a = m_high_tool->GetSelection();
    int b = m_low_tool->GetSelection();
    const auto moves = [](int tool) { return tool == BLOCK_MOVE || tool == FREEHAND; };
    if (moves(a))
        b = LOCK;
    if (moves(b))
        a = LOCK;
    if (a < 0 || a > FREEHAND)
        a = LOCK;
    if (b < 0 || b > FREEHAND)
        b = LOCK;
    m_low_tool->SetSelection(b);
    m_high_tool->SetSelection(a);
    m_high_width->Show(!Fixed() && a == FREEHAND);
    m_low_width->Show(!Fixed() && b == FREEHAND);
    Layout();
}

void CTemplateDialog::UpdateTemplateGraph()
{
    if (m_curves.Size() == 0)
        return;
    std::vector<float> curve, upper, lower;
    // The minimum goes first here, while DrawingScale takes the maximum first.
    m_curves.Drawn({m_y_min, m_y_max}, curve, upper, lower);
    // The graph is given the addresses of these deques, so they are members and outlive this call.
    // The colours below follow the same order: template, upper, lower.
    m_shown_template.assign(curve.begin(), curve.end());
    m_shown_upper.assign(upper.begin(), upper.end());
    m_shown_lower.assign(lower.begin(), lower.end());
    m_template_graph->UpdateData({&m_shown_template, &m_shown_upper, &m_shown_lower},
                                 {*wxBLACK, wxColour(192, 192, 192), wxColour(192, 192, 192)});
    m_template_graph->SetNumCursors(0, true, 3);
}

void CTemplateDialog::GetCompChSettingsFromDialog(CCompChannelSettings* record)
{
    if (!record)
        return;
    record->m_sub_fn_type = m_type->GetSelection() == 1 ? 1 : 0;
    // Stored in both modes, even when the field is hidden. It must be set before Store, which
    // receives it as an argument.
    record->m_param[1] = m_tolerance->GetValue();
    m_curves.Store(*record, record->m_sub_fn_type == 0, record->m_param[1]);
    WriteTraceLine(wxString::Format(wxT("CTemplateDialog::GetCompChSettingsFromDialog: m_sub_fn_type= %d param1 = %f "
                                        "param2 = %f m_num_pts_in_template = %d"),
                                    record->m_sub_fn_type, record->m_param[1], record->m_param[2], m_curves.Size()));
}

void CTemplateDialog::OnToleranceType(wxCommandEvent&) { ToleranceTypeChanged(); }

void CTemplateDialog::OnFixedTolerance(wxSpinDoubleEvent&)
{
    m_curves.SetFixed(m_tolerance->GetValue());
    UpdateTemplateGraph();
}

// Handles either list; the caller passes the list used, the opposite one and the offsets that
// belong to the first.
void CTemplateDialog::ToolChosen(wxComboBox* list, wxComboBox* other, std::vector<float>& offsets)
{
    const int chosen = list->GetSelection();
    if (chosen == RESET) {
        if (wxMessageBox(_("Are you sure you want to reset the tolerances"), _("Reset Tolerances"),
                         wxYES_NO | wxICON_QUESTION, this) == wxYES)
            offsets.assign(offsets.size(), 0.0f);
        // Reset is a single action, not a lasting tool, so the list returns to LOCK whether the
        // user agrees or declines.
        list->SetSelection(LOCK);
        UpdateTemplateGraph();
    } else if (chosen == BLOCK_MOVE || chosen == FREEHAND) {
        // Locking the other list first lets the latest choice win. Otherwise UpdateThresholdSizers
        // would drop a low tool chosen while the high one could still move.
        other->SetSelection(LOCK);
    }
    UpdateThresholdSizers();
}

void CTemplateDialog::OnHighTool(wxCommandEvent&) { ToolChosen(m_high_tool, m_low_tool, m_curves.m_high_offset); }

void CTemplateDialog::OnLowTool(wxCommandEvent&) { ToolChosen(m_low_tool, m_high_tool, m_curves.m_low_offset); }

void CTemplateDialog::OnThresholdMoved(wxCommandEvent&)
{
    if (Fixed() || m_curves.Size() == 0)
        return;
    const float position = m_template_graph->m_cursor_values[0];
    // Converting NaN or infinity to int is undefined, so such a position becomes point 0. Only the
    // freehand branches use x.
    const int x = std::isfinite(position) ? static_cast<int>(position) : 0;
    // The graph's offset is taken as a fraction of the display span and turned into channel units:
    // 0.1 on a scale of -5 to 5 moves the curve by 1.0.
    const float dy = m_template_graph->m_offset * static_cast<float>(m_y_max - m_y_min);
    const int a = m_high_tool->GetSelection();
    const int b = m_low_tool->GetSelection();
    // UpdateThresholdSizers leaves at most one moving tool, so the order of these tests does not
    // decide between curves. With both locked no branch runs, and the redraw shows the curves
    // unchanged.
    if (a == BLOCK_MOVE)
        CTemplateCurves::BlockMove(m_curves.m_high_offset, dy);
    else if (b == BLOCK_MOVE)
        CTemplateCurves::BlockMove(m_curves.m_low_offset, dy);
    else if (a == FREEHAND)
        CTemplateCurves::FreehandMove(m_curves.m_high_offset, x, dy, m_high_width->GetValue());
    else if (b == FREEHAND)
        CTemplateCurves::FreehandMove(m_curves.m_low_offset, x, dy, m_low_width->GetValue());
    UpdateTemplateGraph();
}

void CTemplateDialog::OnTemplateChanged(wxCommandEvent&)
{
    if (m_dspl_channel) {
        const std::vector<float> cursors = FirstTwoCursors(*m_data_graph);
        CDisplayChannel* channel = m_dspl_channel;
        // A negative channel size is passed as 0. Cut reads the samples through the callback, by
        // point index, so it needs no knowledge of the display channel.
        m_curves.Cut(cursors[0], cursors[1], std::max(0, channel->GetSize()),
                     [channel](int i) { return channel->GetOfflineValueAtCursor(i); });
        // In fixed mode the curves stand at the tolerance from the start.
        if (Fixed())
            m_curves.SetFixed(m_tolerance->GetValue());
    }
    UpdateTemplateGraph();
}
