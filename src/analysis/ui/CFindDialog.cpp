/*
 * Edits one find record, m_find_calc, which describes how two cursors are moved to new positions,
 * how often the search repeats and where results are exported. UpdateDialogWithData copies the
 * document's record in and UpdateDialogDataFromFindCalc spreads it over the controls;
 * UpdateFindData collects the controls again and GetDataFromDialog hands the record back to the
 * document. Saving and loading settings files use the same two transfer methods. Both cursors
 * share all handlers through an index c of 0 or 1, and each cursor's threshold fields and graph
 * cursors are kept in step through the channel's Y scale held in top and bottom.
 */
#include "analysis/ui/CFindDialog.h"

#include <algorithm>
#include <map>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/translation.h>
#include <wx/utils.h>
#include <wx/wfstream.h>

#include "app/CPtlDocument.h"
#include "common/Events.h"
#include "common/SafeSave.h"
#include "common/ui/DialogCreation.h"
#include "datamodule/CUiServices.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CDisplayChannel.h"

// Run-time creation by class name needs a default constructor in addition to the one defined
// below.
wxIMPLEMENT_DYNAMIC_CLASS(CFindDialog, wxDialog);

namespace {

// Rules are known by their position in kRuleTexts: 0 to 3 need no further input, 4 takes a mark
// text, and 5 to 12 work on a channel with thresholds and a graph.
constexpr int kRuleCount = 13;
constexpr int kFirstChannelRule = 5;
constexpr int kMarkRule = 4;

// The position in this table is what UpdateFindData stores as the find type, in the document and
// in settings files. Reordering or inserting entries would change the meaning of saved records and
// must go with the constants above.
const char* const kRuleTexts[kRuleCount] = {
    "Old Cursor1",         "Old Cursor2",         "Block Start",          "Block End", "Mark",
    "Next Max",            "Prev Max",            "Next Min",             "Prev Min",  "Next Pos. Threshold",
    "Next Neg. Threshold", "Prev. Pos. Threshold", "Prev. Neg. Threshold"};

// Written without a dot, the form in which wxFileName sets and returns extensions.
const wxString kFindExtension = wxT("tvxfind");

wxString TxtCsvWildcard()
{
    // A wxFileDialog wildcard alternates descriptions and patterns between bars, so joining the
    // two pairs with another bar offers two file types.
    return wxString::Format(wxT("%s | %s "), _("Tab Separated Text File (*.txt)|*.txt"),
                            _("Comma Separated Text File (*.csv)|*.csv"));
}

wxString FindWildcard()
{
    return _("Find Settings file (*.tvxfind)|*.tvxfind");
}

} // namespace

