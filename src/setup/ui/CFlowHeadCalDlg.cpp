/*
 * Lets the user pick a flow channel, mark syringe strokes with two cursors and turn them into a
 * calibration curve. Choosing a channel sets m_channel and m_points, which the calibration depends
 * on. The calibration copies the displayed points, passes them to strokecal with the cursors,
 * speed, baseline and volume, and keeps the answer in m_result. From there the curve is drawn by
 * ShowCurve and offered for saving by SaveCalCurve straight away.
 */
#include "setup/ui/CFlowHeadCalDlg.h"
#include "common/MessageCaption.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "app/CPtlDocument.h"
#include "common/BusyIndicator.h"
#include "common/ui/CFloatSpin.h"
#include "datamodule/CDataModule.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CDisplayChannel.h"
#include "setup/FlowCalFile.h"
#include "setup/ui/DialogButtonRow.h"
#include "setup/ui/GraphCursors.h"
#include "datamodule/CUiServices.h"

wxBEGIN_EVENT_TABLE(CFlowHeadCalDlg, wxDialog)
    EVT_COMBOBOX(ID_CHANNEL, CFlowHeadCalDlg::OnFlowChannelChanged)
    EVT_BUTTON(ID_CALIBRATE, CFlowHeadCalDlg::OnCalibrateFlowHead)
wxEND_EVENT_TABLE()

CFlowHeadCalDlg::CFlowHeadCalDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style)
    : wxDialog(parent, id, caption, pos, size, style)
{
    // Sets the sizer that the next two lines dereference, so it has to run first.
    CreateControls();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
    Centre();
}

void CFlowHeadCalDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    m_flow_graph = new CGenGraph(this, ID_FLOW_GRAPH, wxDefaultPosition, wxSize(500, 150), wxSUNKEN_BORDER,
                                 wxT("Flow Data"), 1);
    top->Add(m_flow_graph, 1, wxEXPAND | wxALL, 5);

    // Each call appends a new horizontal row to the dialog, so the rows stand in the order of the
    // calls.
    const auto row = [&]() {
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        top->Add(sizer, 0, wxLEFT | wxRIGHT, 5);
        return sizer;
    };
    wxBoxSizer* channel = row();
    channel->Add(new wxStaticText(this, wxID_ANY, _("Flow Channel")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_channels = new wxComboBox(this, ID_CHANNEL, _("Channel 1"), wxDefaultPosition, wxSize(160, -1),
                                wxArrayString(), wxCB_READONLY);
    channel->Add(m_channels, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    channel->Add(new wxStaticText(this, wxID_ANY, wxT(" ")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    wxBoxSizer* baseline = row();
    baseline->Add(new wxStaticText(this, wxID_ANY, _("Baseline: Use first")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_baseline = new CFloatSpin(this, ID_BASELINE, wxT("5"), wxDefaultPosition, wxSize(160, -1), wxSP_ARROW_KEYS, 0,
                                100, 5);
    baseline->Add(m_baseline, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    baseline->Add(new wxStaticText(this, wxID_ANY, _("seconds as zero")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    wxBoxSizer* calibrate = row();
    calibrate->Add(new wxButton(this, ID_CALIBRATE, _("Calibrate difference between cursors to")), 0,
                   wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_volume = new CFloatSpin(this, ID_VOLUME, wxT("5"), wxDefaultPosition, wxSize(160, -1), wxSP_ARROW_KEYS, 0, 100,
                              5);
    calibrate->Add(m_volume, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    calibrate->Add(new wxStaticText(this, wxID_ANY, _("Liters")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    // Two columns: the vertical axis beside the graph, then a blank corner beside the horizontal
    // axis. Only the graph's column and row grow, so the axes keep their thickness of 70 and 40
    // pixels.
    auto* plot = new wxFlexGridSizer(2, 0, 0);
    plot->AddGrowableCol(1);
    plot->AddGrowableRow(0);
    m_y_axis = new CAxisPanel(this, ID_Y_AXIS, wxDefaultPosition, wxSize(70, 260));
    plot->Add(m_y_axis, 0, wxEXPAND);
    m_cal_graph = new CGenGraph(this, ID_CAL_GRAPH, wxDefaultPosition, wxSize(430, 260), wxSUNKEN_BORDER,
                                wxT("Calibration Data"), 2);
    plot->Add(m_cal_graph, 1, wxEXPAND);
    // Fills the corner cell; without it the horizontal axis would land under the vertical one
    // instead of under the graph.
    plot->Add(new wxPanel(this, wxID_ANY, wxDefaultPosition, wxSize(70, 40)), 0);
    m_x_axis = new CAxisPanel(this, ID_X_AXIS, wxDefaultPosition, wxSize(430, 40));
    plot->Add(m_x_axis, 0, wxEXPAND);
    top->Add(plot, 1, wxEXPAND | wxALL, 5);
    // Both axis panels must exist before they are attached to the graph.
    m_cal_graph->SetAxis(m_x_axis, m_y_axis);
    m_cal_graph->SetNumCursors(0, true, 1);

    setupui::AddButtonRow(this, top);
}

// With a null document the channel list stays empty, and FlowChannelChanged then hides the flow
// graph.
void CFlowHeadCalDlg::SetDialogParameters(CPtlDocument* document)
{
    m_document = document;
    m_channels->Clear();
    if (document) {
        std::map<int, wxString> titles;
        document->GetChTitlesMap(titles);
        // The channel id travels as the entry's client data, since list position and id can
        // differ: with ids 2 and 7, choosing the second entry yields 7. The map is walked in
        // rising id order, which is also the order of the list.
        for (const auto& [id, title] : titles)
            m_channels->Append(title, reinterpret_cast<void*>(static_cast<intptr_t>(id)));
    }
    if (m_channels->GetCount() > 0)
        m_channels->SetSelection(0);
    // These replace the 5 that both fields got at creation: each loading starts from 10 seconds of
    // baseline and 3 liters.
    m_baseline->SetValue(10.0);
    m_volume->SetValue(3.0);
    // Called by hand because SetSelection sends no event when used from code.
    FlowChannelChanged();

    // Drops the result of an earlier loading, so that it does not remain behind the newly drawn
    // graph.
    m_result = strokecal::FlowHeadResult();
    // A flat line of two points fills the graph until a calibration supplies real ones.
    m_raw_points = {CRealPoint(0.0, 0.5), CRealPoint(1.0, 0.5)};
    m_fitted_points.clear();
    std::vector<std::vector<CRealPoint>*> sets = {&m_raw_points};
    std::vector<wxColour> colours = {*wxBLACK};
    m_cal_graph->UpdateData(sets, colours, {0});
    m_y_axis->SetTitleAndScaling(_("FlowHead Calibration Curve x100"), 0.1, 0.05, 1, 5, false, wxT("%4.2f"),
                                 *wxBLACK);
    m_x_axis->SetTitleAndScaling(_("Flow"), 1.0, 0.0, 0, 5, false, wxT("%4.2f"), *wxBLACK);
}

void CFlowHeadCalDlg::FlowChannelChanged()
{
    const int selection = m_channels->GetSelection();
    // No selection is negative and gives id -1 without asking for client data, which needs a valid
    // position. The cast through intptr_t reverses the one made when the list was filled.
    m_channel_id = selection < 0 ? -1
                                 : static_cast<int>(reinterpret_cast<intptr_t>(
                                       m_channels->GetClientData(static_cast<unsigned>(selection))));
    int id = m_channel_id;
    m_channel = m_document && selection >= 0 ? m_document->FindDsplChannelByMappedIndex(id) : nullptr;
    if (m_channel) {
        // A negative size counts as no points, so m_points can serve as a loop limit and a vector
        // size.
        m_points = std::max(0, m_channel->GetSize());
        m_flow_graph->Show();
        m_flow_graph->SetNumCursors(2, true, 1);
        m_flow_graph->SetDsplChannel(m_channel, nullptr);
        // The cursors start 2% in from each end: 1000 points give 20 and 980. With fewer than 50
        // points the integer division puts the first at 0.
        m_flow_graph->SetCursors(static_cast<float>(m_points / 50), static_cast<float>(49 * m_points / 50));
    } else {
        // With no channel the count is cleared too, so the two never disagree when
        // OnCalibrateFlowHead tests them.
        m_points = 0;
        m_flow_graph->Hide();
    }
    // Showing or hiding the graph changes the space the sizer has to share out, so the dialog is
    // laid out again.
    Layout();
}

void CFlowHeadCalDlg::OnFlowChannelChanged(wxCommandEvent&)
{
    FlowChannelChanged();
}

void CFlowHeadCalDlg::ShowCurve(double xmax, double ymin, double ymax)
{
    // Sets, colours and the last list passed to the graph go together by position: raw points
    // first in black, fitted points second in blue.
    std::vector<std::vector<CRealPoint>*> sets = {&m_raw_points, &m_fitted_points};
    std::vector<wxColour> colours = {*wxBLACK, *wxBLUE};
    m_cal_graph->UpdateData(sets, colours, {0, 2});
    m_cal_graph->SetNumCursors(0, true, 1);
    // The maximum goes before the minimum in these calls. The flow axis always starts at 0.
    m_y_axis->SetTitleAndScaling(_("FlowHead Calibration Curve x100"), ymax, ymin, 1, 5, false, wxT("%4.2f"),
                                 *wxBLACK);
    m_x_axis->SetTitleAndScaling(_("Flow"), xmax, 0.0, 0, 5, false, wxT("%4.2f"), *wxBLACK);
}

void CFlowHeadCalDlg::OnCalibrateFlowHead(wxCommandEvent&)
{
    if (!m_channel || m_points <= 0)
        return;
    // Rounds the entry to single precision before the calculation, so 3.1 is used as about
    // 3.0999999.
    const double volume = static_cast<float>(m_volume->GetValue());
    const double seconds = static_cast<float>(m_baseline->GetValue());
    const std::vector<float> cursors = FirstTwoCursors(*m_flow_graph);
    std::vector<double> x(static_cast<size_t>(m_points));
    // The points are read by the same index the cursors use, so a cursor position truncated to int
    // is directly an index into x.
    for (int i = 0; i < m_points; ++i)
        x[static_cast<size_t>(i)] = m_channel->GetOfflineValueAtCursor(i);
    // The displayed points run at the display speed (that of the blocks shown).
    double speed = CDisplayChannel::m_current_display_speed;
    // Written as a negated test so that a speed that is no number is rejected along with zero,
    // negative and infinite ones; the document's sampling speed then takes over.
    if (!(std::isfinite(speed) && speed > 0.0) && m_document)
        speed = m_document->GetSamplingSpeed();
    {
        // The inner block ends the busy scope before a message or file dialog can open.
        CBusyScope busy;
        m_result = strokecal::CalibrateFlowHead(x, static_cast<int>(cursors[0]), static_cast<int>(cursors[1]), speed,
                                                seconds, volume);
    }
    // Returning here leaves the previous curve on screen. m_result has already been replaced,
    // though, so SaveCalCurve would refuse to save.
    if (m_result.strokes == 0) {
        wxMessageBox(_("No syringe stroke was found between the cursors: no calibration curve."),
                     MessageCaptionText(EMessageKind::Warning),
                     wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    const strokecal::FlowHeadDisplay display = strokecal::DisplayOf(m_result);
    m_raw_points.clear();
    m_fitted_points.clear();
    // Raw and fitted values share one x, so both y lists must be at least as long as display.x.
    for (size_t k = 0; k < display.x.size(); ++k) {
        m_raw_points.emplace_back(display.x[k], display.raw_y[k]);
        m_fitted_points.emplace_back(display.x[k], display.fitted_y[k]);
    }
    ShowCurve(display.xmax, display.ymin, display.ymax);
    // The return value is not needed: if the user cancels, the curve simply stays displayed.
    SaveCalCurve();
}

bool CFlowHeadCalDlg::SaveCalCurve()
{
    // Also keeps a negative count from reaching the cast to size_t below, where it would become
    // enormous.
    if (m_result.strokes == 0 || m_result.count <= 0)
        return false;
    wxFileDialog chooser(this, _("Choose a file"), wxEmptyString, flowcal::DefaultFileName(),
                         flowcal::FileWildcard(), wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // The chooser has already asked about overwriting an existing file, so no further question is
    // needed before writing.
    if (chooser.ShowModal() != wxID_OK)
        return false;
    bool saved = false;
    {
        CBusyScope busy;
        // The file gets the fitted values of m_result itself; the values from DisplayOf serve the
        // graph only.
        saved = flowcal::SaveFlowCalFile(chooser.GetPath(), strokecal::STEP, m_result.fitted,
                                         static_cast<size_t>(m_result.count));
    }
    // Only a failed write shows an error. Cancelling or having nothing to save also returns false,
    // but silently.
    if (!saved)
        wxMessageBox(CDataModule::GetError(15), CUiServices::MessageCaption(CUiServices::MESSAGE_ERROR), wxOK | wxICON_ERROR, this);
    return saved;
}
