/*
 * Measures one channel between two graph cursors and keeps the results as sheet rows that can be
 * handed out as text. Create builds the controls, then the sheet's columns, then runs the first
 * measurement, and that order matters because each step uses what the one before made. Later
 * cursor moves only set a flag, and the idle handler turns it into one CalculateData call.
 * CalculateData fills a CAdvCalcCore with the cursors, the samples and the settings and writes its
 * texts into the last row. A press on a row label appends a new last row, which freezes the one
 * above.
 */
#include "analysis/ui/CAdvCalcDlg.h"

#include <cmath>

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/statbmp.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/translation.h>
#include <wx/app.h>
#include <wx/utils.h>

#include "common/Events.h"
#include "common/ui/LeastSize.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "model/CDisplayChannel.h"
#include "model/CDisplaySettings.h"

wxIMPLEMENT_DYNAMIC_CLASS(CAdvCalcDlg, wxDialog);

namespace {

// Indexed by m_mode, so the order must follow the mode numbers of CAdvCalcCore. The strings stay
// untranslated here and are looked up with wxGetTranslation when the title is set, as the array is
// filled before a language can be chosen.
const char* const kAdvCalcTitles[] = {"Spirometry Calculations", "ECG Calculations", "Blood Pressure Calculations",
                                      "Peak Analysis"};

// A typical trace of `mode` (0 to 1 across, 0 to 1 up).
double TypicalTrace(int mode, double x)
{
    // Each case gives a height for x in 0 to 1 and stays inside 0 to 1 itself, as CursorPicture
    // scales it straight to pixels.
    switch (mode) {
    case CAdvCalcCore::SPIROMETRY:
        // Three whole sine periods (0.45 / 0.15) swing around 0.45. The pieces after it meet end
        // to end: the rise reaches 0.9 at x = 0.6, the fall starts there and reaches 0.1 at x =
        // 0.8, and the last line climbs from 0.1 to 0.45.
        if (x < 0.45)
            return 0.45 + 0.1 * std::sin(2.0 * M_PI * x / 0.15);
        if (x < 0.6)
            return 0.35 + 0.55 * std::sin(M_PI * (x - 0.45) / 0.3);
        if (x < 0.8)
            return 0.9 - 0.8 * std::sin(M_PI * (x - 0.6) / 0.4);
        return 0.1 + 0.35 * (x - 0.8) / 0.2;
    case CAdvCalcCore::ECG: {
        // g is a bell of height 1 centred at c with width w, so each factor is the height of one
        // wave over the 0.3 baseline. At x = 0.45 the tall wave gives 0.3 + 0.6 = 0.9, with its
        // neighbours almost at zero there.
        const auto g = [x](double c, double w) { return std::exp(-std::pow((x - c) / w, 2)); };
        return 0.3 + 0.1 * g(0.2, 0.04) - 0.08 * g(0.42, 0.01) + 0.6 * g(0.45, 0.012) - 0.12 * g(0.48, 0.01) +
               0.18 * g(0.7, 0.06);
    }
    case CAdvCalcCore::BLOOD_PRESSURE: {
        // Folds x into two equal cycles, t running from 0 to 1 in each. Both branches give 0.9 at
        // t = 0.2, so the upstroke joins the decay without a step; at the end of the cycle the
        // decay is down to about 0.13.
        const double t = std::fmod(x, 0.5) / 0.5;
        return t < 0.2 ? 0.1 + 0.8 * std::pow(std::sin(M_PI * t / 0.4), 2)
                       : 0.1 + 0.8 * std::exp(-(t - 0.2) * 4.0);
    }
    default: return 0.1 + 0.8 * std::exp(-std::pow((x - 0.4) / 0.1, 2));
    }
}

// Where the cursors go on the typical trace of `mode`: a trace with the two cursors drawn.
wxBitmap CursorPicture(int mode)
{
    // Both tables are indexed by the mode; the cursor places are fractions of the picture's width,
    // so 0.1 and 0.9 on a width of 600 fall at pixels 60 and 540.
    static const wxSize sizes[] = {{600, 160}, {568, 152}, {600, 160}, {400, 185}};
    static const double cursors[][2] = {{0.1, 0.9}, {0.15, 0.85}, {0.3, 0.62}, {0.1, 0.9}};
    const wxSize size = sizes[mode];
    wxBitmap picture(size);
    wxMemoryDC dc(picture);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const int w = size.GetWidth();
    // Leaves 10 pixels above the trace and 10 below it. With a height of 160, h is 140: a trace
    // value of 1 is drawn at y = 10 and a value of 0 at y = 150, as y grows downwards.
    const int h = size.GetHeight() - 20;
    dc.SetPen(wxPen(*wxBLUE, 2));
    wxPoint previous;
    for (int px = 0; px < w; ++px) {
        const wxPoint here(px, 10 + static_cast<int>((1.0 - TypicalTrace(mode, static_cast<double>(px) / w)) * h));
        if (px > 0)
            dc.DrawLine(previous, here);
        previous = here;
    }
    dc.SetPen(wxPen(*wxRED, 1, wxPENSTYLE_SHORT_DASH));
    dc.SetTextForeground(*wxRED);
    for (int c = 0; c < 2; ++c) {
        const int x = static_cast<int>(cursors[mode][c] * w);
        dc.DrawLine(x, 0, x, size.GetHeight());
        dc.DrawText(wxString::Format(_("Cursor %d"), c + 1), x + 3, size.GetHeight() - 18);
    }
    // The bitmap has to leave the memory DC before it is handed on, since a bitmap still selected
    // into a DC may not be used elsewhere.
    dc.SelectObject(wxNullBitmap);
    return picture;
}

} // namespace

