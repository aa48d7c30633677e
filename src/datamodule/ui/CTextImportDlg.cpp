/*
 * Lets the user describe how a delimited text file is laid out, and shows the effect on the first
 * lines of that file. SetParameters spreads a record over members and controls; UpdateParameters
 * reads the controls back and, when the layout has changed, takes titles and units from the file's
 * header lines again. Handlers store the change at once and set m_preview_pending, and the next
 * idle event lets ParseFile rebuild the raw text and the preview grid. Rows and columns count from
 * 0 in the members and from 1 in the controls. GetParameters gathers the final record.
 */
#include "datamodule/ui/CTextImportDlg.h"

#include <utility>

#include "common/BusyIndicator.h"
#include "common/ChoiceLists.h"
#include "common/MessageCaption.h"
#include "common/CLocaleTextStream.h"
#include "common/StreamRead.h"
#include "common/TextTokens.h"
#include "common/ui/DialogCreation.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wfstream.h>

#include <algorithm>

namespace {

// Reads up to `count` lines (ended by CR, LF or CR LF) from the start of a file; false when the
// file cannot be opened.
bool ReadLines(const wxString& path, size_t count, std::vector<std::string>& lines)
{
    lines.clear();
    wxLogNull quiet; // a file that cannot be opened is shown in the dialog
    wxFileInputStream in(path);
    if (!in.IsOk())
        return false;
    std::string line;
    // True while `line` holds bytes whose line end has not come yet. It tells an unfinished last
    // line from a file that ends with a line break.
    bool open = false;
    // Remembers a CR so that the LF of a CR LF pair is not counted as a second, empty line. It
    // lives outside the callback because the pair may be split between two pieces.
    bool afterCr = false;
    streamread::ReadPieces(in, [&](const char* buffer, size_t got) {
        // The test on lines.size() stops in the middle of a piece once enough lines are complete.
        // For "a\r\nb\n" the result is "a" and "b"; two LFs in a row do give an empty line, so row
        // numbers stay those of the file.
        for (size_t i = 0; i < got && lines.size() < count; ++i) {
            const char c = buffer[i];
            if (afterCr && c == '\n') {
                afterCr = false;
                continue;
            }
            afterCr = false;
            if (c == '\n' || c == '\r') {
                lines.push_back(line);
                line.clear();
                open = false;
                afterCr = c == '\r';
            } else {
                line += c;
                open = true;
            }
        }
        // Tells the reader whether more lines are still wanted.
        return lines.size() < count;
    });
    // A last line without a line end counts too. After a final line break `open` is false, so no
    // extra empty line is added.
    if (open && lines.size() < count)
        lines.push_back(line);
    return true;
}

// Text for bytes read from the file: UTF-8 without a character cut at the end, else Latin-1.
wxString Decode(std::string bytes)
{
    // Drop a multi-byte sequence that the byte limit cut short.
    size_t lead = bytes.size();
    // Walks back over at most three bytes: continuation bytes (10xxxxxx) are passed until the byte
    // that starts the character is found. Three are enough, because a four-byte character with all
    // three continuation bytes present is complete.
    for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const unsigned char c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((c & 0xC0) == 0x80)
            continue;
        // The length the character should have, from its first byte. For "a" followed by E2 82,
        // the second step back finds E2 with need 3 and back 2, so `lead` becomes 1 and only "a"
        // is kept. With E2 82 AC, need and back are both 3 and nothing is cut.
        const size_t need = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        if (need > back)
            lead = bytes.size() - back;
        break;
    }
    bytes.erase(lead);
    return wxCLocaleTextInputStream::BytesToText(bytes);
}

// A title or unit as a header line holds it: without the blanks around it and without one pair of
// quotes ('II' or "mV") around the text.
// A title or unit read from a header line (its double quotes already taken off by the splitter),
// without the blanks that follow a separator or the single quotes some programs put around it.
wxString HeaderText(const std::string& token)
{
    wxString text = Decode(token);
    text.Trim(true).Trim(false);
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    // Blanks must be off first, or " 'II'" would not start with its quote. Blanks inside the
    // quotes stay.
    if (text.length() >= 2 && text[0] == wxT('\'') && text.Last() == text[0])
        text = text.Mid(1, text.length() - 2);
    return text;
}

} // namespace

wxIMPLEMENT_DYNAMIC_CLASS(CTextImportDlg, wxDialog);