CFindDialog::CFindDialog(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CFindDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    return CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

// Builds the group of controls for cursor c and fills m_cursor[c] with pointers to them. The
// windows belong to their wx parents, so the struct must not delete them. It has to run for both
// cursors before any method that fills or reads the controls.
void CFindDialog::CreateCursorControls(int c, wxSizer* parent_sizer)
{
    CursorControls& k = m_cursor[static_cast<size_t>(c)];
    // Shifts the ids of the second cursor by one step, so that the same control has a different id
    // in each group.
    const int base = c * ID_CURSOR_STEP;
    auto* box = new wxStaticBoxSizer(wxVERTICAL, this,
                                     c == 0 ? _("First set Cursor1 ")
                                            : _("Move Cursor2 to new Cursor1 position and then find new Cursor 2 position"));
    // Controls inside a static box sizer are made children of the box itself, as wxWidgets
    // recommends, not of the dialog.
    wxWindow* owner = box->GetStaticBox();
    parent_sizer->Add(box, 0, wxGROW | wxALL, 5);

    auto* rule_row = new wxBoxSizer(wxHORIZONTAL);
    rule_row->Add(new wxStaticText(owner, wxID_STATIC, c == 0 ? _("New Cursor1 Position :") : _("New Cursor2 Position :")),
                  0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    wxArrayString rules;
    // The second cursor is searched after the first has moved, so its entry 0 refers to the new
    // Cursor1 position while the first cursor's refers to the old one. The stored index is 0 in
    // both cases.
    for (int i = 0; i < kRuleCount; ++i)
        rules.Add(wxGetTranslation(i == 0 && c == 1 ? "New Cursor1" : kRuleTexts[i]));
    k.rule = new wxComboBox(owner, ID_RULE + base, wxString(), wxDefaultPosition, wxDefaultSize, rules, wxCB_READONLY);
    rule_row->Add(k.rule, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    rule_row->Add(new wxStaticText(owner, wxID_STATIC, wxT("+")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    k.offset = new wxSpinCtrlDouble(owner, ID_OFFSET + base, wxT("0"), wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, -100000.0, 100000.0, 0.0, 0.001);
    k.offset->SetDigits(3);
    rule_row->Add(k.offset, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    rule_row->Add(new wxStaticText(owner, wxID_STATIC, _("sec")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    box->Add(rule_row, 0, wxALL, 0);

    auto* parameter_row = new wxBoxSizer(wxHORIZONTAL);
    k.channel_label = new wxStaticText(owner, wxID_STATIC, _("Channel"));
    parameter_row->Add(k.channel_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    k.channel = new wxComboBox(owner, ID_CHANNEL + base, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxArrayString(), wxCB_READONLY);
    parameter_row->Add(k.channel, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    k.mark_label = new wxStaticText(owner, wxID_STATIC, _("Mark"));
    parameter_row->Add(k.mark_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    k.mark_text = new wxTextCtrl(owner, ID_MARK_TEXT + base);
    parameter_row->Add(k.mark_text, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    k.high_label = new wxStaticText(owner, wxID_STATIC, _("Threshold High Value"));
    parameter_row->Add(k.high_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The range 0 to 100 holds just until OnChannelChanged replaces it with the Y scale of the
    // selected channel; the same goes for the low threshold.
    k.high = new wxSpinCtrlDouble(owner, ID_HIGH + base, wxT("0"), wxDefaultPosition, wxDefaultSize,
                                  wxSP_ARROW_KEYS, 0.0, 100.0, 0.0, 0.001);
    k.high->SetDigits(3);
    parameter_row->Add(k.high, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    k.low_label = new wxStaticText(owner, wxID_STATIC, _("Threshold Low Value"));
    parameter_row->Add(k.low_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    k.low = new wxSpinCtrlDouble(owner, ID_LOW + base, wxT("0"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                 0.0, 100.0, 0.0, 0.001);
    k.low->SetDigits(3);
    parameter_row->Add(k.low, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    box->Add(parameter_row, 0, wxALL, 0);
    // Channel and mark fields share this row. The mark fields start hidden, and OnOptionChanged
    // later swaps the two sets according to the rule.
    k.mark_label->Hide();
    k.mark_text->Hide();

    k.graph = new CGenGraph(owner, ID_GRAPH + base, wxDefaultPosition, wxSize(-1, 75), wxSUNKEN_BORDER,
                            c == 0 ? wxT("Find1 Graph") : wxT("Find2 Graph"), c + 1);
    k.graph->SetMinSize(wxSize(-1, 75));
    box->Add(k.graph, 0, wxGROW | wxALL, 5);

    auto* mark_row = new wxBoxSizer(wxHORIZONTAL);
    k.add_mark = new wxCheckBox(owner, ID_ADD_MARK + base,
                                c == 0 ? _("Add mark at Cursor1 Position") : _("Add mark at Cursor2  Position"));
    mark_row->Add(k.add_mark, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    k.add_mark_text = new wxTextCtrl(owner, ID_ADD_MARK_TEXT + base);
    mark_row->Add(k.add_mark_text, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    box->Add(mark_row, 0, wxGROW, 0);

    // The lambdas capture c by value, so one handler serves both groups. Setting a selection or a
    // spin value from code sends none of these combo and spin events, which is why the fill code
    // calls OnOptionChanged itself.
    k.rule->Bind(wxEVT_COMBOBOX, [this, c](wxCommandEvent&) { OnRuleSelected(c); });
    k.channel->Bind(wxEVT_COMBOBOX, [this, c](wxCommandEvent&) { OnChannelChanged(c); });
    k.high->Bind(wxEVT_SPINCTRLDOUBLE, [this, c](wxSpinDoubleEvent&) { OnThresholdFieldChanged(c); });
    k.low->Bind(wxEVT_SPINCTRLDOUBLE, [this, c](wxSpinDoubleEvent&) { OnThresholdFieldChanged(c); });
    k.graph->Bind(wxEVT_TVX_CHART_CURSORS_MOVE, [this, c](wxCommandEvent&) { OnGraphThresholdChange(c); });
}

void CFindDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    CreateCursorControls(0, top);
    CreateCursorControls(1, top);

    auto* repeat_row = new wxBoxSizer(wxHORIZONTAL);
    m_repeat_label = new wxStaticText(this, wxID_STATIC, _("Repeat Until"));
    repeat_row->Add(m_repeat_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // The order gives the stored repeat mode: 0 number, 1 block limits, 2 document limits.
    // ShowCount relies on 0 being the mode that uses the count.
    wxArrayString modes;
    modes.Add(_("Number"));
    modes.Add(_("Block Limits"));
    modes.Add(_("Document Limits"));
    m_repeat = new wxComboBox(this, ID_REPEAT, wxString(), wxDefaultPosition, wxDefaultSize, modes, wxCB_READONLY);
    repeat_row->Add(m_repeat, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_count = new wxSpinCtrl(this, ID_COUNT, wxT("1"), wxDefaultPosition, wxSize(120, -1), wxSP_ARROW_KEYS, 0, 1000, 1);
    repeat_row->Add(m_count, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(repeat_row, 0, wxALL, 0);

    auto* redirect_row = new wxBoxSizer(wxHORIZONTAL);
    wxArrayString targets;
    targets.Add(_("Export to Journal"));
    targets.Add(_("Export to File"));
    m_redirect = new wxComboBox(this, ID_REDIRECT, targets[0], wxDefaultPosition, wxDefaultSize, targets,
                                wxCB_READONLY);
    m_redirect->SetSelection(0);
    redirect_row->Add(m_redirect, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_file_name = new wxTextCtrl(this, ID_FILE_NAME);
    redirect_row->Add(m_file_name, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    redirect_row->Add(new wxButton(this, ID_BROWSE, _("Browse")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(redirect_row, 0, wxGROW, 0);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_SAVE, _("&Save")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, ID_LOAD, _("Load")), 0, wxALL, 5);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("&Cancel")), 0, wxALL, 5);
    // The OK and Cancel ids are left to wxDialog's standard handling, which closes the dialog.
    // Nothing is written to the document by that; GetDataFromDialog has to be called for it.
    auto* find = new wxButton(this, wxID_OK, _("Find"));
    find->SetDefault();
    buttons->Add(find, 0, wxALL, 5);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);

    // These handlers sit on the dialog and are told apart by id, since command events travel up
    // from the child controls.
    Bind(wxEVT_COMBOBOX, &CFindDialog::OnRepeatSelected, this, ID_REPEAT);
    Bind(wxEVT_COMBOBOX, &CFindDialog::OnRedirectSelected, this, ID_REDIRECT);
    Bind(wxEVT_BUTTON, &CFindDialog::OnExportFileButtonClick, this, ID_BROWSE);
    Bind(wxEVT_BUTTON, &CFindDialog::OnSaveClick, this, ID_SAVE);
    Bind(wxEVT_BUTTON, &CFindDialog::OnOpenClick, this, ID_LOAD);
}

// Keeps the pointer for later channel lookups, so the document must stay alive while the dialog
// uses it. With a null document the current record is kept and shown, with empty channel lists.
void CFindDialog::UpdateDialogWithData(CPtlDocument* doc)
{
    m_doc = doc;
    if (doc)
        m_find_calc = doc->GetFindCalcData();
    UpdateDialogDataFromFindCalc();
}

// Brings the record up to date even without a document; the document receives it only when one is
// given.
void CFindDialog::GetDataFromDialog(CPtlDocument* doc)
{
    UpdateFindData();
    if (doc)
        doc->SetFindCalcData(m_find_calc);
}

// Fills the controls from the record in two passes: first both cursors are set up as channel
// rules, then the stored rules and the remaining fields are applied. It can also change the
// record, because thresholds outside the channel's scale are moved and the repeat settings are
// reset when auto find is off.
void CFindDialog::UpdateDialogDataFromFindCalc()
{
    std::map<int, wxString> titles;
    if (m_doc)
        m_doc->GetChTitlesMap(titles);
    m_channel_ids.clear();
    for (CursorControls& k : m_cursor)
        k.channel->Clear();
    // Ids and combo entries are appended together, so entry i of either combo belongs to
    // m_channel_ids[i]. With ids 2 and 5 in the map, entry 1 stands for channel 5.
    for (const auto& [id, title] : titles) {
        m_channel_ids.push_back(id);
        for (CursorControls& k : m_cursor)
            k.channel->Append(title);
    }
    for (int c = 0; c < 2; ++c) {
        // A channel that the document does not have leaves the combo without a selection.
        // UpdateFindData then stores 0 for it.
        const auto found = std::find(m_channel_ids.begin(), m_channel_ids.end(), m_find_calc.m_channel[c]);
        m_cursor[c].channel->SetSelection(found == m_channel_ids.end() ? wxNOT_FOUND
                                                                       : static_cast<int>(found - m_channel_ids.begin()));
    }

    m_repeat_label->Show(m_auto_find);
    m_repeat->Show(m_auto_find);
    if (m_auto_find) {
        // The record may come from a file, so the mode is limited to the three entries; a stored 7
        // would select entry 2.
        m_repeat->SetSelection(std::clamp(m_find_calc.m_repeat_mode, 0, 2));
        m_count->SetValue(m_find_calc.m_repeat_count);
        ShowCount();
    } else {
        // Without auto find the search runs once, so the record is forced to mode 0 and count 1
        // whatever was loaded.
        m_count->Hide();
        m_find_calc.m_repeat_mode = 0;
        m_find_calc.m_repeat_count = 1;
    }

    for (int c = 0; c < 2; ++c) {
        // The spins may still have the range of an earlier channel here. OnChannelChanged sets the
        // values again from the record once the right range is in place.
        m_cursor[c].high->SetValue(m_find_calc.m_high_threshold[c]);
        m_cursor[c].low->SetValue(m_find_calc.m_low_threshold[c]);
        UpdateGraphCursors(c);
    }
    // Passing every cursor through a channel rule sets up its range, fields and graph whatever
    // rule the record holds.
    for (int c = 0; c < 2; ++c) {
        m_cursor[c].rule->SetSelection(kFirstChannelRule);
        OnOptionChanged(c);
    }
    ResizeDialog();

    for (int c = 0; c < 2; ++c) {
        CursorControls& k = m_cursor[c];
        k.offset->SetValue(m_find_calc.m_time_offset[c]);
        // Replaces the temporary channel rule by the stored one, limited to 0 to 12 so that a bad
        // value still selects an entry.
        k.rule->SetSelection(std::clamp(m_find_calc.m_find_type[c], 0, kRuleCount - 1));
        k.mark_text->SetValue(m_find_calc.m_mark_text[c]);
        k.add_mark->SetValue(m_find_calc.m_add_mark[c]);
        k.add_mark_text->SetValue(m_find_calc.m_mark_label[c]);
    }
    // The file name alone decides the export target: an empty name means the journal, any other
    // name the file.
    m_redirect_file_name = m_find_calc.m_export_filename;
    m_file_name->SetValue(m_redirect_file_name);
    m_redirect_to_file = !m_redirect_file_name.empty();
    m_redirect->SetSelection(m_redirect_to_file ? 1 : 0);
    // The second pass hides the fields that the stored rules do not use, after which the dialog is
    // fitted again.
    for (int c = 0; c < 2; ++c)
        OnOptionChanged(c);
    ResizeDialog();
}

// Collects the controls into the record, the reverse of UpdateDialogDataFromFindCalc. The returned
// reference is to the dialog's own record, so later changes in the dialog show through it; copy it
// to keep a fixed state.
const CFindCalculation& CFindDialog::UpdateFindData()
{
    for (int c = 0; c < 2; ++c) {
        const CursorControls& k = m_cursor[c];
        // A combo without a selection reports -1, which is stored as rule 0.
        m_find_calc.m_find_type[c] = std::max(k.rule->GetSelection(), 0);
        m_find_calc.m_time_offset[c] = static_cast<float>(k.offset->GetValue());
        const int selected = k.channel->GetSelection();
        m_find_calc.m_channel[c] =
            selected >= 0 && selected < static_cast<int>(m_channel_ids.size()) ? m_channel_ids[selected] : 0;
        m_find_calc.m_mark_text[c] = k.mark_text->GetValue();
        m_find_calc.m_high_threshold[c] = static_cast<float>(k.high->GetValue());
        m_find_calc.m_low_threshold[c] = static_cast<float>(k.low->GetValue());
        m_find_calc.m_add_mark[c] = k.add_mark->GetValue();
        m_find_calc.m_mark_label[c] = k.add_mark_text->GetValue();
    }
    // Gives the same values as the fill code when auto find is off, so the hidden repeat controls
    // have no influence.
    m_find_calc.m_repeat_mode = m_auto_find ? std::max(m_repeat->GetSelection(), 0) : 0;
    m_find_calc.m_repeat_count = m_auto_find ? m_count->GetValue() : 1;
    m_find_calc.m_export_filename = m_redirect_file_name;
    return m_find_calc;
}

// Shows the fields that the selected rule needs. Rule 7 shows channel, thresholds and graph, rule
// 4 the mark text, and rule 2 or no selection neither. Callers that need the dialog to fit the new
// set call ResizeDialog afterwards.
void CFindDialog::OnOptionChanged(int c)
{
    CursorControls& k = m_cursor[c];
    const int rule = k.rule->GetSelection();
    const bool channel_rule = rule >= kFirstChannelRule;
    const bool mark_rule = rule == kMarkRule;
    // The casts give the list a single element type; the controls have different classes and the
    // type could not be deduced otherwise.
    for (wxWindow* w : {static_cast<wxWindow*>(k.channel_label), static_cast<wxWindow*>(k.channel),
                        static_cast<wxWindow*>(k.high_label), static_cast<wxWindow*>(k.high),
                        static_cast<wxWindow*>(k.low_label), static_cast<wxWindow*>(k.low),
                        static_cast<wxWindow*>(k.graph)})
        w->Show(channel_rule);
    k.mark_label->Show(mark_rule);
    k.mark_text->Show(mark_rule);
    // Must follow the showing of the graph, because UpdateGraphCursors does nothing for a hidden
    // one.
    if (channel_rule)
        OnChannelChanged(c);
}

// Takes over the Y scale of the selected channel for the thresholds and the graph. Without a
// document, a valid selection or a matching channel it returns early and the previous range,
// values and graph stay.
void CFindDialog::OnChannelChanged(int c)
{
    CursorControls& k = m_cursor[c];
    const int selected = k.channel->GetSelection();
    if (!m_doc || selected < 0 || selected >= static_cast<int>(m_channel_ids.size()))
        return;
    int id = m_channel_ids[selected];
    CDisplayChannel* channel = m_doc->FindDsplChannelByMappedIndex(id);
    if (!channel)
        return;
    k.top = channel->GetYMax();
    k.bottom = channel->GetYMin();
    const double middle = (k.top + k.bottom) / 2.0;
    // A threshold outside the new scale is moved to its middle, in the record itself. On a scale
    // from -2 to 6 a stored 10 becomes 2, while a stored 5 is kept.
    for (float* threshold : {&m_find_calc.m_high_threshold[c], &m_find_calc.m_low_threshold[c]})
        if (*threshold > k.top || *threshold < k.bottom)
            *threshold = static_cast<float>(middle);
    // The spins need the smaller bound first, whichever way the channel's scale runs.
    const double low_end = std::min(k.bottom, k.top);
    const double high_end = std::max(k.bottom, k.top);
    k.high->SetRange(low_end, high_end);
    k.low->SetRange(low_end, high_end);
    // Set after the range, since a spin control limits its value to the range it has. The values
    // are those of the record, just checked against the scale.
    k.high->SetValue(m_find_calc.m_high_threshold[c]);
    k.low->SetValue(m_find_calc.m_low_threshold[c]);
    k.graph->SetNumCursors(2, true, 2);
    k.graph->SetDsplChannel(channel, nullptr);
    UpdateGraphCursors(c);
    k.graph->ReDrawGraph();
}

// Places the graph's two cursors at the field values, the high threshold first. A hidden graph is
// skipped; it catches up when OnOptionChanged shows it and passes through OnChannelChanged.
void CFindDialog::UpdateGraphCursors(int c)
{
    CursorControls& k = m_cursor[c];
    if (!k.graph->IsShown())
        return;
    // Cursor positions run from -1 at the bottom of the scale to +1 at the top. With bottom -2 and
    // top 6 the value 4 gives 2 * 6 / 8 - 1 = 0.5.
    const double span = k.top - k.bottom;
    // A scale without height puts both cursors in the middle.
    auto position = [&](double value) { return span != 0.0 ? 2.0 * (value - k.bottom) / span - 1.0 : 0.0; };
    k.graph->SetCursors(static_cast<float>(position(k.high->GetValue())), static_cast<float>(position(k.low->GetValue())));
}

void CFindDialog::OnThresholdFieldChanged(int c)
{
    UpdateGraphCursors(c);
}

// Carries cursors moved on the graph back into the threshold fields. Setting a spin from code
// sends no spin event, so this does not lead back into OnThresholdFieldChanged.
void CFindDialog::OnGraphThresholdChange(int c)
{
    CursorControls& k = m_cursor[c];
    int mode = 0;
    std::vector<float> positions;
    k.graph->GetCursorLocations(mode, positions);
    // Both positions are needed to tell high from low; with fewer the fields stay as they are.
    if (positions.size() < 2)
        return;
    // The inverse of the mapping in UpdateGraphCursors: on a scale from -2 to 6 the position 0.5
    // gives -2 + 1.5 * 8 / 2 = 4.
    const double a = k.bottom + (1.0 + positions[0]) * (k.top - k.bottom) / 2.0;
    const double b = k.bottom + (1.0 + positions[1]) * (k.top - k.bottom) / 2.0;
    // The cursors can be dragged past each other, so the larger value goes to the high field
    // whichever cursor it came from. Positions -0.5 and 0.5 on that scale give low 0 and high 4.
    k.high->SetValue(std::max(a, b));
    k.low->SetValue(std::min(a, b));
}

// On the first rule selection, fits the dialog once with the channel fields of both cursors
// visible, then restores what each rule needs. Later calls return at once.
void CFindDialog::HandleFirstTime()
{
    if (!m_first_time)
        return;
    m_first_time = false;
    for (CursorControls& k : m_cursor) {
        for (wxWindow* w : {static_cast<wxWindow*>(k.channel_label), static_cast<wxWindow*>(k.channel),
                            static_cast<wxWindow*>(k.high_label), static_cast<wxWindow*>(k.high),
                            static_cast<wxWindow*>(k.low_label), static_cast<wxWindow*>(k.low),
                            static_cast<wxWindow*>(k.graph)})
            w->Show();
        k.mark_label->Hide();
        k.mark_text->Hide();
    }
    ResizeDialog();
    // Both cursors were switched to the channel fields above, so both have to be restored, not
    // just the one whose rule was changed.
    OnOptionChanged(0);
    OnOptionChanged(1);
}

void CFindDialog::OnRuleSelected(int c)
{
    HandleFirstTime();
    OnOptionChanged(c);
    ResizeDialog();
}

// Fits the dialog to its visible controls, as hidden ones take no room in the sizers. The final
// Update repaints at once instead of waiting for the event loop.
void CFindDialog::ResizeDialog()
{
    SetInitialSize(GetBestSize());
    Layout();
    Refresh();
    Update();
}

// The count has a meaning for the first mode, "Number", and is hidden for the other two.
void CFindDialog::ShowCount()
{
    m_count->Show(m_repeat->GetSelection() == 0);
    Layout();
}

void CFindDialog::OnRepeatSelected(wxCommandEvent&)
{
    ShowCount();
}

void CFindDialog::OnRedirectSelected(wxCommandEvent&)
{
    if (m_redirect->GetSelection() == 0) {
        // The journal: no file name is kept, so the next opening shows the journal again.
        m_redirect_to_file = false;
        m_redirect_file_name.clear();
        m_file_name->Clear();
        return;
    }
    m_redirect_to_file = true;
    // Cancelling the file chooser returns the selection to the journal if no file was chosen
    // before; an earlier file name stays in force.
    if (!ChooseExportFile() && m_redirect_file_name.empty()) {
        m_redirect_to_file = false;
        m_redirect->SetSelection(0);
    }
}

void CFindDialog::OnExportFileButtonClick(wxCommandEvent&)
{
    ChooseExportFile();
}

// Asks for the export file and makes it the target. Returns false on cancel with the name and
// target unchanged, which OnRedirectSelected uses to decide whether to go back to the journal.
bool CFindDialog::ChooseExportFile()
{
    wxFileDialog chooser(this, _("Choose a file"), wxString(), wxT("Redirect AutoFind Data"), TxtCsvWildcard(),
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK)
        return false;
    m_redirect_file_name = chooser.GetPath();
    m_file_name->SetValue(m_redirect_file_name);
    m_redirect_to_file = true;
    return true;
}

void CFindDialog::OnSaveClick(wxCommandEvent&)
{
    // The file is written from the record, so the current control values have to be collected
    // first.
    UpdateFindData();
    wxFileDialog chooser(this, _("Choose a file"), wxString(), wxT("FindSettings.tvxfind"), FindWildcard(),
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK)
        return;
    wxBusyCursor busy;
    wxFileName path(chooser.GetPath());
    // Replaces whatever extension was chosen, so "a.txt" becomes "a.tvxfind". OnOpenClick accepts
    // no other extension.
    path.SetExt(kFindExtension);
    const CFindCalculation& record = m_find_calc;
    // WriteFile reports success as 1; the lambda turns any other result into false, the failure
    // value for the save helper.
    if (!SafeSaveFile(path.GetFullPath(), [&record](wxOutputStream& out) { return record.WriteFile(out) == 1; })) {
        wxMessageDialog error(this, wxString::Format(_("Cannot write the file %s."), path.GetFullPath()),
                              CUiServices::MessageCaption(CUiServices::MESSAGE_ERROR), wxOK | wxICON_ERROR);
        error.ShowModal();
    }
}

void CFindDialog::OnOpenClick(wxCommandEvent&)
{
    wxFileDialog chooser(this, _("Choose a file"), wxString(), wxString(), FindWildcard(),
                         wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK)
        return;
    const wxFileName path(chooser.GetPath());
    // Only the settings files' own extension, as written; any other file is left alone.
    if (path.GetExt() != kFindExtension)
        return;
    // Silences wxWidgets' own log messages until the handler returns, such as the one for a file
    // that cannot be opened.
    wxLogNull quiet;
    wxFFileInputStream in(path.GetFullPath(), wxT("rb"));
    // A file that cannot be opened resets the record, so the dialog then shows the reset values
    // and not the earlier settings.
    if (in.IsOk())
        m_find_calc.ReadFile(in);
    else
        m_find_calc.Reset();
    // Shows the loaded record in the dialog; the document keeps its own until GetDataFromDialog is
    // called.
    UpdateDialogDataFromFindCalc();
}