// The members are set before Create runs, because Create builds the controls from them. A mode
// outside the known range becomes 0, which keeps the mode-indexed tables within bounds. The
// caption argument is not used, and the title passed on is replaced by the mode's own in
// CreateControls.
CAdvCalcDlg::CAdvCalcDlg(wxWindow* parent, CDisplayChannel* channel, int mode, unsigned long export_mask,
                         wxWindowID id, const wxString&, const wxPoint& pos, const wxSize& size, long style)
    : m_display_channel(channel),
      m_mode(mode >= 0 && mode < CAdvCalcCore::MODE_COUNT ? mode : 0),
      m_export_indices(export_mask)
{
    Create(parent, id, _("Spirometry Calculations"), pos, size, style);
}

bool CAdvCalcDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                         const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    wxDialog::Create(parent, id, caption, pos, size, style);
    CreateControls();
    CreateDataTable();
    Layout();
    CalculateData();
    // SetSizeHints fits the window to its sizer and makes that the smallest size, so it comes
    // after the table has its columns and its first texts.
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
    Centre(wxBOTH);
    return true;
}

wxBitmap CAdvCalcDlg::GetBitmapResource(const wxString& name)
{
    return name == wxT("rc/spiro_cal.xpm") ? CursorPicture(CAdvCalcCore::SPIROMETRY) : wxNullBitmap;
}

