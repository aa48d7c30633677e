/*
 * Edits a channel whose expression works on four variables, each a statistic of a source channel
 * over a time span, within a selection started by a level crossing on a trigger channel.
 * CreateControls sets the starting values from a default CCrossTimeFields, SetDialogParameters
 * replaces them from the record, and GetSettings collects the controls into a new CCrossTimeFields
 * and stores it. The record is split: duration, delay, start level and trigger are loaded from
 * m_param, while the statistics, time spans and end level come from m_extra_param. One index k
 * links a variable's key, lists and spins.
 */
#include "setup/ui/CCrossTimeChannelSetupDlg.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/ui/CFloatSpin.h"
#include "common/ui/DialogCreation.h"
#include "model/CAcquisitionSettings.h"
#include "setup/CCrossTimeFields.h"
#include "setup/ExpressionKeypad.h"
#include "setup/ui/SourceChannelCombo.h"

wxIMPLEMENT_DYNAMIC_CLASS(CCrossTimeChannelSetupDlg, wxDialog);

namespace {

// Entry k is the key of variable k, which also indexes m_source, m_statistic, m_start and m_end.
const int VARIABLE_KEYS[crosstime::VARIABLES] = {expressionkeys::ID_A, expressionkeys::ID_B, expressionkeys::ID_C,
                                                 expressionkeys::ID_D};

// Shows `value` in `spin` brought into its range; a value that is no number leaves the spin.
void ShowInRange(CFloatSpin& spin, double value)
{
    // The limits are the spin's own, so the same helper serves times from 0 up and levels of
    // either sign; the spin's present value is the fallback.
    spin.SetValue(CCrossTimeFields::InRange(value, spin.GetMin(), spin.GetMax(), spin.GetValue()));
}

} // namespace

CCrossTimeChannelSetupDlg::CCrossTimeChannelSetupDlg() : CExpressionDialogBase(CExpressionCheck::CROSS_TIME_VARIABLES)
{
}

CCrossTimeChannelSetupDlg::CCrossTimeChannelSetupDlg(wxWindow* parent, wxWindowID id, const wxString& caption,
                                                     const wxPoint& pos, const wxSize& size, long style)
    : CCrossTimeChannelSetupDlg()
{
    Create(parent, id, caption, pos, size, style);
}

bool CCrossTimeChannelSetupDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                       const wxSize& size, long style)
{
    // CreateControls runs inside this call, so Fit has a sizer to work with once it succeeds.
    if (!CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); }))
        return false;
    Fit();
    return true;
}

CFloatSpin* CCrossTimeChannelSetupDlg::MakeSpin(int id, double low, double high, double initial)
{
    auto* spin = new CFloatSpin(this, id, wxEmptyString, wxDefaultPosition, wxSize(160, -1), wxSP_ARROW_KEYS, 0, 100,
                                0, -1);
    // The constructor was given whole-number limits of 0 and 100 as a start. The real range must
    // be set before the value, or a negative level or a time above 100 would be judged against the
    // wrong limits.
    spin->SetRange(low, high);
    spin->SetIncrement(1.0);
    spin->SetValue(initial);
    return spin;
}

namespace {

// A channel list is at least 130 wide, and wide enough for its arrow and its longest name.
void KeepListsWhole(wxComboBox& list)
{
    // The old minimum and the cached best size are dropped first, so that the width is measured
    // from the entries the list holds now.
    list.SetMinSize(wxDefaultSize);
    list.InvalidateBestSize();
    // With no display scaling a best width of 100 gives 130, and one of 180 stays 180. The height
    // of -1 sets no minimum.
    list.SetMinSize(wxSize(std::max(list.FromDIP(130), list.GetBestSize().x), -1));
}

} // namespace

