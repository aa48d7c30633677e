/*
 * Builds a page of display preferences and carries values between its controls and a settings
 * record. The controls hold the edited state: a colour lives as the background of its swatch until
 * it is saved. Loading turns the record into a PageValues and spreads it over the controls by
 * array index, and saving reads the controls back by the same indexes, so the tables below tie
 * both directions together. Create must have succeeded before either direction runs, and a load
 * should come before a save, because saving an unfilled page would store the controls' starting
 * values.
 */
#include "prefs/ui/CDsplPrefPanel.h"

#include <wx/choice.h>
#include <wx/colordlg.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "common/ui/CFloatSpin.h"
#include "common/ui/LeastSize.h"
#include "graphs/ui/wxClickText.h"
#include "model/CDisplaySettings.h"

using namespace displayprefs;

// Creation by class name goes through the default constructor, which makes no window; Create has
// to follow before the page can be used.
wxIMPLEMENT_DYNAMIC_CLASS(CDsplPrefPanel, wxPanel);

namespace {

// Swatch ids and labels in the order of PageValues::colours.
struct SwatchSpec
{
    int id;
    // Plain UTF-8 source text, translated only when the label control is built, since a constexpr
    // table cannot ask the message catalogue.
    const char* label;
};
// The position in the table is what counts, not the id: entry 5 is the background with id 15972,
// while entry 7 is the block separator with id 15970, so an index cannot be computed from an id.
// The declared length rejects surplus entries but not missing ones, which would become id 0 with a
// null label.
constexpr SwatchSpec SWATCHES[COLOUR_COUNT] = {
    {CDsplPrefPanel::ID_RAW_BAR, "Raw Data Channel Bar Color"},
    {CDsplPrefPanel::ID_COMP_BAR, "Computed Channel Bar Color"},
    {CDsplPrefPanel::ID_DAC_BAR, "Stimulator Output Channel Bar Color"},
    {CDsplPrefPanel::ID_DIN_BAR, "Digital Input Channel Bar Color"},
    {CDsplPrefPanel::ID_GRID_COLOUR, "Grid Color"},
    {CDsplPrefPanel::ID_BACKGROUND_COLOUR, "Graph Background Color"},
    {CDsplPrefPanel::ID_CURSOR_COLOUR, "Cursors Color"},
    {CDsplPrefPanel::ID_BLOCK_SEPARATOR_COLOUR, "Block Separator Color"},
    {CDsplPrefPanel::ID_MARK_COLOUR, "Mark Line Color"},
};
// Spin ids and labels in the order of PageValues::spins.
constexpr SwatchSpec SPINS[SPIN_COUNT] = {
    {CDsplPrefPanel::ID_MINOR_DIVISIONS, "Number of Minor Divisions"},
    {CDsplPrefPanel::ID_MINOR_TIME_DIVISIONS, "Number of Minor TimeDivisions"},
    {CDsplPrefPanel::ID_MARK_WIDTH, "Mark Line Width"},
    {CDsplPrefPanel::ID_BLOCK_SEPARATOR_WIDTH, "Block Separator Width"},
    {CDsplPrefPanel::ID_CURSOR_WIDTH, "Cursors Width"},
    {CDsplPrefPanel::ID_CLICK_WIDTH, "Cursors Mouse Click Width"},
    {CDsplPrefPanel::ID_PRECISION, "Data display precision"},
    {CDsplPrefPanel::ID_LINE_WIDTH, "Graph Line Width"},
};

// Rows of the "Display" box, top to bottom: swatch (index), spin (index) or the analysis choice.
enum class RowKind { Swatch, Spin, Analysis };
struct DisplayRow
{
    RowKind kind;
    // Position in SWATCHES or SPINS according to `kind`, not the row on screen; for the analysis
    // row it is not read.
    int index;
};
// {Spin, 7}, for example, takes the label SPINS[7], "Graph Line Width", and the control
// m_spins[7]. Spin 6 is absent on purpose of layout: it is placed in the "Data" box instead. Each
// control may be placed just once, because a window belongs to one sizer position.
constexpr DisplayRow DISPLAY_ROWS[] = {
    {RowKind::Swatch, 0}, {RowKind::Swatch, 1}, {RowKind::Swatch, 2}, {RowKind::Swatch, 3}, {RowKind::Spin, 0},
    {RowKind::Spin, 1},   {RowKind::Swatch, 4}, {RowKind::Swatch, 5}, {RowKind::Spin, 7},   {RowKind::Swatch, 6},
    {RowKind::Spin, 4},   {RowKind::Spin, 5},   {RowKind::Swatch, 7}, {RowKind::Spin, 3},   {RowKind::Swatch, 8},
    {RowKind::Spin, 2},   {RowKind::Analysis, 0},
};

// Keeps the order and number of the texts, so a selected index means the same choice in every
// language.
wxArrayString Translated(const wxArrayString& texts)
{
    wxArrayString out;
    for (const wxString& text : texts)
        out.Add(wxGetTranslation(text));
    return out;
}

} // namespace