void CAdvCalcDlg::CreateControls()
{
    SetTitle(wxGetTranslation(kAdvCalcTitles[m_mode]));
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);

    if (m_mode != CAdvCalcCore::PEAK)
        top->Add(new wxStaticBitmap(this, wxID_STATIC, CursorPicture(m_mode)), 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    // The peak settings exist in this mode alone. In the other modes the five pointers stay null,
    // and CalculateData tests m_peak_type to stand for all of them, so they have to be created
    // together.
    if (m_mode == CAdvCalcCore::PEAK) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, _("Peak Analysis Setup"));
        auto* type_row = new wxBoxSizer(wxHORIZONTAL);
        type_row->Add(new wxStaticText(box->GetStaticBox(), wxID_STATIC, _("Peak Type")), 0,
                      wxALIGN_CENTER_VERTICAL | wxALL, 5);
        wxArrayString types;
        types.Add(_("Positive"));
        types.Add(_("Negative"));
        m_peak_type = new wxComboBox(box->GetStaticBox(), ID_PEAK_TYPE, types[0], wxDefaultPosition, wxDefaultSize,
                                     types, wxCB_DROPDOWN);
        m_peak_type->SetSelection(0);
        type_row->Add(m_peak_type, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        box->Add(type_row);
        auto* zero_row = new wxBoxSizer(wxHORIZONTAL);
        zero_row->Add(new wxStaticText(box->GetStaticBox(), wxID_STATIC, _("Use first")), 0,
                      wxALIGN_CENTER_VERTICAL | wxALL, 5);
        m_zero_time = new wxSpinCtrlDouble(box->GetStaticBox(), ID_ZERO_TIME, wxT("0"), wxDefaultPosition,
                                           wxDefaultSize, wxSP_ARROW_KEYS, 0.0, 100.0, 0.0, 1.0);
        zero_row->Add(m_zero_time, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        zero_row->Add(new wxStaticText(box->GetStaticBox(), wxID_STATIC, _("seconds as zero")), 0,
                      wxALIGN_CENTER_VERTICAL | wxALL, 5);
        box->Add(zero_row);
        auto* levels = new wxFlexGridSizer(3, 0, 0);
        // Adds one row of three cells (label, spin control, unit text) to the three-column grid
        // and returns the spin control, so that the caller can keep it for reading the level
        // later.
        auto add_level = [&](const wxString& label, int id, int initial) {
            levels->Add(new wxStaticText(box->GetStaticBox(), wxID_STATIC, label), 0,
                        wxALIGN_CENTER_VERTICAL | wxALL, 5);
            auto* spin = NewIntSpin(box->GetStaticBox(), id, 0, 100, initial, 50);
            levels->Add(spin, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
            levels->Add(new wxStaticText(box->GetStaticBox(), wxID_STATIC, _("Percentage of max amplitude")), 0,
                        wxALIGN_CENTER_VERTICAL | wxALL, 5);
            return spin;
        };
        m_width_level = add_level(_("Measure Pulse width at"), ID_WIDTH_LEVEL, 50);
        m_upper_level = add_level(_("Upper Threshold"), ID_UPPER_LEVEL, 75);
        m_lower_level = add_level(_("Lower Threshold"), ID_LOWER_LEVEL, 25);
        box->Add(levels);
        row->Add(box, 0, wxALL, 5);
        row->Add(new wxStaticBitmap(this, wxID_STATIC, CursorPicture(m_mode)), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        top->Add(row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 0);
    }

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    top->Add(middle, 1, wxGROW | wxALL, 5);
    auto* left = new wxBoxSizer(wxVERTICAL);
    middle->Add(left, 0, wxGROW | wxALL, 5);
    left->Add(new wxStaticText(this, wxID_STATIC, _("Parameters")), 0, wxALL, 2);
    left->Add(new wxStaticText(this, wxID_STATIC, _("to Export")), 0, wxALL, 2);
    const int list_width = m_mode <= 1 ? 80 : 120;
    // The extended style lets several parameters be selected at once; the selection of this list
    // is the export choice that GetValues reads.
    m_export_list = new wxListBox(this, ID_EXPORT_LIST, wxDefaultPosition, wxSize(list_width, -1), wxArrayString(),
                                  wxLB_EXTENDED);
    left->Add(m_export_list, 1, wxGROW | wxALL, 2);

    auto* right = new wxBoxSizer(wxVERTICAL);
    middle->Add(right, 1, wxGROW | wxALL, 5);
    right->Add(new wxStaticText(this, wxID_STATIC, _("Place the two cursors as shown in the above diagram")), 0,
               wxALL, 2);
    const int widths[] = {520, 520, 480, 600};
    const int width = widths[m_mode];
    m_graph = new CGenGraph(this, ID_GRAPH, wxDefaultPosition, wxSize(width, 100), wxSIMPLE_BORDER,
                            wxT("Advanced Calc Graph"), 1);
    m_graph->SetMinSize(wxSize(width, 100));
    right->Add(m_graph, 1, wxGROW | wxALL, 2);
    m_sheet = new CSheet(this, ID_SHEET, wxDefaultPosition, wxSize(width, 100));
    m_sheet->SetMinSize(wxSize(width, 100));
    right->Add(m_sheet, 0, wxGROW | wxALL, 2);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_CANCEL, _("&Cancel")), 0, wxALL, 5);
    auto* ok = new wxButton(this, wxID_OK, _("Add To Journal"));
    ok->SetDefault();
    buttons->Add(ok, 0, wxALL, 5);
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 5);

    m_graph->SetNumCursors(2, true, 1);
    m_graph->SetDsplChannel(m_display_channel, nullptr);

    // The handlers are bound after the cursors and the channel are set; the first measurement does
    // not depend on them, as Create makes it directly.
    m_graph->Bind(wxEVT_TVX_CHART_CURSORS_MOVE, &CAdvCalcDlg::OnCursorsChange, this);
    Bind(wxEVT_IDLE, &CAdvCalcDlg::OnIdle, this);
    m_sheet->Bind(wxEVT_SHEET_LABEL_LEFT_DOWN, &CAdvCalcDlg::OnLeftDownCalcSheet, this);
}

void CAdvCalcDlg::CreateDataTable()
{
    m_num_params = CAdvCalcCore::ColumnCount(m_mode);
    const char* const* labels = CAdvCalcCore::Labels(m_mode);
    m_values.assign(static_cast<size_t>(m_num_params), 0.0);
    m_sheet->CreateGrid(1, m_num_params);
    m_sheet->SetRowLabelSize(40);
    m_export_list->Clear();
    for (int c = 0; c < m_num_params; ++c) {
        const wxString label = wxGetTranslation(labels[c]);
        m_sheet->SetColLabelValue(c, label);
        m_export_list->Append(label);
    }
    m_sheet->SetRowLabelValue(0, _("Save"));
    for (int c = 0; c < m_num_params; ++c) {
        m_sheet->SetCellValue(0, c, wxT("-"));
        m_sheet->SetMinimalColWidth(c, 40);
        m_sheet->SetColWidth(c, 70);
        wxGridCellAttr* attr = new wxGridCellAttr;
        attr->SetReadOnly(true);
        m_sheet->SetColAttr(c, attr);
    }
    // Bit c of the mask stands for column c: a mask of 5 (binary 101) selects columns 0 and 2. The
    // limit of 32 keeps the shift within the width that an unsigned long has on every platform.
    for (int c = 0; c < m_num_params && c < 32; ++c)
        if (m_export_indices & (1UL << c))
            m_export_list->SetSelection(c);
    m_sheet->AutoSizeCols();
    Layout();
}

