/*
 * Sets the threshold, tolerance, averaging time and valid rate range by which a channel counts
 * periodic events. m_band holds the level and width, as percentages or absolute values, and is the
 * state that spins and graph lines both mirror: ReadSpins takes edits into it, ShowBand shows it
 * in the spins and PlaceLines draws it. One SetDialogParameters edits a single record on samples
 * from the caller, the other a computed channel whose timing source can be changed, with
 * SettingsChanged reloading whatever depends on that source. One of them must run before
 * GetCompChSettingsFromDialog collects the result.
 */
#include "setup/ui/CPeriodicSetupDlg.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "common/TraceLog.h"
#include "common/ui/CFloatSpin.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CAcquisitionSettings.h"
#include "model/CDisplayChannel.h"
#include "setup/ui/SourceChannelCombo.h"
#include "setup/ui/SpinRange.h"

#include "setup/ui/threshold.xpm"
#include "setup/ui/GraphCursors.h"

wxIMPLEMENT_DYNAMIC_CLASS(CPeriodicSetupDlg, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(CPeriodicSetupDlg, wxDialog)
    EVT_RADIOBUTTON(ID_PERCENT, CPeriodicSetupDlg::OnPercentSelected)
    EVT_RADIOBUTTON(ID_ABSOLUTE, CPeriodicSetupDlg::OnAbsoluteSelected)
    EVT_COMBOBOX(ID_CHANNEL, CPeriodicSetupDlg::OnChannelChanged)
    EVT_COMMAND(ID_GRAPH, wxEVT_TVX_CHART_CURSORS_MOVE, CPeriodicSetupDlg::OnCursorsChange)
    EVT_SPINCTRLDOUBLE(ID_THRESHOLD, CPeriodicSetupDlg::OnSpinUpdated)
    EVT_SPINCTRLDOUBLE(ID_TOLERANCE, CPeriodicSetupDlg::OnSpinUpdated)
wxEND_EVENT_TABLE()
// clang-format on

namespace {

const char* const PERCENT_UNITS = "Percentage of data viewed in graph";
// wxTRANSLATE only marks the text for the catalogue; the translation is looked up where _() is
// applied, once a locale can be active.
const char* const FIRST_DATA_NOTE =
    wxTRANSLATE("No data in view: the recording will take these percentages of the range of its first screen.");

// Gives a spin the range low..high widened to hold `value`, the step `step` (when one), and shows
// `value`.
void ShowSpinValue(CFloatSpin* spin, double low, double high, double step, double value)
{
    ShowWidenedRange(*spin, low, high, step, value);
}

} // namespace

CPeriodicSetupDlg::CPeriodicSetupDlg() = default;

CPeriodicSetupDlg::CPeriodicSetupDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CPeriodicSetupDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                               const wxSize& size, long style)
{
    // The band starts with a scale of no span, which gives no percentages, until
    // SetDialogParameters supplies the channel's own.
    m_band.SetScale(0.0f, 0.0f);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    FitAll();
    Centre();
    return true;
}

wxBitmap CPeriodicSetupDlg::GetBitmapResource(const wxString& name)
{
    if (name == wxT("rc/threshold.xpm"))
        return wxBitmap(threshold_xpm);
    return wxNullBitmap;
}

void CPeriodicSetupDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The dialog owns the sizer from here on; rows added below are laid out only when FitAll runs.
    SetSizer(top);

    auto* channel_row = new wxBoxSizer(wxHORIZONTAL);
    top->Add(channel_row, 0, wxALIGN_LEFT | wxALL, 5);
    m_channel_label = new wxStaticText(this, wxID_STATIC, _("Get Periodic Timing Data from Channel:"));
    channel_row->Add(m_channel_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_channel = new wxComboBox(this, ID_CHANNEL, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                               wxCB_DROPDOWN);
    channel_row->Add(m_channel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    top->Add(middle, 0, wxGROW | wxALL, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    middle->Add(column, 1, wxGROW | wxALL, 5);
    m_percent_button = new wxRadioButton(this, ID_PERCENT, _("Use percentage of Max and Min Scaling"),
                                         wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_percent_button->SetValue(true);
    column->Add(m_percent_button, 0, wxALIGN_LEFT | wxALL, 5);
    m_absolute_button = new wxRadioButton(this, ID_ABSOLUTE, _("Use absolute values"));
    column->Add(m_absolute_button, 0, wxALIGN_LEFT | wxALL, 5);

    auto* grid = new wxFlexGridSizer(3, 3, 0, 0);
    column->Add(grid, 0, wxALIGN_LEFT | wxALL, 0);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Threshold")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The limits 0 to 650 and the value 60 are placeholders until ShowBand sets the range and
    // value for the current mode; the same holds for the tolerance.
    m_threshold = new CFloatSpin(this, ID_THRESHOLD, wxT("60"), wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS,
                                 0, 650, 60);
    grid->Add(m_threshold, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_threshold_units = new wxStaticText(this, ID_THRESHOLD_UNITS, _(PERCENT_UNITS));
    grid->Add(m_threshold_units, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Tolerance")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_tolerance = new CFloatSpin(this, ID_TOLERANCE, wxT("60"), wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS,
                                 0, 650, 60);
    grid->Add(m_tolerance, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_tolerance_units = new wxStaticText(this, ID_TOLERANCE_UNITS, _(PERCENT_UNITS));
    grid->Add(m_tolerance_units, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_first_data_note = new wxStaticText(
        this, ID_FIRST_DATA_NOTE,
        _(FIRST_DATA_NOTE));
    // Hidden until ShowUnits finds a reason to show it, so the first fit leaves no room for it.
    m_first_data_note->Hide();
    column->Add(m_first_data_note, 0, wxALIGN_LEFT | wxALL, 5);

    // The row is kept as a member so that LoadExtra can show or hide its labels and spin together.
    m_average_row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(m_average_row, 0, wxALIGN_LEFT | wxALL, 0);
    m_average_row->Add(new wxStaticText(this, wxID_STATIC, _("Average every")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_average = new CFloatSpin(this, ID_AVERAGE, wxT("0"), wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS, 0,
                               10000, 0);
    m_average_row->Add(m_average, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_average_row->Add(new wxStaticText(this, wxID_STATIC, _("sec")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    middle->Add(new wxStaticBitmap(this, wxID_STATIC, GetBitmapResource(wxT("rc/threshold.xpm")), wxDefaultPosition,
                                   wxSize(172, 139), 0),
                0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    m_graph = new CGenGraph(this, ID_GRAPH, wxDefaultPosition, wxSize(500, 100), wxSUNKEN_BORDER,
                            wxT("Periodic Graph"), 1);
    m_graph->SetMinSize(wxSize(500, 100));
    top->Add(m_graph, 1, wxGROW | wxALL, 5);

    auto* box = new wxStaticBoxSizer(new wxStaticBox(this, wxID_ANY, _("Artifact Removal")), wxHORIZONTAL);
    top->Add(box, 0, wxGROW | wxALL, 5);
    m_artifact = new wxCheckBox(this, ID_ARTIFACT, _("Enable Artifact Removal :"));
    box->Add(m_artifact, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_rate_low = new CFloatSpin(this, ID_RATE_LOW, wxT("0"), wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS, 0,
                                100000, 0);
    box->Add(m_rate_low, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    box->Add(new wxStaticText(this, ID_RATE_TEXT, _("< Valid Rate(bpm)<")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_rate_high = new CFloatSpin(this, ID_RATE_HIGH, wxT("0"), wxDefaultPosition, wxSize(75, -1), wxSP_ARROW_KEYS, 0,
                                 100000, 0);
    box->Add(m_rate_high, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
}

// Fits the window to its visible items and makes that its smallest size. It has to run again after
// items are shown, hidden or relabelled, since the earlier fit did not count them.
void CPeriodicSetupDlg::FitAll()
{
    if (GetSizer()) {
        GetSizer()->Fit(this);
        GetSizer()->SetSizeHints(this);
    }
    Refresh();
}

void CPeriodicSetupDlg::LoadExtra()
{
    // The slots are averaging seconds, artifact flag, lowest and highest rate, in the order
    // GetCompChSettingsFromDialog writes them. A record with one to three slots loads only the
    // averaging time and clears the artifact tick; an empty one leaves the averaging spin alone as
    // well.
    const std::vector<double>& extra = m_record.m_extra_param;
    // Stored values outside the usual ranges are shown (and kept) as they are.
    if (!extra.empty())
        ShowWidenedRange(*m_average, 0.0, 10000.0, extra[0]);
    if (extra.size() >= 4) {
        m_artifact->SetValue(extra[1] != 0.0);
        ShowWidenedRange(*m_rate_low, 0.0, 100000.0, extra[2]);
        ShowWidenedRange(*m_rate_high, 0.0, 100000.0, extra[3]);
    } else {
        m_artifact->SetValue(false);
    }
    // The averaging time is offered only for the counting sub-function, though its value is loaded
    // and stored for the others too.
    m_average_row->ShowItems(m_record.m_sub_fn_type == COUNT_SUB_FUNCTION);
}

bool CPeriodicSetupDlg::InPercentMode() const { return m_band.m_percent; }

// Brings labels, radio buttons and note into line with m_band, which decides the mode; a click on
// a radio button that could not be honoured is undone here.
void CPeriodicSetupDlg::ShowUnits()
{
    const wxString text = m_band.m_percent ? wxString(_(PERCENT_UNITS)) : m_units;
    m_threshold_units->SetLabel(text);
    m_tolerance_units->SetLabel(text);
    m_percent_button->SetValue(m_band.m_percent);
    m_absolute_button->SetValue(!m_band.m_percent);
    // A scale of no span converts nothing to percentages.
    m_percent_button->Enable(m_band.ScaleUsable());
    // The note belongs to percent mode only. Of its texts, flat data comes first, then the range
    // the percentages are taken of, and the first-screen text is left for when there is neither.
    const bool note = m_band.m_percent && (m_no_data_in_view || m_band.HasPercentBasis() || m_flat_in_view);
    wxString note_text = _(FIRST_DATA_NOTE);
    if (m_flat_in_view) {
        note_text = wxString::Format(_("The data in view is flat, %s %s throughout: it has no beats or cycles to "
                                       "count, and the percentages are taken of the axis."),
                                     CDisplayChannel::FormatValue(m_flat_value), m_units);
    } else if (m_band.HasPercentBasis()) {
        const onlinesetup::CYRange& basis = m_band.PercentBasis();
        note_text = wxString::Format(_("Percentages of the data in view, %s to %s %s: the channel keeps the thresholds "
                                  "they give."),
                                CDisplayChannel::FormatValue(basis.m_y_min), CDisplayChannel::FormatValue(basis.m_y_max),
                                m_units);
    }
    const bool relabel = m_first_data_note->GetLabel() != note_text;
    if (relabel)
        m_first_data_note->SetLabel(note_text);
    // FitAll resizes the window, so it runs only when the note appears, disappears or changes its
    // text while visible. A new text for a hidden note needs no room.
    if (m_first_data_note->IsShown() != note || (note && relabel)) {
        m_first_data_note->Show(note);
        FitAll();
    }
}

// The four limits count only in percent mode: a lone record passes 1 to 99 and 0 to 40, the
// computed channel 0 to 100 for both. In absolute mode the limits come from the band's scale
// instead.
void CPeriodicSetupDlg::ShowBand(double threshold_low, double threshold_high, double tolerance_low,
                                 double tolerance_high)
{
    if (m_band.m_percent) {
        ShowSpinValue(m_threshold, threshold_low, threshold_high, 0.01, m_band.m_level);
        ShowSpinValue(m_tolerance, tolerance_low, tolerance_high, 0.001, m_band.m_width);
    } else {
        const double low = m_band.Scale().m_y_min;
        // A scale of -5 to 5 gives a range of -5 to 5 in steps of 10 / 1000 = 0.01. Without a
        // usable scale both limits are the minimum, and the range grows only as far as the stored
        // value needs.
        const double high = m_band.ScaleUsable() ? m_band.Scale().m_y_max : low;
        const double step = m_band.ScaleUsable() ? m_band.Span() / 1000.0 : 0.0;
        ShowSpinValue(m_threshold, low, high, step, m_band.m_level);
        ShowSpinValue(m_tolerance, low, high, step, m_band.m_width);
    }
    ShowUnits();
}

void CPeriodicSetupDlg::SetDialogParameters(CCompChannelSettings* record, const wxString& units, float maximum,
                                            float minimum, float* samples, int count)
{
    if (!record)
        return;
    m_record_mode = true;
    m_no_data_in_view = false;
    // The dialog works on a copy; the caller's record changes only through
    // GetCompChSettingsFromDialog. The copy must be made before LoadExtra and m_band.Load, which
    // read it.
    m_record = *record;
    m_channel_label->Hide();
    m_channel->Hide();
    m_units = units;
    // The scale has to be set before ShowBand, which takes the absolute limits and step from it.
    // The larger value comes first.
    m_band.SetScale(maximum, minimum);
    LoadExtra();
    m_band.Load(m_record);
    ShowBand(1.0, 99.0, 0.0, 40.0);
    if (samples && count > 0) {
        // The graph is shown before PlaceLines, which does nothing while it is hidden.
        m_graph->Show();
        m_graph->SetNumCursors(2, true, 2);
        m_graph->UpdateData(samples, count, 1, nullptr);
        PlaceLines();
    } else {
        m_graph->Hide();
    }
    FitAll();
}

void CPeriodicSetupDlg::SetDialogParameters(CAcquisitionSettings* settings, CPtlDocument* document, int index)
{
    if (!settings || index < 0 || static_cast<size_t>(index) >= settings->m_comp_settings.size())
        return;
    m_settings = settings;
    m_document = document;
    m_index = index;
    m_record_mode = false;
    m_record = settings->m_comp_settings[static_cast<size_t>(index)];
    // Slot 1 of the raw channels names the timing source, and OK writes the chosen one back to the
    // same slot.
    m_timing_channel = m_record.m_raw_ch[1];
    LoadExtra();
    m_channels = CSourceChannelList::ForComputedChannel(*settings, index);
    m_channels.m_stored_id = m_timing_channel;
    m_channels.Select(m_timing_channel);
    ShowSourceList(*m_channel, m_channels);
    SettingsChanged();
}

// Reloads scale, units, percent basis, spins and graph for the timing channel, both on opening and
// after another source is picked. Without a document or a matching channel the units and scale
// stay as they were and the graph is hidden.
void CPeriodicSetupDlg::SettingsChanged()
{
    int id = m_timing_channel;
    CDisplayChannel* channel = m_document ? m_document->FindDsplChannelByMappedIndex(id) : nullptr;
    // No data means a document whose file holds no time and which is not recording now. The
    // negated comparison also counts a NaN time as no data.
    m_no_data_in_view = m_document && !(m_document->GetTotalTimeInFile() > 0.0) &&
                        !(m_document->GetRecordingMode() & RECORD_RUNNING);
    // Basis and flat mark are cleared first, since a channel with no range in view sets neither
    // and would otherwise inherit those of the channel before it.
    m_band.ClearPercentBasis();
    m_flat_in_view = false;
    if (channel) {
        m_units = channel->GetUnitName();
        m_band.SetScale(static_cast<float>(channel->GetYMax()), static_cast<float>(channel->GetYMin()));
        // Percentages are of the data in view, not of the axis it is drawn on (an ECG of a few
        // millivolts on a ±5 V axis would cross no threshold).
        double low = 0.0;
        double high = 0.0;
        const bool online = m_document && (m_document->GetRecordingMode() & RECORD_RUNNING);
        // With data from 0 to 2 mV on an axis of ±5 V, 60 percent is then 1.2 mV, where the axis
        // alone would make it 1 V.
        if (!m_no_data_in_view && channel->DataInViewRange(online, low, high)) {
            if (high > low) {
                m_band.SetPercentBasis(static_cast<float>(high), static_cast<float>(low));
            } else {
                // Equal ends leave no span to take percentages of, so no basis is set. The value
                // is kept for the note ShowUnits writes.
                m_flat_in_view = true;
                m_flat_value = low;
            }
        }
    }
    // Loading waits until scale and basis are in place, and ShowBand follows because it shows what
    // the band now holds.
    m_band.Load(m_record);
    ShowBand(0.0, 100.0, 0.0, 100.0);
    if (channel) {
        m_graph->Show();
        m_graph->SetNumCursors(2, true, 2);
        m_graph->SetDsplChannel(channel, nullptr);
        PlaceLines();
    } else {
        m_graph->Hide();
    }
    FitAll();
}

// Takes the spins' present numbers into the band. Handlers call it before converting or drawing,
// so that those steps start from what the user sees.
void CPeriodicSetupDlg::ReadSpins()
{
    m_band.m_level = m_threshold->GetValue();
    m_band.m_width = m_tolerance->GetValue();
}

void CPeriodicSetupDlg::PlaceLines()
{
    // A hidden graph has no data behind it, so the lines are left alone; the band goes in as upper
    // line, then lower line.
    if (m_graph->IsShown())
        m_graph->SetCursors(m_band.UpperLine(), m_band.LowerLine());
}

void CPeriodicSetupDlg::OnPercentSelected(wxCommandEvent&)
{
    ReadSpins();
    // Conversion can fail, for instance on a scale without span. ShowUnits then sets the radio
    // buttons back to the mode the band is in, and spins and lines stay put.
    if (!m_band.ToPercent()) {
        ShowUnits();
        return;
    }
    ShowBand(0.0, 100.0, 0.0, 100.0);
    PlaceLines();
}

void CPeriodicSetupDlg::OnAbsoluteSelected(wxCommandEvent&)
{
    ReadSpins();
    // The band is converted before ShowBand, which chooses range, step and units by the band's new
    // mode.
    m_band.ToAbsolute();
    ShowBand(0.0, 100.0, 0.0, 100.0);
    PlaceLines();
}

void CPeriodicSetupDlg::OnChannelChanged(wxCommandEvent&)
{
    ReadSourceList(*m_channel, m_channels);
    // Combo text that selects no channel keeps the previous timing channel, and SettingsChanged
    // reloads for that one.
    if (m_channels.HasSelection())
        m_timing_channel = m_channels.SelectedId();
    SettingsChanged();
}

void CPeriodicSetupDlg::OnCursorsChange(wxCommandEvent&)
{
    const std::vector<float> lines = FirstTwoCursors(*m_graph);
    // The dragged lines become level and width, go through the spins and are read back, so band,
    // spins and lines agree even when a spin limits the value. With a top of 100, a line dragged
    // to a level of 104 percent cannot stay there.
    m_band.SetFromLines(lines[0], lines[1]);
    // A value outside a spin's range is not taken: the lines snap to what the spins hold.
    m_threshold->SetValue(m_band.m_level);
    m_tolerance->SetValue(m_band.m_width);
    ReadSpins();
    PlaceLines();
}

void CPeriodicSetupDlg::OnSpinUpdated(wxSpinDoubleEvent&)
{
    ReadSpins();
    PlaceLines();
}

void CPeriodicSetupDlg::GetCompChSettingsFromDialog(CCompChannelSettings* record)
{
    if (!record)
        return;
    // Reads the spins once more, so the stored band matches what they hold at this moment and does
    // not depend on an earlier update event.
    ReadSpins();
    m_band.Store(*record);
    // Percentages of an axis without data wait for the first screen recorded.
    record->m_percent_of_first_data = !m_record_mode && m_no_data_in_view && m_band.m_percent;
    if (!m_record_mode) {
        ReadSourceList(*m_channel, m_channels);
        record->m_raw_ch[1] = m_channels.SelectedId();
    }
    // The whole vector is replaced by these four values, so the next LoadExtra finds every slot
    // filled even if the record came with fewer.
    record->m_extra_param = {m_average->GetValue(), m_artifact->GetValue() ? 1.0 : 0.0, m_rate_low->GetValue(),
                             m_rate_high->GetValue()};
    WriteTraceLine(wxString::Format(
        wxT("CPeriodicSetupDlg::GetCompChSettingsFromDialog: param1 = %f param2 = %f param3 = %f param4 = %f"),
        record->m_param[1], record->m_param[2], record->m_param[3], record->m_param[4]));
}