CDsplPrefPanel::CDsplPrefPanel() = default;

CDsplPrefPanel::CDsplPrefPanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, pos, size, style);
}

bool CDsplPrefPanel::Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style)
{
    // Clearing comes before the window is created, so a failed creation leaves null pointers and
    // not stale ones.
    m_swatches.fill(nullptr);
    m_spins.fill(nullptr);
    m_max_display_points = nullptr;
    m_max_online_points = nullptr;
    m_functions = nullptr;
    m_separator = nullptr;
    m_analysis_button = nullptr;
    if (!wxPanel::Create(parent, id, pos, size, style, wxT("panel")))
        return false;
    CreateControls();
    // The sizer exists only after CreateControls has run. Its minimum size becomes both the
    // panel's size and its lower limit.
    if (GetSizer()) {
        GetSizer()->Fit(this);
        GetSizer()->SetSizeHints(this);
    }
    Centre();
    return true;
}

// Creates the controls in table order first and places them afterwards, so the order on screen can
// differ from the order of the values. Ranges and choices are set here, while the record's values
// arrive with SetDisplaySettings.
void CDsplPrefPanel::CreateControls()
{
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    SetSizer(columns);

    auto* display_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Display"));
    columns->Add(display_box, 0, wxALL, 5);
    auto* display_grid = new wxFlexGridSizer(2, 0, 0);
    display_box->Add(display_grid, 0, wxALL, 0);
    for (int i = 0; i < COLOUR_COUNT; ++i) {
        // Every swatch opens the colour chooser, the two channel-bar swatches of outputs and
        // digital inputs too.
        m_swatches[static_cast<size_t>(i)] = new wxClickText(this, SWATCHES[i].id, wxEmptyString, wxDefaultPosition,
                                                             wxSize(45, 17), wxBORDER_RAISED);
        Bind(wxEVT_BUTTON, &CDsplPrefPanel::OnSwatchClick, this, SWATCHES[i].id);
    }
    for (int i = 0; i < SPIN_COUNT; ++i) {
        // The range shares the spin's index, and its minimum serves as the starting value until a
        // record is loaded.
        const SpinRange range = SpinRanges()[static_cast<size_t>(i)];
        m_spins[static_cast<size_t>(i)] = new wxSpinCtrl(this, SPINS[i].id, wxEmptyString, wxDefaultPosition,
                                                         wxDefaultSize, wxSP_ARROW_KEYS, range.min, range.max,
                                                         range.min);
        SetSizeAtLeastBest(m_spins[static_cast<size_t>(i)], wxSize(75, -1));
    }
    m_analysis_button = new wxChoice(this, ID_ANALYSIS_BUTTON, wxDefaultPosition, wxDefaultSize,
                                     Translated(AnalysisButtonNames()));
    // Label and control are picked with the same kind and index, which keeps them paired in the
    // two-column grid: each pass adds one cell to the left column and one to the right.
    for (const DisplayRow& row : DISPLAY_ROWS) {
        const bool analysis = row.kind == RowKind::Analysis;
        const int border = analysis ? 5 : 2;
        const char* label = analysis ? "Advanced Analysis Button"
                            : row.kind == RowKind::Swatch ? SWATCHES[row.index].label
                                                          : SPINS[row.index].label;
        display_grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation(wxString::FromUTF8(label))), 0,
                          wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, border);
        wxWindow* control = analysis ? static_cast<wxWindow*>(m_analysis_button)
                            : row.kind == RowKind::Swatch ? static_cast<wxWindow*>(m_swatches[static_cast<size_t>(row.index)])
                                                          : static_cast<wxWindow*>(m_spins[static_cast<size_t>(row.index)]);
        display_grid->Add(control, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, border);
    }

    auto* right = new wxBoxSizer(wxVERTICAL);
    columns->Add(right, 0, wxALL, 5);
    auto* functions_box = new wxStaticBoxSizer(wxVERTICAL, this, _("MainWindow Functions"));
    right->Add(functions_box, 0, wxEXPAND, 0);
    functions_box->Add(new wxStaticText(this, wxID_STATIC, _("Functions in the Channel Menu")), 0,
                       wxALIGN_CENTER_HORIZONTAL | wxALL, 2);
    // Starts empty and gets its rows on loading. Extended selection lets several functions be
    // chosen at once.
    m_functions = new wxListBox(this, ID_FUNCTIONS, wxDefaultPosition, wxDefaultSize, 0, nullptr, wxLB_EXTENDED);
    functions_box->Add(m_functions, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 2);

    auto* data_box = new wxStaticBoxSizer(wxVERTICAL, this, _("Data"));
    right->Add(data_box, 0, wxEXPAND, 0);
    auto* data_grid = new wxFlexGridSizer(2, 0, 0);
    data_box->Add(data_grid, 0, wxALL, 0);
    m_separator = new wxComboBox(this, ID_SEPARATOR, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                 Translated(SeparatorNames()), wxCB_READONLY);
    // Both point fields share the lower limit and the step but have different upper limits. The
    // starting value is passed as text and as a number, so the two should be changed together.
    m_max_display_points = new CFloatSpin(this, ID_MAX_DISPLAY_POINTS, wxT("100000"), wxDefaultPosition,
                                          wxSize(100, -1), wxSP_ARROW_KEYS, static_cast<int>(MIN_DISPLAY_POINTS),
                                          static_cast<int>(MAX_DISPLAY_POINTS), 100000, -1);
    m_max_display_points->SetIncrement(POINTS_STEP);
    m_max_online_points = new CFloatSpin(this, ID_MAX_ONLINE_POINTS, wxT("100000"), wxDefaultPosition,
                                         wxSize(100, -1), wxSP_ARROW_KEYS, static_cast<int>(MIN_DISPLAY_POINTS),
                                         static_cast<int>(MAX_ONLINE_POINTS), 100000, -1);
    m_max_online_points->SetIncrement(POINTS_STEP);
    // Index 6 is the precision entry of SPINS, already created in the loop above. Reordering SPINS
    // means changing this index and the spin rows of DISPLAY_ROWS too.
    const std::pair<const char*, wxWindow*> data_rows[] = {
        {"Data display precision", m_spins[6]},
        {"Data Separator", m_separator},
        {"Maximum display points", m_max_display_points},
        {"Maximum Online points", m_max_online_points},
    };
    for (const auto& [label, control] : data_rows) {
        data_grid->Add(new wxStaticText(this, wxID_STATIC, wxGetTranslation(wxString::FromUTF8(label))), 0,
                       wxALIGN_RIGHT | wxALIGN_CENTER_VERTICAL | wxALL, 2);
        data_grid->Add(control, 0, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL | wxALL, 2);
    }
}