// The channel count and both start positions share one handler, as each of them moves the columns
// or rows that are read. Sampling speed, load mode and the decimal comma have no handler: they do
// not alter the preview and are picked up when the parameters are next read.
wxBEGIN_EVENT_TABLE(CTextImportDlg, wxDialog)
    EVT_CHECKBOX(CTextImportDlg::ID_TAB, CTextImportDlg::OnDelimitersChanged)
    EVT_CHECKBOX(CTextImportDlg::ID_SPACE, CTextImportDlg::OnDelimitersChanged)
    EVT_CHECKBOX(CTextImportDlg::ID_COLON, CTextImportDlg::OnDelimitersChanged)
    EVT_CHECKBOX(CTextImportDlg::ID_COMMA, CTextImportDlg::OnDelimitersChanged)
    EVT_CHECKBOX(CTextImportDlg::ID_SEMICOLON, CTextImportDlg::OnDelimitersChanged)
    EVT_SPINCTRL(CTextImportDlg::ID_NUM_CHANNELS, CTextImportDlg::OnNumChChanged)
    EVT_SPINCTRL(CTextImportDlg::ID_START_ROW, CTextImportDlg::OnNumChChanged)
    EVT_SPINCTRL(CTextImportDlg::ID_START_COLUMN, CTextImportDlg::OnNumChChanged)
    EVT_SPINCTRL(CTextImportDlg::ID_TITLE_ROW, CTextImportDlg::OnTitleRowChanged)
    EVT_SPINCTRL(CTextImportDlg::ID_UNITS_ROW, CTextImportDlg::OnUnitRowChanged)
    EVT_IDLE(CTextImportDlg::OnIdle)
wxEND_EVENT_TABLE()

CTextImportDlg::CTextImportDlg() = default;

// The order of calls matters. Create makes the controls that the other steps write to,
// SetParameters shows the record, and UpdateParameters then reads the header lines, since
// SetParameters has marked the titles as not yet filled. The preview is left to the first idle
// event.
CTextImportDlg::CTextImportDlg(wxWindow* parent, const CTextImportParameters& record, int num_analog_channels,
                               wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                               long style, std::vector<wxString> default_units)
    : m_file_path(record.m_file_name), m_default_units(std::move(default_units)),
      m_num_analog_channels(num_analog_channels), m_record(record)
{
    Create(parent, id, caption, pos, size, style);
    LoadRawText();
    SetParameters(record);
    UpdateParameters(); // the titles and units of the chosen file's header lines
    m_preview_pending = true;
}

bool CTextImportDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                            const wxSize& size, long style)
{
    // Has to precede the creation of the window; it keeps command events of these controls from
    // reaching the parent window.
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style, wxT("dialog")))
        return false;
    CreateControls();
    // Opens at the asked size, but never smaller than what shows every control whole.
    SetMinSize(GetSizer()->ComputeFittingWindowSize(this));
    SetOpeningSize(*this, size);
    Centre();
    return true;
}

void CTextImportDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    auto* loadRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(loadRow, 0, wxALL, 5);
    loadRow->Add(new wxStaticText(this, wxID_STATIC, _("First Load ")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    const wxString modes[] = {_("Current File: Append Data"), _("Default Settings"), _("Current Settings: New File")};
    m_load_mode_choice = new wxChoice(this, ID_LOAD_MODE, wxDefaultPosition, wxDefaultSize, 3, modes);
    loadRow->Add(m_load_mode_choice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);

    auto* settingsRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(settingsRow, 0, wxEXPAND | wxALL, 5);
    auto* spins = new wxFlexGridSizer(2, 5, 5);
    settingsRow->Add(spins, 0, wxALL, 5);
    // Every spin control starts at 1, matching the numbering the user sees; the row and column
    // members are one lower.
    auto addSpin = [&](int id, const wxString& label, int max) {
        spins->Add(new wxStaticText(this, wxID_STATIC, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* spin = new wxSpinCtrl(this, id, wxT("1"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1, max, 1);
        spins->Add(spin, 0);
        return spin;
    };
    m_speed_spin = addSpin(ID_SPEED, _("Sampling Speed"), 1000000);
    m_num_channels_spin = addSpin(ID_NUM_CHANNELS, _("Number of Channels"), 1000);
    m_start_row_spin = addSpin(ID_START_ROW, _("Starting Row"), 1000);
    m_start_column_spin = addSpin(ID_START_COLUMN, _("Starting Column"), 1000);
    m_title_row_spin = addSpin(ID_TITLE_ROW, _("Title Row"), 1000);
    m_units_row_spin = addSpin(ID_UNITS_ROW, _("Units Row"), 1000);

    auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Delimiters"));
    settingsRow->Add(box, 1, wxEXPAND | wxALL, 5);
    // Three boxes a row, so that the row fits beside the spin controls in the opening width.
    auto* checks = new wxGridSizer(3, 0, 10);
    box->Add(checks, 0, wxALL, 5);
    m_tab_check = new wxCheckBox(box->GetStaticBox(), ID_TAB, _("Tab"));
    m_space_check = new wxCheckBox(box->GetStaticBox(), ID_SPACE, _("Space"));
    m_semicolon_check = new wxCheckBox(box->GetStaticBox(), ID_SEMICOLON, _("Semicolon"));
    m_comma_check = new wxCheckBox(box->GetStaticBox(), ID_COMMA, _("comma"));
    m_colon_check = new wxCheckBox(box->GetStaticBox(), ID_COLON, _("colon"));
    for (wxCheckBox* c : {m_tab_check, m_space_check, m_semicolon_check, m_comma_check, m_colon_check})
        checks->Add(c, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM, 3);
    m_decimal_check = new wxCheckBox(box->GetStaticBox(), ID_DECIMAL_COMMA, _("Treat comma as a decimal point"));
    box->Add(m_decimal_check, 0, wxALL, 5);

    m_titles_grid = new wxGrid(this, ID_TITLES, wxDefaultPosition, wxSize(-1, 65));
    // One column is only a start: SetParameters and WriteTitlesGrid add or delete columns to match
    // the channel count.
    m_titles_grid->CreateGrid(2, 1);
    m_titles_grid->SetRowLabelValue(0, _("Title"));
    m_titles_grid->SetRowLabelValue(1, _("Units"));
    m_titles_grid->SetColLabelValue(0, wxT("1"));
    // Both rows and the scroll bar that many channels bring stay in sight at every size.
    const int gridHeight = m_titles_grid->GetColLabelSize() + m_titles_grid->GetRowSize(0) +
                           m_titles_grid->GetRowSize(1) + wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, this) +
                           FromDIP(4);
    m_titles_grid->SetMinSize(wxSize(FromDIP(200), std::max(gridHeight, FromDIP(65))));
    top->Add(m_titles_grid, 0, wxEXPAND | wxALL, 5);
    m_units_note = new wxStaticText(this, ID_UNITS_NOTE, wxEmptyString);
    top->Add(m_units_note, 0, wxEXPAND | wxLEFT | wxRIGHT, 10);

    auto* textRow = new wxBoxSizer(wxHORIZONTAL);
    top->Add(textRow, 1, wxEXPAND | wxALL, 5);
    m_raw_text = new wxTextCtrl(this, ID_RAW_TEXT, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                wxTE_MULTILINE | wxTE_READONLY);
    textRow->Add(m_raw_text, 1, wxEXPAND | wxALL, 5);
    m_preview_grid = new wxGrid(this, ID_PREVIEW, wxDefaultPosition, wxSize(200, 150));
    // The number of rows never changes afterwards. ParseFile asks for at most PREVIEW_ROWS lines
    // from the start row on, so its row index stays inside the grid.
    m_preview_grid->CreateGrid(PREVIEW_ROWS, 1);
    m_preview_grid->SetColMinimalAcceptableWidth(0);
    m_preview_grid->EnableEditing(false);
    textRow->Add(m_preview_grid, 1, wxEXPAND | wxALL, 5);

    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(this, wxID_OK, _("&OK")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, _("&Cancel")));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);
}

// Gives a first look at the file before any line has been split; ParseFile later replaces this
// text with the lines it read.
void CTextImportDlg::LoadRawText()
{
    wxLogNull quiet; // a file that cannot be opened is shown in the dialog
    wxFileInputStream in(m_file_path);
    if (!in.IsOk()) {
        m_raw_text->SetValue(wxString::Format(_("Unable to load file: %s"), m_file_path));
        return;
    }
    // The buffer is made at full size, filled by one read and then cut to the bytes that arrived,
    // so a short file leaves no trailing zeros. A character split by the byte limit is dropped in
    // Decode.
    std::string bytes(RAW_TEXT_BYTES, '\0');
    in.Read(bytes.data(), bytes.size());
    bytes.resize(in.LastRead());
    m_raw_text->SetValue(Decode(bytes));
}

// Copies the record into the members first and then shows them in the controls. m_title_row and
// m_units_row are not set here; they get their values from the spin controls in the next
// UpdateParameters.
void CTextImportDlg::SetParameters(const CTextImportParameters& record)
{
    m_file_path = record.m_file_name;
    m_file_speed = record.m_file_speed;
    m_num_channels = record.m_num_channels;
    m_start_row = record.m_start_row;
    m_start_column = record.m_start_column;
    m_delimiters = record.m_delimiters;
    m_titles = record.m_titles;
    m_units = record.m_unit_names;
    // A separate copy, because FillTitlesAndUnits overwrites m_titles and still needs the last
    // import's titles as a fallback.
    m_record_titles = record.m_titles;
    // Nothing counts as typed by the user yet. Together with m_filled = false this lets the next
    // UpdateParameters replace titles and units with those from the file.
    m_title_typed.assign(m_titles.size(), false);
    m_unit_typed.assign(m_units.size(), false);
    m_filled = false;
    m_num_lines = record.m_num_lines;
    m_decimal_point = record.m_decimal_point;

    // A load mode outside the three choices is moved to the nearest one, for example 5 to 2.
    m_load_mode_choice->SetSelection(std::clamp(record.m_load_mode, 0, 2));
    m_decimal_check->SetValue(m_decimal_point == ',');
    m_speed_spin->SetValue(static_cast<int>(m_file_speed));
    m_num_channels_spin->SetValue(m_num_channels);
    // From counting from 0 to counting from 1: a start row of 2, meaning two lines before the
    // data, appears as 3.
    m_start_row_spin->SetValue(m_start_row + 1);
    m_start_column_spin->SetValue(m_start_column + 1);
    // The title row is the first line; with two or more lines before the data the second holds
    // the units, as in files of a title line, a units line and the data.
    m_title_row_spin->SetValue(1);
    m_units_row_spin->SetValue(m_start_row >= 2 ? 2 : 1);
    m_space_check->SetValue(m_delimiters.Contains(wxT(" ")));
    m_tab_check->SetValue(m_delimiters.Contains(wxT("\t")));
    m_comma_check->SetValue(m_delimiters.Contains(wxT(",")));
    m_semicolon_check->SetValue(m_delimiters.Contains(wxT(";")));
    m_colon_check->SetValue(m_delimiters.Contains(wxT(":")));

    const int columns = std::max(m_num_channels, 1);
    if (m_titles_grid->GetNumberCols() < columns)
        m_titles_grid->AppendCols(columns - m_titles_grid->GetNumberCols());
    else if (m_titles_grid->GetNumberCols() > columns)
        m_titles_grid->DeleteCols(columns, m_titles_grid->GetNumberCols() - columns);
    // UpdateParameters compares the same range of cells with m_titles and m_units. The cells must
    // therefore hold exactly these strings, or the difference would be taken for user input.
    const size_t n = std::min({static_cast<size_t>(columns), m_titles.size(), m_units.size()});
    for (size_t i = 0; i < n; ++i) {
        m_titles_grid->SetColLabelValue(static_cast<int>(i), wxString::Format(wxT("%d"), static_cast<int>(i) + 1));
        m_titles_grid->SetCellValue(0, static_cast<int>(i), m_titles[i]);
        m_titles_grid->SetCellValue(1, static_cast<int>(i), m_units[i]);
    }
}

// Brings the members in line with the controls. Typed titles and units are collected before the
// header lines are read again, because FillTitlesAndUnits rewrites the grid and would otherwise
// wipe them out.
void CTextImportDlg::UpdateParameters()
{
    CBusyScope busy;
    m_file_speed = static_cast<float>(m_speed_spin->GetValue());
    m_num_channels = m_num_channels_spin->GetValue();
    m_start_row = m_start_row_spin->GetValue() - 1;
    m_start_column = m_start_column_spin->GetValue() - 1;
    m_title_row = m_title_row_spin->GetValue() - 1;
    m_units_row = m_units_row_spin->GetValue() - 1;

    // Rebuilt in a fixed order, so the same ticked boxes always give the same string and the
    // layout comparison below does not depend on the order of clicks. A delimiter in the record
    // that has no check box is lost here.
    m_delimiters.clear();
    if (m_space_check->GetValue())
        m_delimiters += wxT(" ");
    if (m_tab_check->GetValue())
        m_delimiters += wxT("\t");
    if (m_comma_check->GetValue())
        m_delimiters += wxT(",");
    if (m_semicolon_check->GetValue())
        m_delimiters += wxT(";");
    if (m_colon_check->GetValue())
        m_delimiters += wxT(":");
    m_decimal_point = m_decimal_check->GetValue() ? ',' : '.';

    // Text in an open cell editor is not in the grid yet. Saving it first makes GetCellValue
    // return what the user sees, for instance when OK is pressed during an edit.
    if (m_titles_grid->IsCellEditControlShown()) {
        m_titles_grid->SaveEditControlValue();
        m_titles_grid->HideCellEditControl();
    }
    // A cell that no longer shows what the dialog put there was typed by the user: it stays.
    const size_t n = std::min({static_cast<size_t>(m_titles_grid->GetNumberCols()), m_titles.size(), m_units.size()});
    // Keeps the flags as long as the lists they belong to; added entries start as not typed.
    m_title_typed.resize(m_titles.size(), false);
    m_unit_typed.resize(m_units.size(), false);
    for (size_t i = 0; i < n; ++i) {
        const wxString title = m_titles_grid->GetCellValue(0, static_cast<int>(i));
        const wxString unit = m_titles_grid->GetCellValue(1, static_cast<int>(i));
        // If the dialog had put "Channel 2" in the cell and it now reads "Vm", then "Vm" is stored
        // and flagged, and later fills leave it alone. A cell the user emptied counts as typed
        // too.
        if (title != m_titles[i]) {
            m_titles[i] = title;
            m_title_typed[i] = true;
        }
        if (unit != m_units[i]) {
            m_units[i] = unit;
            m_unit_typed[i] = true;
        }
    }

    // Holds everything that decides which header text belongs to which channel. Speed and decimal
    // sign are left out, so changing them does not read the file again.
    const Layout now{m_file_path, m_title_row,    m_units_row,
                     m_start_row, m_start_column, std::max(m_num_channels, 0),
                     m_delimiters};
    // An unchanged layout skips the file access, which matters because UpdateParameters runs on
    // every change, before every preview and again for the final record.
    if (!m_filled || !(now == m_filled_layout)) {
        FillTitlesAndUnits();
        m_filled_layout = now;
        m_filled = true;
    }
}

// Works out every title and unit that the user has not typed, then writes the result to the grid.
// It expects UpdateParameters to have refreshed the rows, delimiters and typed flags.
void CTextImportDlg::FillTitlesAndUnits()
{
    // The title and units rows are read where they lie above the first data row; one line is not
    // both, so a units row equal to the title row gives no units.
    const auto usable = [this](int row) { return row >= 0 && row < m_start_row; };
    // With data from row 2, title row 0 and units row 1, both lines are used. With data from row 0
    // no line lies above it, so titles and units come from the fallbacks.
    const bool title_from_file = usable(m_title_row);
    const bool units_from_file = usable(m_units_row) && m_units_row != m_title_row;
    std::vector<std::string> lines;
    // Reads just far enough to include the lower of the two rows, so rows 0 and 1 need two lines.
    // If the file cannot be opened, `lines` stays empty and the fallbacks apply.
    if (title_from_file || units_from_file)
        ReadLines(m_file_path, static_cast<size_t>(std::max(m_title_row, m_units_row)) + 1, lines);
    const texttokens::Delimiters delimiters(m_delimiters);
    // Returns the fields of one header line, or none when the row is not used or the file ends
    // before it.
    const auto tokens_of = [&](bool from_file, int row) {
        std::vector<std::string> out;
        if (!from_file || static_cast<size_t>(row) >= lines.size())
            return out;
        std::vector<std::string> tokens;
        texttokens::SplitFields(lines[static_cast<size_t>(row)], delimiters, tokens);
        // Leaves out the fields before the start column, so index 0 is the first channel, just as
        // in the data. With start column 1, "Time", "Im", "Vm" gives "Im" and "Vm".
        for (size_t t = static_cast<size_t>(std::max(m_start_column, 0)); t < tokens.size(); ++t)
            out.push_back(std::move(tokens[t]));
        return out;
    };
    const std::vector<std::string> title_tokens = tokens_of(title_from_file, m_title_row);
    const std::vector<std::string> unit_tokens = tokens_of(units_from_file, m_units_row);

    // Each title is what the user typed, else the header line's, else the last import's, else a
    // numbered name. Each unit is what the user typed, else the header line's, else the unit of
    // the channel the column becomes: a file that names no units is not read in the last
    // import's, and the dialog says so.
    const size_t count = static_cast<size_t>(std::max(m_num_channels, 0));
    // Lowering the channel count drops the titles, units and typed flags at the end. When the
    // count is raised again, those channels are filled afresh, not with what was typed earlier.
    m_titles.resize(count);
    m_units.resize(count);
    m_title_typed.resize(count, false);
    m_unit_typed.resize(count, false);
    size_t unnamed = 0;
    for (size_t i = 0; i < count; ++i) {
        // An empty field in the header line still counts as the file's title and is shown empty;
        // the fallbacks apply only to channels beyond the last field.
        if (!m_title_typed[i]) {
            if (i < title_tokens.size())
                m_titles[i] = HeaderText(title_tokens[i]);
            else if (i < m_record_titles.size())
                m_titles[i] = m_record_titles[i];
            else
                m_titles[i] = wxString::Format(_("Channel %d"), static_cast<int>(i) + 1);
        }
        if (!m_unit_typed[i]) {
            if (i < unit_tokens.size()) {
                m_units[i] = HeaderText(unit_tokens[i]);
            } else {
                // The default unit goes by channel index, with "Volts" where the list is shorter.
                // Three channels with two unit fields leave channel 3 to take m_default_units[2]
                // and raise `unnamed` to 1.
                m_units[i] = i < m_default_units.size() ? m_default_units[i] : wxString(_("Volts"));
                ++unnamed;
            }
        }
    }
    wxString note;
    // Separates a file without any unit fields from one that has too few. Channels with a typed
    // unit are not counted, so the note is empty once every remaining channel has its unit.
    if (unnamed > 0 && unit_tokens.empty())
        note = _("The file names no units: each channel takes its own unit.");
    else if (unnamed > 0)
        note = _("The file names no units for some columns: those channels take their own unit.");
    if (m_units_note && m_units_note->GetLabel() != note) {
        m_units_note->SetLabel(note);
        Layout();
    }
    WriteTitlesGrid();
}

// Makes the grid show exactly m_titles and m_units, one column per channel. UpdateParameters
// depends on this match to recognise what the user typed, so code that changes those lists should
// end here.
void CTextImportDlg::WriteTitlesGrid()
{
    const int count = static_cast<int>(m_titles.size());
    const int columns = m_titles_grid->GetNumberCols();
    if (columns < count)
        m_titles_grid->AppendCols(count - columns);
    else if (columns > count)
        m_titles_grid->DeleteCols(count, columns - count);
    for (int i = 0; i < count; ++i) {
        m_titles_grid->SetColLabelValue(i, wxString::Format(wxT("%d"), i + 1));
        m_titles_grid->SetCellValue(0, i, m_titles[static_cast<size_t>(i)]);
        m_titles_grid->SetCellValue(1, i, i < static_cast<int>(m_units.size()) ? m_units[static_cast<size_t>(i)]
                                                                              : wxString());
    }
}

// Rebuilds the preview from the current controls. UpdateParameters comes first because the column
// count, titles, delimiters and start position are all taken from the members it sets.
void CTextImportDlg::ParseFile()
{
    UpdateParameters();
    CBusyScope busy;
    const int channels = std::max(m_num_channels, 0);
    const int columns = m_preview_grid->GetNumberCols();
    if (columns < channels)
        m_preview_grid->AppendCols(channels - columns);
    else if (columns > channels)
        m_preview_grid->DeleteCols(channels, columns - channels);
    for (int i = 0; i < channels && i < static_cast<int>(m_titles.size()); ++i)
        m_preview_grid->SetColLabelValue(i, m_titles[static_cast<size_t>(i)]);
    m_preview_grid->SetRowLabelSize(50);
    // Old cells have to go: a file with fewer lines or shorter rows writes fewer cells, and values
    // from the previous layout would remain visible.
    m_preview_grid->ClearGrid();

    m_raw_text->Clear();
    // Counts the lines read for this preview, which are at most the start row plus PREVIEW_ROWS
    // and not the length of the whole file. It stays 0 when the file cannot be opened.
    m_num_lines = 0;
    std::vector<std::string> lines;
    const size_t start = static_cast<size_t>(std::max(m_start_row, 0));
    // The lines above the data are read as well, since the raw text shows them and row numbers
    // count from the top of the file.
    if (!ReadLines(m_file_path, start + PREVIEW_ROWS, lines))
        return;
    const texttokens::Delimiters delimiters(m_delimiters);
    const size_t skip = static_cast<size_t>(std::max(m_start_column, 0));
    std::vector<std::string> tokens;
    wxString raw;
    int row = 0;
    for (size_t index = 0; index < lines.size(); ++index) {
        raw += Decode(lines[index]) + wxT("\n");
        ++m_num_lines;
        if (index < start)
            continue;
        texttokens::SplitFields(lines[index], delimiters, tokens);
        // `t` runs over the fields from the start column, `c` over the grid columns. Fields beyond
        // the channel count are ignored, and a short line leaves its remaining cells empty. The
        // text is shown as it stands in the file, without conversion to numbers.
        for (size_t t = skip, c = 0; t < tokens.size() && c < static_cast<size_t>(channels); ++t, ++c)
            m_preview_grid->SetCellValue(row, static_cast<int>(c), Decode(tokens[t]));
        ++row;
    }
    m_raw_text->SetValue(raw);
}

// Takes the new title row at once, so the titles grid follows immediately; the slower rebuild of
// the preview waits for idle time.
void CTextImportDlg::OnTitleRowChanged(wxSpinEvent&)
{
    UpdateParameters();
    m_preview_pending = true;
}

void CTextImportDlg::OnUnitRowChanged(wxSpinEvent&)
{
    UpdateParameters();
    m_preview_pending = true;
}

// Runs for any of the five delimiter boxes. Header fields are split by the new set right away, and
// the data rows follow with the next preview.
void CTextImportDlg::OnDelimitersChanged(wxCommandEvent&)
{
    UpdateParameters();
    m_preview_pending = true;
}

// Also serves the start row and start column. Moving the start row can change which header lines
// are usable, since both must lie above the data.
void CTextImportDlg::OnNumChChanged(wxSpinEvent&)
{
    UpdateParameters();
    m_preview_pending = true;
}

// Several changes in quick succession, such as a held spin arrow, set the same flag and so cost
// one parse. Skip lets other idle handling go on.
void CTextImportDlg::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (!m_preview_pending)
        return;
    // Cleared before the parse, so a request made while ParseFile runs is kept for the next idle
    // event.
    m_preview_pending = false;
    ParseFile();
}