void CCrossTimeChannelSetupDlg::CreateControls()
{
    const double time = CCrossTimeFields::TIME_LIMIT;
    const double level = CCrossTimeFields::LEVEL_LIMIT;
    // Supplies the values shown until a record is loaded, and those that remain when the record's
    // extra parameters cannot be loaded.
    const CCrossTimeFields initial;
    auto label = [this](const wxString& text) { return new wxStaticText(this, wxID_STATIC, text); };
    const int centre = wxALIGN_CENTER_VERTICAL | wxALL;
    auto* top = new wxBoxSizer(wxVERTICAL);

    // A row "<text> [spin] seconds".
    auto seconds_row = [&](const wxString& text, int id, double value) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(label(text), 0, centre, 5);
        CFloatSpin* spin = MakeSpin(id, 0.0, time, value);
        row->Add(spin, 0, centre, 5);
        row->Add(label(_("seconds")), 0, centre, 5);
        top->Add(row, 0, wxALL, 2);
        return spin;
    };
    // The helper adds its row to the dialog at once, so the order of these two calls is the order
    // on screen.
    m_delay = seconds_row(_("Initial Delay"), ID_DELAY, initial.delay);
    m_duration = seconds_row(_("Selection Duration"), ID_DURATION, initial.duration);

    auto* trigger = new wxBoxSizer(wxHORIZONTAL);
    trigger->Add(label(_("Selection starts when data on")), 0, centre, 5);
    m_trigger = new wxComboBox(this, ID_TRIGGER, wxString(), wxDefaultPosition, wxSize(130, -1), 0, nullptr,
                               wxCB_DROPDOWN);
    // The list is still empty here, so this gives it a first width; SetDialogParameters measures
    // it again once it has entries.
    KeepListsWhole(*m_trigger);
    trigger->Add(m_trigger, 0, centre, 5);
    trigger->Add(label(_("crosses from ")), 0, centre, 5);
    // Levels may be negative, so their range is symmetric around 0, unlike the times.
    m_from = MakeSpin(ID_FROM, -level, level, initial.from_level);
    trigger->Add(m_from, 0, centre, 5);
    trigger->Add(label(_("to ")), 0, centre, 5);
    m_to = MakeSpin(ID_TO, -level, level, initial.to_level);
    trigger->Add(m_to, 0, centre, 5);
    top->Add(trigger, 0, wxALL, 2);

    // The position in this array is the stored value: 0 is the mean, 1 the maximum and 2 the
    // minimum. Reordering the texts would change the meaning of stored records.
    const wxString statistics[] = {_("Mean"), _("Maximum"), _("Minimum")};
    // Eight columns per variable: key, channel, statistic, text, start, text, end, text. The loop
    // must add exactly eight items, or the later rows shift.
    auto* variables = new wxFlexGridSizer(4, 8, 2, 2);
    for (int k = 0; k < crosstime::VARIABLES; ++k) {
        const size_t i = static_cast<size_t>(k);
        wxButton* key =
            AddKey(variables, VARIABLE_KEYS[k], true, ConvertDialogToPixels(wxSize(20, -1)), wxALIGN_CENTER_VERTICAL);
        // The first key shows a trailing blank; it types "A" like the others.
        if (k == 0)
            key->SetLabel(_("A "));
        // Ids step by 4 per variable, so the third one (k = 2) uses ID_SOURCE + 8. The statistic,
        // start and end ids follow the same step, and their base ids must be spaced so that none
        // meet.
        m_source[i] = new wxComboBox(this, ID_SOURCE + 4 * k, wxT(" "), wxDefaultPosition, wxSize(130, -1), 0,
                                     nullptr, wxCB_READONLY);
        KeepListsWhole(*m_source[i]);
        variables->Add(m_source[i], 0, wxALIGN_CENTER_VERTICAL);
        m_statistic[i] = new wxComboBox(this, ID_STATISTIC + 4 * k, statistics[0], wxDefaultPosition, wxDefaultSize,
                                        3, statistics, wxCB_READONLY);
        m_statistic[i]->SetSelection(initial.var[k].statistic);
        variables->Add(m_statistic[i], 0, wxALIGN_CENTER_VERTICAL);
        variables->Add(label(_("of data from time")), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
        m_start[i] = MakeSpin(ID_START + 4 * k, 0.0, time, initial.var[k].start);
        variables->Add(m_start[i], 0, wxALIGN_CENTER_VERTICAL);
        variables->Add(label(_("sec. to")), 0, wxALIGN_CENTER_VERTICAL);
        m_end[i] = MakeSpin(ID_END + 4 * k, 0.0, time, initial.var[k].end);
        variables->Add(m_end[i], 0, wxALIGN_CENTER_VERTICAL);
        variables->Add(label(_("sec.")), 0, wxALIGN_CENTER_VERTICAL);
    }
    top->Add(variables, 0, wxALL, 5);

    // The keypad has this grid to itself, with one AddPad call for each of the four rows.
    auto* pad = new wxFlexGridSizer(4, 8, 2, 2);
    const wxSize small = ConvertDialogToPixels(wxSize(20, -1));
    const wxSize wide = ConvertDialogToPixels(wxSize(26, -1));
    for (int row = 0; row < 4; ++row)
        AddPad(pad, row, true, small, wide);
    top->Add(pad, 0, wxALL, 5);

    top->Add(MakeExpressionRow(80), 0, wxEXPAND | wxALL, 5);
    top->Add(MakeButtonRow(), 0, wxEXPAND | wxALL, 5);
    SetSizer(top);
}

