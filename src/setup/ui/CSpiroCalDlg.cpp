/*
 * Sets up a spirometer channel and calibrates it from a syringe stroke marked with two graph
 * cursors. The sub-function fixes which rows are created; a SetDialogParameters call then loads
 * the graph and has Fill copy the record into m_fields and the controls. Loading a curve or
 * calibrating a curve's gain changes m_fields directly, while a fixed head's calibration goes into
 * its text box. ReadControls gathers the boxes into m_fields, which is tested on OK and written
 * out by GetCompChSettingsFromDialog.
 */
#include "setup/ui/CSpiroCalDlg.h"
#include "common/MessageCaption.h"

#include <algorithm>
#include <cmath>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "app/CPtlDocument.h"
#include "common/BusyIndicator.h"
#include "common/ChoiceLists.h"
#include "common/NumberText.h"
#include "common/TypedNumber.h"
#include "compute/OnlineFilterCalculators.h"
#include "compute/SpirometerExtra.h"
#include "datamodule/CDataModule.h"
#include "common/ui/NumberField.h"
#include "graphs/ScaleEntry.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CAcquisitionSettings.h"
#include "model/CCompChannelSettings.h"
#include "model/CDisplayChannel.h"
#include "setup/FlowCalFile.h"
#include "setup/SimpleFunctionFields.h"
#include "setup/StrokeCalibration.h"
#include "setup/ui/DialogButtonRow.h"
#include "setup/ui/GraphCursors.h"
#include "datamodule/CUiServices.h"

namespace {

// The labels of the three fixed flow heads, then the calibrated one.
const wxString kFlowHeadNames[spirosetup::FLOW_HEAD_COUNT] = {wxT("Flow head 1"), wxT("Flow head 2"),
                                                              wxT("Flow head 3"), wxT("Calibrated")};

// Maps "no selection", which wxWidgets reports as -1, to the first entry, so the result can be
// used as a type number.
int Selected(int selection)
{
    return selection < 0 ? 0 : selection;
}

// The sub-functions this set-up knows; any other is set up like sub-function 0.
int KnownSub(int sub)
{
    return sub == 1 || sub == 2 || sub == 7 || sub == 8 ? sub : 0;
}

void ShowAll(const std::vector<wxWindow*>& windows, bool show)
{
    for (wxWindow* w : windows)
        w->Show(show);
}

} // namespace

wxBEGIN_EVENT_TABLE(CSpiroCalDlg, wxDialog)
    EVT_CHOICE(ID_FLOW_HEAD, CSpiroCalDlg::OnFlowHeadSelected)
    EVT_COMBOBOX(ID_RESET_TYPE, CSpiroCalDlg::OnResetTypeSelected)
    EVT_CHOICE(ID_BASELINE_MODE, CSpiroCalDlg::OnBaselineChoiceChanged)
    EVT_BUTTON(ID_SET_BASELINE, CSpiroCalDlg::OnSetBaseline)
    EVT_BUTTON(ID_LOAD, CSpiroCalDlg::OnLoadCalCurve)
    EVT_BUTTON(ID_CALIBRATE, CSpiroCalDlg::OnCalibrateSpirometer)
wxEND_EVENT_TABLE()

CSpiroCalDlg::CSpiroCalDlg(wxWindow* parent, int sub_function, wxWindowID id, const wxString& caption,
                           const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, caption, pos, size, style), m_sub(KnownSub(sub_function))
{
    // Reads m_sub to decide which atmospheric rows to create, so the sub-function has to be known
    // by now.
    CreateControls();
    Relayout();
    Centre();
}

void CSpiroCalDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // Three columns, with gaps of 2 and 5 pixels. Cells fill in the order of creation, so each row
    // must add exactly three; one too few would shift all the rows below it. Empty labels serve as
    // padding.
    auto* grid = new wxFlexGridSizer(3, 2, 5);
    top->Add(grid, 0, wxALL, 5);
    const auto label = [&](const wxString& text, int id = wxID_ANY) {
        auto* l = new wxStaticText(this, id, text);
        grid->Add(l, 0, wxALIGN_CENTER_VERTICAL);
        return l;
    };
    // Makes a number box and adds it as the next grid cell, so a call's position in the code
    // decides where the box appears.
    const auto field = [&](int id, const wxString& text) {
        auto* t = new wxTextCtrl(this, id, text, wxDefaultPosition, wxSize(110, -1));
        grid->Add(t, 0, wxALIGN_CENTER_VERTICAL);
        numberfield::CheckOnFocusLoss(t);
        return t;
    };

    wxWindow* head_label = label(_("Type of Flowhead"));
    wxArrayString heads;
    // The list index is the flow head type: it is compared with spiroextra::CALIBRATED_HEAD and
    // passed to the gain and calibration functions.
    for (const wxString& name : kFlowHeadNames)
        heads.Add(name);
    m_flow_head = new wxChoice(this, ID_FLOW_HEAD, wxDefaultPosition, wxDefaultSize, heads);
    m_flow_head->SetSelection(0);
    grid->Add(m_flow_head, 0, wxALIGN_CENTER_VERTICAL);
    label(wxEmptyString);
    (void)head_label;

    wxWindow* curve_label = label(wxT("Calibration Curve Data:"));
    auto* load = new wxButton(this, ID_LOAD, _("Load"));
    grid->Add(load, 0, wxALIGN_CENTER_VERTICAL);
    m_curve_name = label(wxEmptyString, ID_CURVE_NAME);
    // Kept as a group because FlowHeadChanged swaps this row against the calibration row.
    m_curve_row = {curve_label, load, m_curve_name};

    wxWindow* calibration_label = label(_("Spirometer Calibration : 1 Liter = "));
    m_calibration = field(ID_CALIBRATION, wxEmptyString);
    // The unit label is created inside the braces, after the other two, and so lands in the third
    // cell.
    m_calibration_row = {calibration_label, m_calibration, label(_("Volts"))};
    // The row reads like volts per litre, but its number is the flow head's gain in the code the
    // syringe calibration writes: the line under it shows the gain, the tooltips say how.
    const wxString meaning =
        _("Not volts per litre: this number is the flow head's gain in the code that Calibrate (a syringe "
          "of known volume) writes. The volume is k times the integral of the linearised flow signal, with "
          "k = 1.3 - 2 x number / 1.1 (times 5 for the second flow head type, divided by 0.264 for the "
          "third). 0.165 gives k = 1; a larger number gives smaller volumes.");
    for (wxWindow* window : m_calibration_row)
        window->SetToolTip(meaning);
    m_calibration_gain = label(wxEmptyString, ID_CALIBRATION_GAIN);
    m_calibration_gain->SetToolTip(meaning);
    // The gain text forms a grid row of its own with two empty cells. All three join the group, so
    // the padding is hidden along with the text.
    m_calibration_row.insert(m_calibration_row.end(), {m_calibration_gain, label(wxEmptyString), label(wxEmptyString)});
    // Updates the gain while the user types. Code that fills the box with ChangeValue raises no
    // such event and has to call ShowCalibrationGain itself.
    m_calibration->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        event.Skip();
        ShowCalibrationGain();
    });

    wxArrayString resets;
    // The list index is the reset type held in m_fields, so the order of the strings must not
    // change.
    for (int i = 0; i < spirosetup::RESET_TYPE_COUNT; ++i)
        resets.Add(wxGetTranslation(m_reset_type_comboStrings[i]));
    m_reset_type = new wxComboBox(this, ID_RESET_TYPE, resets[0], wxDefaultPosition, wxDefaultSize, resets,
                                  wxCB_READONLY);
    grid->Add(m_reset_type, 0, wxALIGN_CENTER_VERTICAL);
    m_reset_value = field(ID_RESET_VALUE, wxEmptyString);
    m_reset_units = label(_("sec"));
    m_reset_row = {m_reset_type, m_reset_value, m_reset_units};

    // The atmospheric rows of the gas-corrected volumes.
    const bool pressure = spirosetup::HasPressure(m_sub);
    const bool air = spirosetup::HasAirRows(m_sub);
    if (pressure) {
        label(_("Atmospheric Pressure = "));
        m_pressure = field(ID_PRESSURE, wxT("760"));
        label(_("mmHg"));
    }
    if (air) {
        label(_("Temperature of Inhaled Air= "));
        m_inhaled = field(ID_INHALED, wxT("21"));
        label(_("deg C"));
    }
    if (pressure) {
        // One box serves two purposes: the exhaled air temperature, starting at 29, when the air
        // rows exist, and otherwise the mixing chamber temperature, starting at 25.
        label(air ? _("Temperature of Exhaled Air (typ. 29 degC)= ") : _("Temp. of Mixing Chamber(typ. 25 degC)= "));
        m_exhaled = field(ID_EXHALED, air ? wxT("29") : wxT("25"));
        label(_("deg C"));
    }
    if (air) {
        label(_("Atmospheric Relative Humidity = "));
        m_humidity = field(ID_HUMIDITY, wxT("60"));
        label(_("%"));
    }

    m_graph = new CGenGraph(this, ID_GRAPH, wxDefaultPosition, wxSize(450, 150), wxSUNKEN_BORDER,
                            wxT("SpiroCal Graph"), 1);
    top->Add(m_graph, 1, wxEXPAND | wxALL, 5);

    auto* baseline = new wxBoxSizer(wxHORIZONTAL);
    top->Add(baseline, 0, wxALL, 5);
    wxArrayString modes;
    // Entry 0 takes the number in the box as seconds from the start, entry 1 as the baseline value
    // itself. The same text box serves both.
    modes.Add(_("Baseline: Use first"));
    modes.Add(_("Baseline = "));
    m_baseline_mode = new wxChoice(this, ID_BASELINE_MODE, wxDefaultPosition, wxDefaultSize, modes);
    m_baseline_mode->SetSelection(0);
    baseline->Add(m_baseline_mode, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_baseline = new wxTextCtrl(this, ID_BASELINE, wxEmptyString, wxDefaultPosition, wxSize(110, -1));
    numberfield::CheckOnFocusLoss(m_baseline, _("Baseline"));
    baseline->Add(m_baseline, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_baseline_units = new wxStaticText(this, ID_BASELINE_UNITS, _("seconds as zero"));
    baseline->Add(m_baseline_units, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_set_baseline = new wxButton(this, ID_SET_BASELINE, _("Set Baseline to mean value between cursors"));
    baseline->Add(m_set_baseline, 0, wxALIGN_CENTER_VERTICAL);

    auto* calibrate = new wxBoxSizer(wxHORIZONTAL);
    top->Add(calibrate, 0, wxALL, 5);
    auto* press = new wxButton(this, ID_CALIBRATE, _("Calibrate difference between cursors to"));
    calibrate->Add(press, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    m_volume = new wxTextCtrl(this, ID_VOLUME, wxT("1"), wxDefaultPosition, wxSize(80, -1));
    numberfield::CheckOnFocusLoss(m_volume, _("Syringe volume"));
    calibrate->Add(m_volume, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    auto* liters = new wxStaticText(this, wxID_ANY, _("Liters"));
    calibrate->Add(liters, 0, wxALIGN_CENTER_VERTICAL);
    // Grouped so that the whole row can be hidden when there is nothing to put cursors on.
    m_calibrate_row = {press, m_volume, liters};

    setupui::AddButtonRow(this, top);
}

// Call after rows or labels change. It places the visible controls, fits the window to them and
// makes that size the minimum.
void CSpiroCalDlg::Relayout()
{
    Layout();
    GetSizer()->Fit(this);
    GetSizer()->SetSizeHints(this);
}

// Fills the dialog from plain samples instead of a display channel. A null record leaves
// everything as it was. Without samples, the graph and the calibration row are hidden.
void CSpiroCalDlg::SetDialogParameters(CCompChannelSettings* record, float* data, int count, float, float)
{
    if (!record)
        return;
    m_channel = nullptr;
    m_document = nullptr;
    if (data && count > 0) {
        // The samples are copied first, so the buffer handed to the graph belongs to the dialog
        // and does not depend on the caller's array.
        m_samples.assign(data, data + count);
        m_graph->SetNumCursors(2, true, 1);
        m_graph->UpdateData(m_samples.data(), count, 1, nullptr);
        // Starts the cursors at one and two thirds of the data: 900 points give 300 and 600, and
        // 100 points give 33 and 66.
        m_graph->SetCursors(static_cast<float>(count / 3), static_cast<float>(2 * (count / 3)));
        m_points = count;
    } else {
        m_graph->Hide();
        ShowAll(m_calibrate_row, false);
        m_points = 0;
    }
    // Must precede Fill, which chooses the fields by sub-function.
    m_sub = KnownSub(record->m_sub_fn_type);
    Fill(*record);
}

// Fills the dialog from computed channel index and draws the channel it is calculated from. Null
// settings or an index outside the list change nothing.
void CSpiroCalDlg::SetDialogParameters(CAcquisitionSettings* settings, CPtlDocument* document, int index)
{
    if (!settings || index < 0 || static_cast<size_t>(index) >= settings->m_comp_settings.size())
        return;
    CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(index)];
    m_document = document;
    int raw = record.m_raw_ch[0];
    // A missing document and a source channel that is not found are treated alike: no graph, no
    // calibration row and a point count of 0, which also keeps the Set Baseline button hidden.
    m_channel = document ? document->FindDsplChannelByMappedIndex(raw) : nullptr;
    if (m_channel) {
        m_points = std::max(0, m_channel->GetSize());
        m_graph->SetNumCursors(2, true, 1);
        m_graph->SetDsplChannel(m_channel, nullptr);
        m_graph->SetCursors(static_cast<float>(m_points / 3), static_cast<float>(2 * m_points / 3));
    } else {
        m_points = 0;
        m_graph->Hide();
        ShowAll(m_calibrate_row, false);
    }
    Fill(record);
}

// Copies the record into m_fields and from there into the controls. The two selections at the end
// are followed by the methods that derive the visible rows from them, because setting a selection
// in code sends no event.
void CSpiroCalDlg::Fill(CCompChannelSettings& record)
{
    m_fields = spirosetup::FillFields(record, m_sub);
    m_calibration->ChangeValue(m_fields.calibration);
    ShowCalibrationGain();
    m_curve_name->SetLabel(m_fields.curve.name);
    m_reset_type->SetSelection(m_fields.reset_type);
    m_reset_value->ChangeValue(m_fields.reset_value);
    // A mixing chamber has no reset row. Otherwise the whole row is shown first, and the next two
    // lines hide the value and its unit again for reset types that need no number.
    const bool reset = !spirosetup::IsMixingChamber(m_sub);
    ShowAll(m_reset_row, reset);
    m_reset_value->Show(reset && spirosetup::ResetUsesValue(m_fields.reset_type));
    m_reset_units->Show(reset && spirosetup::ResetUsesValue(m_fields.reset_type));
    m_baseline->ChangeValue(m_fields.baseline);
    if (m_pressure)
        m_pressure->ChangeValue(m_fields.pressure);
    if (m_inhaled)
        m_inhaled->ChangeValue(m_fields.inhaled);
    if (m_exhaled)
        m_exhaled->ChangeValue(m_fields.exhaled);
    if (m_humidity)
        m_humidity->ChangeValue(m_fields.humidity);
    m_flow_head->SetSelection(m_fields.flow_head);
    m_baseline_mode->SetSelection(m_fields.baseline_mode);
    UpdateBaselineChoice();
    // Must follow the selection of the flow head: it chooses between the curve and calibration
    // rows and works out the gain again for that head, as the earlier gain text used the previous
    // selection.
    FlowHeadChanged();
}

// Takes the controls into m_fields. The curve is left alone because loading and calibrating
// already keep it there, and a box that was not created leaves its field as Fill set it.
void CSpiroCalDlg::ReadControls()
{
    m_fields.flow_head = Selected(m_flow_head->GetSelection());
    m_fields.reset_type = Selected(m_reset_type->GetSelection());
    m_fields.baseline_mode = Selected(m_baseline_mode->GetSelection());
    m_fields.calibration = m_calibration->GetValue();
    m_fields.reset_value = m_reset_value->GetValue();
    m_fields.baseline = m_baseline->GetValue();
    if (m_pressure)
        m_fields.pressure = m_pressure->GetValue();
    if (m_inhaled)
        m_fields.inhaled = m_inhaled->GetValue();
    if (m_exhaled)
        m_fields.exhaled = m_exhaled->GetValue();
    if (m_humidity)
        m_fields.humidity = m_humidity->GetValue();
}

void CSpiroCalDlg::GetCompChSettingsFromDialog(CCompChannelSettings* record)
{
    if (!record)
        return;
    // Reads the controls again, so the record gets their present state together with the curve
    // held in m_fields.
    ReadControls();
    spirosetup::StoreFields(m_fields, m_sub, *record);
}

// Keeps the dialog open, with the reason shown, when the field check refuses an entry. m_fields
// already holds the refused texts then, but no record is written here.
bool CSpiroCalDlg::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    ReadControls();
    const wxString refusal = spirosetup::FieldRefusal(m_fields, m_sub);
    if (refusal.empty())
        return true;
    wxMessageBox(refusal, MessageCaptionText(EMessageKind::Warning), wxOK | wxICON_EXCLAMATION, this);
    return false;
}

// Adapts the baseline row to its mode. With a fixed value the seconds text goes away, and the
// button that takes the mean between the cursors appears if there are points to average.
void CSpiroCalDlg::UpdateBaselineChoice()
{
    const bool fixed = m_baseline_mode->GetSelection() == 1;
    m_baseline_units->SetLabel(fixed ? wxString() : _("seconds as zero"));
    m_set_baseline->Show(fixed && m_points > 0);
    Relayout();
}

void CSpiroCalDlg::FlowHeadChanged()
{
    // The calibrated head uses a loaded curve and the fixed heads a typed number, so exactly one
    // of the two groups is visible.
    const bool calibrated = m_flow_head->GetSelection() == spiroextra::CALIBRATED_HEAD;
    ShowAll(m_curve_row, calibrated);
    ShowAll(m_calibration_row, !calibrated);
    ShowCalibrationGain();
    Relayout();
}

void CSpiroCalDlg::ShowCalibrationGain()
{
    double field = 0.0;
    const wxString text = m_calibration->GetValue();
    wxString shown;
    if (typednumber::Read(text, field)) {
        const double gain = FixedHeadGain(field, Selected(m_flow_head->GetSelection()));
        // Trim changes the string it is called on, so it works on a copy.
        shown = wxString::Format(_("(a gain code, not volts: k = %s)"), wxString::FromUTF8(numtext::FormatG(gain, 4)));
    } else if (!wxString(text).Trim(true).Trim(false).empty()) {
        shown = _("(a gain code, not volts: it needs a number)");
    }
    // Runs on each keystroke, so the label is set only when its text differs and the layout is
    // redone only while it is visible.
    if (shown != m_calibration_gain->GetLabel()) {
        m_calibration_gain->SetLabel(shown);
        if (m_calibration_gain->IsShown())
            Layout();
    }
}

void CSpiroCalDlg::OnFlowHeadSelected(wxCommandEvent&)
{
    FlowHeadChanged();
}

void CSpiroCalDlg::OnResetTypeSelected(wxCommandEvent&)
{
    const bool value = spirosetup::ResetUsesValue(m_reset_type->GetSelection());
    m_reset_value->Show(value);
    m_reset_units->Show(value);
    Relayout();
}

void CSpiroCalDlg::OnBaselineChoiceChanged(wxCommandEvent&)
{
    UpdateBaselineChoice();
}

double CSpiroCalDlg::DisplaySpeed() const
{
    // The displayed points run at the display speed, which differs from the settings' speed when
    // the blocks shown were recorded at another speed.
    const double speed = CDisplayChannel::m_current_display_speed;
    // Zero, negative and non-finite display speeds fall back to the document's sampling speed, or
    // to 0 without a document.
    if (std::isfinite(speed) && speed > 0.0)
        return speed;
    return m_document ? m_document->GetSamplingSpeed() : 0.0;
}

// Returns the channel's values from c1 up to but not including c2, less the baseline. Needs a
// channel and c1 <= c2, both of which CursorsOnPoints ensures; a negative difference would become
// a huge size. Cursors at 300 and 600 give 300 values, the last from point 599, and equal cursors
// give an empty vector.
std::vector<double> CSpiroCalDlg::Deviations(int c1, int c2, double baseline) const
{
    std::vector<double> d(static_cast<size_t>(c2 - c1));
    for (int j = 0; j < c2 - c1; ++j)
        d[static_cast<size_t>(j)] = m_channel->GetOfflineValueAtCursor(c1 + j) - baseline;
    return d;
}

// Gives the two cursors as ordered point indexes, or returns false and leaves c1 and c2 untouched.
// The callers rely on true to mean that m_channel is set.
bool CSpiroCalDlg::CursorsOnPoints(int& c1, int& c2) const
{
    if (!m_channel || m_points <= 0)
        return false;
    const std::vector<float> cursors = FirstTwoCursors(*m_graph);
    // Written as a negated range test so that a NaN position fails too. The limits allow for the
    // cut to whole numbers: -0.4 becomes 0, and with 900 points 899.6 becomes 899.
    if (!(cursors[0] > -1.0f && cursors[1] > -1.0f && cursors[0] < m_points && cursors[1] < m_points))
        return false;
    c1 = static_cast<int>(cursors[0]);
    c2 = static_cast<int>(cursors[1]);
    // The user may drag the cursors past each other, so 600 and 300 are returned as 300 and 600.
    if (c1 > c2)
        std::swap(c1, c2);
    return true;
}

void CSpiroCalDlg::OnSetBaseline(wxCommandEvent&)
{
    int c1 = 0;
    int c2 = 0;
    // Equal cursors enclose nothing to average, so the baseline stays as it is.
    if (!CursorsOnPoints(c1, c2) || c1 == c2)
        return;
    const float mean = static_cast<float>(m_channel->GetMeanValue(c1, c2));
    // A mean that is not finite is dropped and the box keeps its entry.
    if (std::isfinite(mean))
        m_baseline->ChangeValue(scaleentry::FormatEntry(mean));
}

void CSpiroCalDlg::OnLoadCalCurve(wxCommandEvent&)
{
    wxFileDialog chooser(this, _("Choose a file"), wxEmptyString, wxEmptyString, flowcal::FileWildcard(),
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK)
        return;
    const wxString path = chooser.GetPath();
    // The file is read into a local curve, so a failed load leaves the curve in use untouched.
    flowcal::FlowCalCurve curve;
    flowcal::LoadResult result;
    {
        // The inner block ends the busy state before a message box can open.
        CBusyScope busy;
        result = flowcal::LoadFlowCalFile(path, curve);
    }
    switch (result) {
    case flowcal::LoadResult::WrongExtension: return;
    case flowcal::LoadResult::Unreadable:
        wxMessageBox(CDataModule::GetError(16), CUiServices::MessageCaption(CUiServices::MESSAGE_ERROR), wxOK | wxICON_ERROR, this);
        return;
    case flowcal::LoadResult::NoStep:
    case flowcal::LoadResult::NoValues:
        wxMessageBox(_("The file holds no usable flow-head calibration curve."),
                     MessageCaptionText(EMessageKind::Warning),
                     wxOK | wxICON_EXCLAMATION, this);
        return;
    case flowcal::LoadResult::Loaded: break;
    }
    // The gain stays until a calibration sets it.
    m_fields.curve.name = flowcal::CurveName(path);
    m_fields.curve.step = curve.step;
    m_fields.curve.version = curve.version;
    m_fields.curve.values = std::move(curve.values);
    m_curve_name->SetLabel(m_fields.curve.name);
    // The new name may be wider or narrower than the old one, so the dialog is fitted again.
    Relayout();
}

// Derives the calibration from the stroke between the cursors and the syringe volume typed. All
// entries are checked before anything is computed, and the results go into m_fields or the box,
// not into the record.
void CSpiroCalDlg::OnCalibrateSpirometer(wxCommandEvent&)
{
    int c1 = 0;
    int c2 = 0;
    if (!CursorsOnPoints(c1, c2))
        return;
    // A calibration from a field that is no number would store a made-up value: refused, and
    // the calibration shown stays.
    double volume = 0.0;
    // The negated comparison refuses NaN as well as zero and negative volumes.
    if (!scaleentry::ReadNumber(m_volume->GetValue(), volume) || !(volume > 0.0)) {
        wxMessageBox(_("Error: The syringe volume must be a number greater than 0"),
                     MessageCaptionText(EMessageKind::Warning),
                     wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    // The reading at the left cursor is the baseline unless the fixed mode is selected, in which
    // case the number in the box replaces it. With readings 0.1, 0.3 and 0.5 from the left cursor
    // on, the deviations are 0, 0.2 and 0.4; a fixed baseline of 0.2 makes them -0.1, 0.1 and 0.3.
    double baseline = m_channel->GetOfflineValueAtCursor(c1);
    if (m_baseline_mode->GetSelection() == 1 && !scaleentry::ReadNumber(m_baseline->GetValue(), baseline)) {
        wxMessageBox(_("Error: The baseline must be a number"),
                     MessageCaptionText(EMessageKind::Warning), wxOK | wxICON_EXCLAMATION, this);
        return;
    }
    const std::vector<double> d = Deviations(c1, c2, baseline);
    const double speed = DisplaySpeed();
    const int type = Selected(m_flow_head->GetSelection());
    if (type == spiroextra::CALIBRATED_HEAD) {
        // CurveGain works on copies of the curve's values and gain. They are taken over together
        // and only when it reports Done, so any other result leaves the loaded curve and its gain
        // unchanged.
        std::vector<double> conductance = m_fields.curve.values;
        double gain = m_fields.curve.gain;
        const strokecal::CurveResult result =
            strokecal::CurveGain(d, speed, volume, m_fields.curve.step, conductance, gain);
        if (result == strokecal::CurveResult::NoCurve) {
            wxMessageBox(_("Error: No calibration File Loaded"),
                         MessageCaptionText(EMessageKind::Information), wxOK, this);
            return;
        }
        if (result == strokecal::CurveResult::Done) {
            m_fields.curve.gain = gain;
            m_fields.curve.values = std::move(conductance);
        }
        return;
    }
    double field = 0.0;
    // On failure the number in the box stays. On success ChangeValue raises no text event, so the
    // gain text is refreshed by hand.
    if (strokecal::FixedHeadCalibration(d, speed, volume, type, field)) {
        m_calibration->ChangeValue(scaleentry::FormatEntry(field));
        ShowCalibrationGain();
    }
}