void CTextImportDlg::OnPreview(wxCommandEvent&)
{
    UpdateParameters();
}

// wxDialog calls this when OK is pressed, and a false result keeps the dialog open. Cancel does
// not pass through here, so the user can always leave without choosing a delimiter.
bool CTextImportDlg::Validate()
{
    if (!wxDialog::Validate())
        return false;
    const wxCheckBox* boxes[] = {m_tab_check, m_space_check, m_semicolon_check, m_comma_check, m_colon_check};
    if (std::any_of(std::begin(boxes), std::end(boxes), [](const wxCheckBox* box) { return box && box->GetValue(); }))
        return true;
    wxMessageBox(_("Please tick the delimiter that separates the columns of the file (Tab, Space, Semicolon, comma "
                   "or colon): without one, no values can be imported."),
                 MessageCaptionText(EMessageKind::Warning), wxOK | wxICON_WARNING, this);
    return false;
}

CTextImportParameters CTextImportDlg::GetParameters()
{
    // Reads the controls once more, which picks up a cell still being edited and the settings that
    // have no change handler.
    UpdateParameters();
    // Starts from a fresh record and not from m_record, so a field not assigned below has its
    // default value.
    CTextImportParameters record;
    record.m_file_name = m_file_path;
    record.m_file_speed = m_file_speed;
    record.m_num_channels = m_num_channels;
    record.m_start_row = m_start_row;
    record.m_start_column = m_start_column;
    record.m_delimiters = m_delimiters;
    record.m_titles = m_titles;
    record.m_unit_names = m_units;
    // The count from the last preview, or the incoming record's value if no preview has run yet.
    record.m_num_lines = m_num_lines;
    // Taken straight from the control, since UpdateParameters does not store the load mode in a
    // member.
    record.m_load_mode = m_load_mode_choice->GetSelection();
    record.m_decimal_point = m_decimal_point;
    record.m_speed = static_cast<float>(SpeedAtLeast(m_file_speed));
    return record;
}