void CCrossTimeChannelSetupDlg::SetDialogParameters(CAcquisitionSettings* settings, int index)
{
    // Without a record nothing below runs, and the controls keep their starting values.
    const CCompChannelSettings* filled = FillCommon(settings, index);
    if (!filled)
        return;
    const CCompChannelSettings& record = *filled;
    ShowInRange(*m_duration, record.m_param[crosstime::PARAM_DURATION]);
    ShowInRange(*m_delay, record.m_param[crosstime::PARAM_DELAY]);
    ShowInRange(*m_from, record.m_param[crosstime::PARAM_FROM_LEVEL]);

    // Only an exact match is selected; a list without one keeps the record's id on OK.
    const CSourceChannelList offered = CSourceChannelList::ForComputedChannel(*settings, index);
    m_trigger_list = offered;
    // The trigger's channel id sits among the numeric parameters, so ExactId turns the number into
    // an id before it is selected.
    m_trigger_list.Select(CSourceChannelList::ExactId(record.m_param[crosstime::PARAM_TRIGGER]));
    ShowSourceList(*m_trigger, m_trigger_list);
    for (size_t k = 0; k < m_sources.size(); ++k) {
        m_sources[k] = offered;
        // Must follow the assignment above, which replaces the whole list object. It keeps the
        // record's channel at hand for when that channel is not among those offered.
        m_sources[k].m_stored_id = record.m_raw_ch[k];
        m_sources[k].Select(record.m_raw_ch[k]);
        ShowSourceList(*m_source[k], m_sources[k]);
    }

    CCrossTimeFields fields;
    // When loading fails, the statistics, time spans and end level keep what the controls already
    // show, while the values taken from m_param above still apply.
    if (fields.LoadExtra(record.m_extra_param)) {
        for (size_t k = 0; k < m_sources.size(); ++k) {
            m_statistic[k]->SetSelection(fields.var[k].statistic);
            ShowInRange(*m_start[k], fields.var[k].start);
            ShowInRange(*m_end[k], fields.var[k].end);
        }
        ShowInRange(*m_to, fields.to_level);
    }
    // The lists now hold channel names, so their widths are measured again before the dialog is
    // fitted around them.
    KeepListsWhole(*m_trigger);
    for (wxComboBox* source : m_source)
        KeepListsWhole(*source);
    FitToContents();
}

void CCrossTimeChannelSetupDlg::GetSettings(CAcquisitionSettings* settings)
{
    CCompChannelSettings* stored = StoreCommon(settings, "CCrossTimeChannelSetupDlg");
    // No record to write to, so the controls are not read.
    if (!stored)
        return;
    CCompChannelSettings& record = *stored;
    for (size_t k = 0; k < m_sources.size(); ++k) {
        // The selection must reach the list object before SelectedId is asked for it.
        ReadSourceList(*m_source[k], m_sources[k]);
        record.m_raw_ch[k] = m_sources[k].SelectedId();
    }
    ReadSourceList(*m_trigger, m_trigger_list);
    // Unlike the sources, the trigger list was given no stored id, so without a selection this
    // step is skipped and leaves the record's trigger parameter alone.
    if (m_trigger_list.HasSelection())
        record.m_param[crosstime::PARAM_TRIGGER] = m_trigger_list.SelectedId();

    // Built afresh from the controls, so it must be given all the values the dialog edits before
    // Store is called.
    CCrossTimeFields fields;
    fields.duration = m_duration->GetValue();
    fields.delay = m_delay->GetValue();
    fields.from_level = m_from->GetValue();
    fields.to_level = m_to->GetValue();
    for (size_t k = 0; k < m_sources.size(); ++k) {
        const int statistic = m_statistic[k]->GetSelection();
        // A list with no selection reports -1, which becomes the mean; 0, 1 and 2 pass through
        // unchanged.
        fields.var[k].statistic = statistic >= 0 && statistic <= 2 ? statistic : crosstime::STAT_MEAN;
        fields.var[k].start = m_start[k]->GetValue();
        fields.var[k].end = m_end[k]->GetValue();
    }
    // Stores the collected fields in one step, after the channel ids were written directly; the
    // trace follows, so that it is made from the completed record.
    fields.Store(record);
    TraceStored(record);
}
