/*
 * Builds the set-up dialog for automatic peak marking and turns its controls into a CAutoMarkData
 * request. Create lays out the controls with their defaults; UpdateDialogWithData comes next,
 * because the channel, mark and journal lists are filled from the document there, and only then
 * can earlier choices be shown again. OK runs TransferDataFromWindow, which keeps the dialog open
 * while a selection row is refused; the caller then reads the request with GetDataFromDialog. That
 * read also stores the request and both selection texts in one session record shared by later
 * dialogs, so GetDataFromDialog and RestoreSessionSettings must agree on the order of m_params.
 */
#include "analysis/ui/CMaxRespAutoMarkDlg.h"
#include "common/MessageCaption.h"

#include <algorithm>
#include <cmath>

#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "analysis/AutoMarkSetup.h"
#include "analysis/ui/AutoMarkControls.h"
#include "app/CPtlDocument.h"
#include "common/ui/CFloatSpin.h"

wxIMPLEMENT_DYNAMIC_CLASS(CMaxRespAutoMarkDlg, wxDialog);

namespace {

// The defaults of a new dialog: each block from its start to its end, marked at its maximum.
constexpr int kDefaultSelectionStart = 1; // "Block Start"
constexpr int kDefaultSelectionStop = 5;  // "Block End"

// What the dialog showed when its request was last read, for the rest of the session.
struct SessionSettings
{
    // False until the first GetDataFromDialog and again after ForgetSessionSettings; while it is
    // false, RestoreSessionSettings leaves the dialog's defaults alone.
    bool kept = false;
    CAutoMarkData request;
    // The two texts are kept apart from the request, which holds them joined by "^^": a text that
    // itself contains "^" could not be recovered from the joined form.
    wxString start_text;
    wxString stop_text;
};

// The local static is built on the first call, so its members are not constructed during static
// initialisation, whose order between source files C++ leaves open. Every dialog of the process
// shares this one record.
SessionSettings& Session()
{
    static SessionSettings session;
    return session;
}

// Selects the entry of `list` whose number is `data`; false when there is none.
bool SelectData(wxItemContainer* list, int data)
{
    for (unsigned i = 0; i < list->GetCount(); ++i)
        if (automark::EntryData(list, static_cast<int>(i)) == data) {
            list->SetSelection(static_cast<int>(i));
            return true;
        }
    // The list's selection is untouched here, so a caller may keep it or set its own fallback.
    return false;
}

// Brings a stored double into the range of a list or spin control. NaN and infinity give `lo`. The
// clamp is done on doubles, before the cast, because casting a double that does not fit an int is
// undefined. Fractions are cut off: with limits 0 and 5, 7.0 gives 5 and 2.9 gives 2. `lo` must
// not exceed `hi`.
int Clamped(double value, int lo, int hi)
{
    return std::isfinite(value) ? static_cast<int>(std::clamp(value, static_cast<double>(lo), static_cast<double>(hi)))
                                : lo;
}

} // namespace

void CMaxRespAutoMarkDlg::ForgetSessionSettings()
{
    Session() = SessionSettings();
}

// clang-format off
wxBEGIN_EVENT_TABLE(CMaxRespAutoMarkDlg, wxDialog)
    EVT_COMBOBOX(ID_MAXRESP_CH_COMBOBOX, CMaxRespAutoMarkDlg::OnMaxrespChComboboxSelected)
    EVT_COMBOBOX(ID_MAXRESP_START_COMBOBOX, CMaxRespAutoMarkDlg::OnMaxrespStartComboboxSelected)
    EVT_COMBOBOX(ID_MAXRESP_STOP_COMBOBOX, CMaxRespAutoMarkDlg::OnMaxrespStopComboboxSelected)
    EVT_COMBOBOX(ID_SEL_START_COMBOBOX, CMaxRespAutoMarkDlg::OnSelStartComboboxSelected)
    EVT_COMBOBOX(ID_SEL_STOP_COMBOBOX, CMaxRespAutoMarkDlg::OnSelStopComboboxSelected)