// A null record leaves the page untouched and returns 0 just as a successful load does, so the
// result does not tell them apart.
int CDsplPrefPanel::SetDisplaySettings(const CDisplaySettings* settings)
{
    if (!settings)
        return 0;
    const PageValues values = ValuesFromSettings(*settings);
    for (int i = 0; i < COLOUR_COUNT; ++i) {
        m_swatches[static_cast<size_t>(i)]->SetBackgroundColour(values.colours[static_cast<size_t>(i)]);
        // Setting a background colour does not repaint the control by itself.
        m_swatches[static_cast<size_t>(i)]->Refresh();
    }
    for (int i = 0; i < SPIN_COUNT; ++i)
        m_spins[static_cast<size_t>(i)]->SetValue(values.spins[static_cast<size_t>(i)]);
    // An index outside the list leaves the combo box as it was. If nothing is selected there,
    // saving keeps the record's own number.
    if (values.separator >= 0 && values.separator < static_cast<int>(m_separator->GetCount()))
        m_separator->SetSelection(values.separator);
    m_max_display_points->SetValue(values.max_display_points);
    m_max_online_points->SetValue(values.max_online_points);
    // Unlike the separator, an index outside the list falls back to the first choice, so a later
    // save stores 0 in its place.
    if (values.analysis_button >= 0 && values.analysis_button < static_cast<int>(m_analysis_button->GetCount()))
        m_analysis_button->SetSelection(values.analysis_button);
    else
        m_analysis_button->SetSelection(0);
    // The list is rebuilt on each load, which also drops the selection of the previous record.
    // Rows are appended in index order, so list position and index in `values.functions` agree.
    m_functions->Clear();
    const wxArrayString rows = FunctionRowNames();
    for (int row = 0; row < FUNCTION_ROWS; ++row) {
        m_functions->Append(wxGetTranslation(rows[static_cast<size_t>(row)]));
        // In a multiple-selection list this adds the row to the selection and leaves the earlier
        // ones selected.
        if (values.functions[static_cast<size_t>(row)])
            m_functions->SetSelection(row);
    }
    Layout();
    Refresh();
    return 0;
}