void CAdvCalcDlg::CalculateData()
{
    if (!m_graph || !m_sheet)
        return;
    wxBusyCursor busy;
    CAdvCalcCore core;
    // The core works on whole sample positions, so a cursor at 120.9 measures from sample 120.
    core.c1 = static_cast<long>(std::trunc(m_graph->m_cursor_values[0]));
    core.c2 = static_cast<long>(std::trunc(m_graph->m_cursor_values[1]));
    CDisplayChannel* channel = m_display_channel;
    if (channel) {
        core.value = [channel](long i) { return channel->GetOfflineValueAtCursor(i); };
        core.n = channel->GetDisplayDataSize();
    } else {
        core.value = [](long) { return 0.0; };
    }
    core.rate = CDisplayChannel::m_current_display_speed;
    // Three decimals are used while no display settings exist.
    core.decimals = CDisplayChannel::p_display_settings ? CDisplayChannel::p_display_settings->m_data_precision : 3;
    core.time = [](long i) { return CDisplayChannel::GetTimeAtCursor(i); };
    // The combo box accepts typed text, which can leave it without a selection (-1); the maximum
    // turns that into 0, the positive type.
    if (m_peak_type) {
        core.peak_type = std::max(m_peak_type->GetSelection(), 0);
        core.zero_seconds = m_zero_time->GetValue();
        core.width_level = m_width_level->GetValue();
        core.upper_level = m_upper_level->GetValue();
        core.lower_level = m_lower_level->GetValue();
    }
    if (!core.Calculate(m_mode))
        return;
    m_values = core.values();
    m_texts.clear();
    // Results go to the last row only, so the numbered rows above keep the values they had when
    // they were closed.
    const int row = m_sheet->GetNumberRows() - 1;
    for (size_t c = 0; c < core.texts().size(); ++c) {
        m_texts.Add(core.texts()[c]);
        m_sheet->SetCellValue(row, static_cast<int>(c), core.texts()[c]);
    }
    // Clock texts are wider than the first numbers were.
    m_sheet->AutoSizeCols();
    Layout();
}

void CAdvCalcDlg::OnCursorsChange(wxCommandEvent&)
{
    // A drag sends a move at every step; a long buffer is measured once per pause instead.
    m_recalc_pending = true;
    wxWakeUpIdle();
}

void CAdvCalcDlg::OnIdle(wxIdleEvent& event)
{
    // Skipping passes the event on, so other idle processing still runs. The flag is cleared
    // before measuring, so a move arriving during the measurement asks for another one instead of
    // being lost.
    event.Skip();
    if (!m_recalc_pending)
        return;
    m_recalc_pending = false;
    CalculateData();
}

void CAdvCalcDlg::OnLeftDownCalcSheet(wxGridEvent& event)
{
    // A press on a row label carries the column -1; any other column means a column label, which
    // adds no row.
    if (event.GetCol() != -1)
        return;
    const int rows = m_sheet->GetNumberRows();
    m_sheet->AppendRows(1);
    // With the rows "1" and "Save", a press relabels them "1" and "2" and calls the new third row
    // "Save". The new row stays empty until the next CalculateData.
    for (int r = 0; r < rows; ++r)
        m_sheet->SetRowLabelValue(r, wxString::Format(wxT("%d"), r + 1));
    m_sheet->SetRowLabelValue(rows, _("Save"));
    m_sheet->MakeCellVisible(rows, 0);
}

wxString CAdvCalcDlg::GetValues(const wxString& separator)
{
    wxString text;
    unsigned long mask = 0;
    std::vector<int> ticked;
    // One pass writes the label line, builds the new mask and notes the ticked columns; the rows
    // then follow that list, so values stand under their labels. The separator also follows the
    // last entry of a line: with ticks on 0 and 2 and a comma, each line is two entries, two
    // commas and a line end.
    for (int i = 0; i < m_num_params; ++i) {
        if (m_export_list->IsSelected(i)) {
            text << m_sheet->GetColLabelValue(i) << separator;
            mask |= 1UL << i;
            ticked.push_back(i);
        }
    }
    m_export_indices = mask;
    text << wxT("\n");
    for (int row = 0; row < m_sheet->GetNumberRows(); ++row) {
        for (int i : ticked)
            text << m_sheet->GetCellValue(row, i) << separator;
        text << wxT("\n");
    }
    return text;
}