wxEND_EVENT_TABLE()
// clang-format on

CMaxRespAutoMarkDlg::CMaxRespAutoMarkDlg() = default;

CMaxRespAutoMarkDlg::CMaxRespAutoMarkDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                         const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CMaxRespAutoMarkDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                 const wxSize& size, long style)
{
    // Stops command events of the controls at this dialog, so that the parent window's handlers do
    // not see them.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    automark::FitAndCentre(this);
    return true;
}

void CMaxRespAutoMarkDlg::CreateControls()
{
    // General set-up, marks and journal.
    wxBoxSizer* top = nullptr;
    // StartLayout returns the row for the first three boxes and sets `top`, the outer column that
    // takes the selection box, the peak box and the buttons further down.
    wxBoxSizer* row = automark::StartLayout(this, top);
    wxFlexGridSizer* grid = nullptr;
    wxStaticBoxSizer* general = automark::GeneralSetupBox(this, grid);
    // Controls inside a static box sizer are made children of its static box, not of the dialog;
    // the same is done for each box below.
    wxWindow* gbox = general->GetStaticBox();
    m_channel = automark::AddChoiceRow(gbox, grid, _("Channel"), ID_MAXRESP_CH_COMBOBOX);
    m_start = automark::AddChoiceRow(gbox, grid, _("Start From"), ID_MAXRESP_START_COMBOBOX);
    m_stop = automark::AddChoiceRow(gbox, grid, _("Stop At"), ID_MAXRESP_STOP_COMBOBOX);
    m_mark_index = automark::AddSpinRow(gbox, grid, _("Starting Mark Index"), ID_MAXRESP_MARK_INDEX_SPIN, 0, 100000,
                                        0, wxALIGN_RIGHT);
    row->Add(general, 0, wxALL, 5);

    auto* place = new wxStaticBoxSizer(wxVERTICAL, this, _("Place Marks At"));
    m_mark_max = new wxCheckBox(place->GetStaticBox(), ID_MAXRESP_MAX_CHECKBOX, _("Maximum Amplitude"));
    m_mark_min = new wxCheckBox(place->GetStaticBox(), ID_MAXRESP_MIN_CHECKBOX, _("Minimum Amplitude"));
    m_mark_max->SetValue(true);
    place->Add(m_mark_max, 0, wxALIGN_LEFT | wxALL, 5);
    place->Add(m_mark_min, 0, wxALIGN_LEFT | wxALL, 5);
    row->Add(place, 0, wxALL, 5);

    row->Add(automark::JournalBox(this, ID_MAXRESP_JOURNAL_LISTBOX, wxLB_EXTENDED, wxSize(-1, 100), m_journal), 1,
             wxEXPAND | wxALL, 5);

    // Selection set-up: two rows of six columns.
    auto* selection = new wxStaticBoxSizer(wxVERTICAL, this, _("Selection Setup"));
    wxWindow* sbox = selection->GetStaticBox();
    auto* sel_grid = new wxFlexGridSizer(6, 0, 0);
    sel_grid->AddGrowableCol(2);
    selection->Add(sel_grid, 0, wxEXPAND | wxALL, 0);
    // Adds one row of six cells: label, choice, text, "+", offset and "sec". The text and offset
    // take the ids after the choice's, so the enum must keep each COMBOBOX, TEXT and OFFSET
    // together: with the choice at 10217, the text is 10218 and the offset 10219. `entries` must
    // not be empty, since its first string becomes the initial value.
    const auto selection_row = [&](const wxString& label, int choice_id, const std::vector<wxString>& entries,
                                   wxComboBox*& mode, wxTextCtrl*& text, CFloatSpin*& offset) {
        sel_grid->Add(new wxStaticText(sbox, wxID_STATIC, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        mode = new wxComboBox(sbox, choice_id, entries.front(), wxDefaultPosition, wxDefaultSize,
                              wxArrayString(entries.size(), entries.data()), wxCB_READONLY);
        mode->SetSelection(0);
        sel_grid->Add(mode, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        text = new wxTextCtrl(sbox, choice_id + 1, wxString());
        sel_grid->Add(text, 1, wxEXPAND | wxALIGN_CENTER_VERTICAL | wxALL, 5);
        sel_grid->Add(new wxStaticText(sbox, wxID_STATIC, _("+")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        offset = new CFloatSpin(sbox, choice_id + 2, wxT("0"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                -100, 100, 0);
        offset->SetIncrement(1.0);
        sel_grid->Add(offset, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        sel_grid->Add(new wxStaticText(sbox, wxID_STATIC, _("sec")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    };
    selection_row(_("Start From"), ID_SEL_START_COMBOBOX, automark::SelectionStartChoices(), m_sel_start,
                  m_sel_start_text, m_sel_start_offset);
    selection_row(_("Stop At"), ID_SEL_STOP_COMBOBOX, automark::SelectionStopChoices(), m_sel_stop, m_sel_stop_text,
                  m_sel_stop_offset);
    // These replace entry 0, which selection_row chose. Setting a selection from code sends no
    // combobox event, so the visibility of the texts has to be set by hand as well.
    m_sel_start->SetSelection(kDefaultSelectionStart);
    m_sel_stop->SetSelection(kDefaultSelectionStop);
    m_sel_start_text->Show(automark::SelectionNeedsText(kDefaultSelectionStart));
    m_sel_stop_text->Show(automark::SelectionNeedsText(kDefaultSelectionStop));
    top->Add(selection, 0, wxEXPAND | wxALL, 5);

    // Peak analysis set-up.
    auto* peak = new wxStaticBoxSizer(wxVERTICAL, this, _("Peak Analysis Setup"));
    wxWindow* pbox = peak->GetStaticBox();
    auto* type_row = new wxBoxSizer(wxHORIZONTAL);
    peak->Add(type_row, 0, wxALIGN_LEFT | wxALL, 0);
    type_row->Add(new wxStaticText(pbox, wxID_STATIC, _("Peak Type")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    // A choice of the two types only: a typed text would have no type.
    const wxString types[] = {_("Positive"), _("Negative")};
    m_peak_type = new wxChoice(pbox, ID_PEAK_TYPE_CHOICE, wxDefaultPosition, wxDefaultSize, 2, types);
    m_peak_type->SetSelection(0);
    type_row->Add(m_peak_type, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* base_row = new wxBoxSizer(wxHORIZONTAL);
    peak->Add(base_row, 0, wxALIGN_LEFT | wxALL, 0);
    base_row->Add(new wxStaticText(pbox, wxID_STATIC, _("Use first")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_baseline = new wxSpinCtrl(pbox, ID_BASELINE_SPIN, wxT("0"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                0, 100, 0);
    base_row->Add(m_baseline, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    base_row->Add(new wxStaticText(pbox, wxID_STATIC, _("seconds as zero")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* levels = new wxFlexGridSizer(3, 0, 0);
    peak->Add(levels, 0, wxALIGN_LEFT | wxALL, 0);
    // The toolkit's spin controls need more than the 50 pixels these once had.
    const auto level_row = [&](const wxString& label, int id, int initial) {
        levels->Add(new wxStaticText(pbox, wxID_STATIC, label), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        auto* spin = new wxSpinCtrl(pbox, id, wxString::Format(wxT("%d"), initial), wxDefaultPosition,
                                    wxDefaultSize, wxSP_ARROW_KEYS, 0, 100, initial);
        levels->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        levels->Add(new wxStaticText(pbox, wxID_STATIC, _("% of max amplitude")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        return spin;
    };
    m_pulse_width = level_row(_("Measure Pulse width at"), ID_PULSE_WIDTH_SPIN, 50);
    m_upper = level_row(_("Upper Threshold"), ID_UPPER_THRESHOLD_SPIN, 75);
    m_lower = level_row(_("Lower Threshold"), ID_LOWER_THRESHOLD_SPIN, 25);
    top->Add(peak, 0, wxEXPAND | wxALL, 5);

    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALIGN_RIGHT | wxALL, 5);
}

// A hidden text control keeps its content, so switching to a choice without a level and back
// brings the typed number back. Layout closes or reopens the gap that the control leaves in the
// row.
void CMaxRespAutoMarkDlg::OnSelStartComboboxSelected(wxCommandEvent&)
{
    m_sel_start_text->Show(automark::SelectionNeedsText(m_sel_start->GetSelection()));
    Layout();
    Refresh();
}

void CMaxRespAutoMarkDlg::OnSelStopComboboxSelected(wxCommandEvent&)
{
    m_sel_stop_text->Show(automark::SelectionNeedsText(m_sel_stop->GetSelection()));
    Layout();
    Refresh();
}

// The order matters: the lists are filled first, then the stop default is set, and the session's
// choices come last so that they win over the defaults.
void CMaxRespAutoMarkDlg::UpdateDialogWithData(CPtlDocument* document)
{
    m_document = document;
    automark::FillDialogLists(document, m_channel, m_start, m_stop, m_journal, automark::PeakJournalEntries());
    // The whole recording: up to "Document End".
    if (m_stop->GetCount() > 0)
        m_stop->SetSelection(0);
    RestoreSessionSettings();
    // The filled choices are wider than the empty ones.
    GetSizer()->SetSizeHints(this);
}

// Puts the session record into the controls. List entries are found by the number they carry, not
// by position, because another document may list other channels and marks.
void CMaxRespAutoMarkDlg::RestoreSessionSettings()
{
    const SessionSettings& kept = Session();
    if (!kept.kept)
        return;
    const CAutoMarkData& r = kept.request;
    // The result is not needed: when the document lacks the channel, the choice made while the
    // lists were filled stays.
    SelectData(m_channel, r.m_channel);
    // A negative number names no particular mark and stands for the first entry. The first entry
    // is also the fallback for a mark that this document does not have; an empty list gets no
    // selection.
    if (r.m_start_mark < 0 || !SelectData(m_start, r.m_start_mark))
        m_start->SetSelection(m_start->GetCount() > 0 ? 0 : wxNOT_FOUND);
    if (r.m_stop_mark < 0 || !SelectData(m_stop, r.m_stop_mark))
        m_stop->SetSelection(m_stop->GetCount() > 0 ? 0 : wxNOT_FOUND);
    m_mark_index->SetValue(r.m_mark_number);
    m_mark_max->SetValue((r.m_flags & MARK_MAXIMUM) != 0);
    m_mark_min->SetValue((r.m_flags & MARK_MINIMUM) != 0);
    // Each journal entry carries its bit of m_columns. With m_columns at 5, an entry carrying 4 is
    // selected, since 5 & 4 is not 0, and one carrying 2 is not.
    for (unsigned i = 0; i < m_journal->GetCount(); ++i)
        if (r.m_columns & static_cast<uint32_t>(automark::EntryData(m_journal, static_cast<int>(i))))
            m_journal->SetSelection(static_cast<int>(i));
    const std::vector<double>& p = r.m_params;
    // The positions are those written by GetDataFromDialog. Note that the pulse width, at 7,
    // stands between the upper threshold at 6 and the lower at 8. A shorter list is ignored as a
    // whole, and these controls keep their defaults.
    if (p.size() >= 9) {
        m_sel_start->SetSelection(Clamped(p[0], 0, static_cast<int>(m_sel_start->GetCount()) - 1));
        m_sel_start_offset->SetValue(p[1]);
        m_sel_stop->SetSelection(Clamped(p[2], 0, static_cast<int>(m_sel_stop->GetCount()) - 1));
        m_sel_stop_offset->SetValue(p[3]);
        m_peak_type->SetSelection(Clamped(p[4], 0, 1));
        m_baseline->SetValue(Clamped(p[5], 0, 100));
        m_upper->SetValue(Clamped(p[6], 0, 100));
        m_pulse_width->SetValue(Clamped(p[7], 0, 100));
        m_lower->SetValue(Clamped(p[8], 0, 100));
    }
    // ChangeValue, unlike SetValue, sends no text event. The visibility then follows the restored
    // selections, for which no combobox event comes either.
    m_sel_start_text->ChangeValue(kept.start_text);
    m_sel_stop_text->ChangeValue(kept.stop_text);
    m_sel_start_text->Show(automark::SelectionNeedsText(m_sel_start->GetSelection()));
    m_sel_stop_text->Show(automark::SelectionNeedsText(m_sel_stop->GetSelection()));
    Layout();
}

// wxDialog calls this on OK and closes only when it returns true. The base class goes first, so
// that validators can refuse before the selection rows are examined.
bool CMaxRespAutoMarkDlg::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    bool stop = false;
    // An empty refusal means that both rows are acceptable. Otherwise `stop` tells which row was
    // refused, and the focus goes to that row's text after the message.
    const wxString refusal = automark::SelectionRefusal(m_sel_start->GetSelection(), m_sel_start_text->GetValue(),
                                                        m_sel_stop->GetSelection(), m_sel_stop_text->GetValue(), &stop);
    if (refusal.empty())
        return true;
    wxMessageBox(refusal, MessageCaptionText(EMessageKind::Warning), wxOK | wxICON_EXCLAMATION, this);
    (stop ? m_sel_stop_text : m_sel_start_text)->SetFocus();
    return false;
}

// Reading has a side effect: the result becomes the session's settings. It is therefore meant for
// after OK, since a call after Cancel would keep the abandoned choices too.
CAutoMarkData CMaxRespAutoMarkDlg::GetDataFromDialog()
{
    CAutoMarkData request = automark::RequestFrom(m_channel, m_start, m_stop, m_mark_index);
    // The document splits the text at its first and last "^".
    const wxString start_text = m_sel_start_text->GetValue();
    const wxString stop_text = m_sel_stop_text->GetValue();
    // A choice without a level leaves its level at 0; OK refuses a crossing without a number.
    double level1 = 0.0, level2 = 0.0;
    automark::SelectionLevel(start_text, level1);
    automark::SelectionLevel(stop_text, level2);
    request.m_threshold1 = level1;
    request.m_threshold2 = level2;
    // Two separators keep the halves apart even when one is empty: "0.5" and "1.2" give
    // "0.5^^1.2", and an empty start gives "^^1.2". Texts hidden by their choice are included as
    // well.
    request.m_text = start_text + wxT("^^") + stop_text;
    // RestoreSessionSettings reads these nine values by position, so a change of order has to be
    // made in both places. An untouched new dialog gives 1, 0, 5, 0, 0, 0, 75, 50, 25.
    request.m_params = {
        static_cast<double>(m_sel_start->GetSelection()),
        m_sel_start_offset->GetValue(),
        static_cast<double>(m_sel_stop->GetSelection()),
        m_sel_stop_offset->GetValue(),
        static_cast<double>(m_peak_type->GetSelection() == 1 ? 1 : 0),
        static_cast<double>(m_baseline->GetValue()),
        static_cast<double>(m_upper->GetValue()),
        static_cast<double>(m_pulse_width->GetValue()),
        static_cast<double>(m_lower->GetValue()),
    };
    // An assignment, so flags already in the request are dropped before the point bits are added;
    // with both boxes ticked, 0x1 and 0x2 join the kind.
    request.m_flags = CAutoMarkData::KIND_PEAK;
    if (m_mark_max->GetValue())
        request.m_flags |= MARK_MAXIMUM;
    if (m_mark_min->GetValue())
        request.m_flags |= MARK_MINIMUM;
    request.m_columns = automark::SelectedBits(m_journal);

    // Stored last, once the request is complete. It is a copy, so what the caller later does to
    // the returned request does not reach the next dialog.
    SessionSettings& session = Session();
    session.kept = true;
    session.request = request;
    session.start_text = start_text;
    session.stop_text = stop_text;
    return request;
}