int CDsplPrefPanel::GetNewDisplaySettings(CDisplaySettings* settings)
{
    if (!settings)
        return 0;
    // Starting from the record's present values means that a choice without a selection writes
    // back what was already there.
    PageValues values = ValuesFromSettings(*settings);
    for (int i = 0; i < COLOUR_COUNT; ++i)
        values.colours[static_cast<size_t>(i)] = m_swatches[static_cast<size_t>(i)]->GetBackgroundColour();
    for (int i = 0; i < SPIN_COUNT; ++i)
        values.spins[static_cast<size_t>(i)] = m_spins[static_cast<size_t>(i)]->GetValue();
    values.max_display_points = m_max_display_points->GetValue();
    values.max_online_points = m_max_online_points->GetValue();
    if (m_analysis_button->GetSelection() != wxNOT_FOUND)
        values.analysis_button = m_analysis_button->GetSelection();
    if (m_separator->GetSelection() != wxNOT_FOUND)
        values.separator = m_separator->GetSelection();
    // The count check keeps IsSelected away from rows that do not exist; such a row is stored as
    // false. With a list that was never filled, every function would therefore be switched off.
    for (int row = 0; row < FUNCTION_ROWS; ++row)
        values.functions[static_cast<size_t>(row)] =
            row < static_cast<int>(m_functions->GetCount()) && m_functions->IsSelected(row);
    StoreValues(values, *settings);
    return 0;
}

// Opens the chooser modally with `colour` preselected. Cancelling hands the same colour back, so
// the caller can apply the result without checking which button was pressed.
wxColour CDsplPrefPanel::ChangeColor(wxColour colour)
{
    wxColourData data;
    data.SetColour(colour);
    wxColourDialog dialog(this, &data);
    dialog.SetTitle(wxT("Choose the color"));
    if (dialog.ShowModal() == wxID_OK)
        return dialog.GetColourData().GetColour();
    return colour;
}

void CDsplPrefPanel::OnSwatchClick(wxCommandEvent& event)
{
    // The sender is used when the event carries a window; otherwise the swatch is looked up by the
    // event's id, and the click is dropped if that finds nothing.
    auto* swatch = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!swatch)
        swatch = FindWindow(event.GetId());
    if (!swatch)
        return;
    // Only the swatch changes here. The record gets the colour when GetNewDisplaySettings reads
    // the background.
    swatch->SetBackgroundColour(ChangeColor(swatch->GetBackgroundColour()));
    swatch->Refresh();
}
