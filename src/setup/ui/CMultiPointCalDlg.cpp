/*
 * Builds the multipoint calibration dialog and moves its data between a computed channel's record,
 * the controls and the fitting code in the multipoint namespace. SetDialogParameters loads the
 * record and the source channel. Cursor moves then fill the current-value box, OnConvert appends
 * pairs to the grid, and OnFit turns the grid into an expression, labels and a plot. The grid's
 * cell texts are the working copy of the points, while m_expression holds the formula from the
 * record or the last successful fit. GetSettings writes both back, after TransferDataFromWindow
 * has checked the cells.
 */
#include "setup/ui/CMultiPointCalDlg.h"
#include "common/MessageCaption.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/ui/NumberField.h"
#include "common/Events.h"
#include "common/FileKinds.h"
#include "common/NumberText.h"
#include "common/SafeSave.h"
#include "common/ui/LeastSize.h"
#include "datamodule/CDataModule.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/ChannelCommands.h"
#include "graphs/ui/CSheet.h"
#include "model/CAcquisitionSettings.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CCompChannelSettings.h"
#include "model/CDisplayChannel.h"
#include "setup/ui/DialogButtonRow.h"
#include "datamodule/CUiServices.h"

namespace {

// Looked up through CDataModule::GetError for the message shown when an export was not written.
constexpr int kMultipointExportFailedCode = 15;
// Plot style that draws the channel's trace and its marks.
constexpr int kMultipointTraceStyle = 5;

} // namespace

// CreateControls has to come first, because it installs the sizer that the size hints are taken
// from.
CMultiPointCalDlg::CMultiPointCalDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                     const wxSize& size, long style)
    : wxDialog(parent, id, caption, pos, size, style)
{
    CreateControls();
    GetSizer()->SetSizeHints(this);
    Centre();
}

void CMultiPointCalDlg::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_trace = new CGenGraph(this, ID_TRACE, wxDefaultPosition, wxSize(600, 150), wxSUNKEN_BORDER, wxT("source trace"), 1);
    top->Add(m_trace, 1, wxEXPAND | wxALL, 5);

    auto* convert_row = new wxBoxSizer(wxHORIZONTAL);
    convert_row->Add(new wxButton(this, ID_CONVERT, _("Convert")), 0, wxALL, 3);
    const wxString measures[] = {_("Mean"), _("Max"), _("Min"), _("V2-V1")};
    // The position in this list is passed as a plain index to MeasureBetweenCursors, so the
    // entries can't be reordered on their own.
    m_measure = new wxComboBox(this, ID_MEASURE, measures[0], wxDefaultPosition, wxDefaultSize, 4, measures,
                               wxCB_READONLY);
    m_measure->SetSelection(0);
    convert_row->Add(m_measure, 0, wxALL, 3);
    convert_row->Add(new wxStaticText(this, wxID_STATIC, _("between cursors :")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_current_value = new wxTextCtrl(this, ID_CURRENT, wxEmptyString);
    numberfield::CheckOnFocusLoss(m_current_value, wxString(), true);
    convert_row->Add(m_current_value, 1, wxALL, 3);
    convert_row->Add(new wxStaticText(this, wxID_STATIC, _("to")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    m_calibrated_value = new wxTextCtrl(this, ID_CALIBRATED, wxEmptyString);
    numberfield::CheckOnFocusLoss(m_calibrated_value, wxString(), true);
    convert_row->Add(m_calibrated_value, 1, wxALL, 3);
    m_unit_name = new wxTextCtrl(this, ID_UNIT_NAME, _("Volts"));
    convert_row->Add(m_unit_name, 1, wxALL, 3);
    top->Add(convert_row, 0, wxEXPAND);

    auto* middle = new wxBoxSizer(wxHORIZONTAL);
    m_table = new CSheet(this, ID_TABLE, wxDefaultPosition, wxSize(260, 220));
    // Starts without rows. SetDialogParameters calls CreateGrid again with the stored row count
    // and sets the two headings once more.
    m_table->CreateGrid(0, 2);
    m_table->SetColLabelValue(0, _("Current Value"));
    m_table->SetColLabelValue(1, _("Calibrated Value"));
    m_table->SetRowLabelSize(30);
    m_table->AutoSizeCols();
    middle->Add(m_table, 1, wxEXPAND | wxALL, 5);
    auto* right = new wxBoxSizer(wxVERTICAL);
    m_xy = new CGenGraph(this, ID_XY, wxDefaultPosition, wxSize(300, 150), wxSUNKEN_BORDER, wxT("fit plot"), 2);
    right->Add(m_xy, 1, wxEXPAND | wxALL, 3);
    auto* fit_row = new wxBoxSizer(wxHORIZONTAL);
    fit_row->Add(new wxButton(this, ID_FIT, _("Fit")), 0, wxALL, 3);
    const wxString types[] = {_("y = m*x+ c ;eq."), _("Polynomial eq."), _("y = a*ln(x) + b; eq."),
                              _("y = a*exp(b*x);  eq."), _("y = a*exp(b*x)+ c; eq.")};
    // The selection index doubles as the fit type number given to multipoint::Fit and
    // SubFunctionFromFitType, so the order of the texts has to follow the multipoint numbering.
    m_fit_type = new wxComboBox(this, ID_FIT_TYPE, types[0], wxDefaultPosition, wxDefaultSize, 5, types, wxCB_READONLY);
    m_fit_type->SetSelection(0);
    fit_row->Add(m_fit_type, 0, wxALL, 3);
    m_order_label = new wxStaticText(this, ID_ORDER_LABEL, _("of order"));
    fit_row->Add(m_order_label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    // The order drops to rows − 2 (down to 0) when the table is short.
    m_order = NewIntSpin(this, ID_ORDER, 0, multipoint::kMaxOrder, 2, 70);
    fit_row->Add(m_order, 0, wxALL, 3);
    fit_row->Add(new wxStaticText(this, wxID_STATIC, _("to data")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 3);
    right->Add(fit_row, 0);
    m_equation = new wxTextCtrl(this, ID_EQUATION, _("Equation:"), wxDefaultPosition, wxSize(-1, 50),
                                wxTE_MULTILINE | wxTE_READONLY);
    right->Add(m_equation, 0, wxEXPAND | wxALL, 3);
    m_r_label = new wxStaticText(this, ID_R_LABEL, _("R Value: "));
    right->Add(m_r_label, 0, wxALL, 3);
    m_error_label = new wxStaticText(this, ID_ERROR_LABEL, _("R Value: "));
    right->Add(m_error_label, 0, wxALL, 3);
    middle->Add(right, 1, wxEXPAND);
    top->Add(middle, 1, wxEXPAND);

    setupui::AddButtonRow(this, top, ID_EXPORT, _("Export"));
    SetSizer(top);
    // The preselected straight line takes no order, so the order controls start hidden. The call
    // comes after SetSizer because ShowOrder measures and lays out through the sizer.
    ShowOrder(false);

    Bind(wxEVT_BUTTON, &CMultiPointCalDlg::OnConvert, this, ID_CONVERT);
    Bind(wxEVT_BUTTON, &CMultiPointCalDlg::OnFit, this, ID_FIT);
    Bind(wxEVT_BUTTON, &CMultiPointCalDlg::OnExport, this, ID_EXPORT);
    Bind(wxEVT_COMBOBOX, &CMultiPointCalDlg::OnEqChanged, this, ID_FIT_TYPE);
    // Bound by the trace's id, so cursor events carrying the fit plot's id don't reach the
    // handler.
    Bind(wxEVT_TVX_CHART_CURSORS_MOVE, &CMultiPointCalDlg::OnCursorsChange, this, ID_TRACE);
}

// Shows or hides the order label and spin together and makes room for them. The dialog only ever
// grows here: a need of 640 x 480 against a client area of 600 x 500 gives 640 x 500, and hiding
// the order leaves the size alone.
void CMultiPointCalDlg::ShowOrder(bool shown)
{
    m_order_label->Show(shown);
    m_order->Show(shown);
    // The fit row with the order may need more width than the dialog has: the dialog grows.
    if (GetSizer()) {
        // Measured after the Show calls, since a sizer leaves hidden controls out of its minimum
        // size.
        const wxSize need = GetSizer()->CalcMin();
        const wxSize client = GetClientSize();
        if (need.x > client.x || need.y > client.y)
            SetClientSize(wxSize(std::max(need.x, client.x), std::max(need.y, client.y)));
    }
    // Showing or hiding a control does not move its neighbours, so the row is laid out again even
    // when the size stayed the same.
    Layout();
}

// Loads the stored type, order, unit name and table into the controls. The source pointer is kept,
// not owned, and is used on later cursor moves, so the channel has to outlive the dialog's use of
// it. With a null record only that pointer is set.
void CMultiPointCalDlg::SetDialogParameters(CCompChannelSettings* record, CDisplayChannel* source)
{
    m_channel = source;
    if (!record)
        return;
    m_expression = record->m_fn_str;
    int type = 0, order = 2;
    multipoint::FitTypeFromSubFunction(record->m_sub_fn_type, type, order);
    m_fit_type->SetSelection(type);
    m_order->SetValue(order);
    // Setting the selection from code sends no combo box event, so OnEqChanged does not run and
    // the order controls are switched here.
    ShowOrder(type == multipoint::FIT_POLYNOMIAL);

    // The source channel's unit name goes first, then that of the record's first units entry. With
    // neither, the box keeps the "Volts" it was created with.
    if (source && source->GetUnitsSettings())
        m_unit_name->ChangeValue(source->GetUnitsSettings()->m_unit_name);
    else if (record->m_units[0])
        m_unit_name->ChangeValue(record->m_units[0]->m_unit_name);

    if (source) {
        // OnCursorsChange needs two cursor positions and does nothing with fewer.
        m_trace->SetNumCursors(2, true, 1);
        m_trace->m_graph_type = kMultipointTraceStyle;
        m_trace->SetDsplChannel(source, nullptr);
        m_xy->SetNumCursors(0, true, 1);
    } else {
        m_trace->Hide();
    }

    const std::vector<multipoint::Row> rows = multipoint::RowsFromExtraParam(record->m_extra_param);
    m_table->CreateGrid(static_cast<int>(rows.size()), 2);
    m_table->SetColLabelValue(0, _("Current Value"));
    m_table->SetColLabelValue(1, _("Calibrated Value"));
    // Batching holds back repainting until EndBatch, so the grid is not redrawn for each cell.
    m_table->BeginBatch();
    for (size_t i = 0; i < rows.size(); ++i) {
        m_table->SetCellValue(static_cast<int>(i), 0, rows[i].first);
        m_table->SetCellValue(static_cast<int>(i), 1, rows[i].second);
    }
    m_table->EndBatch();
    m_table->AutoSizeCols();
    // Hiding the trace, showing the order and resizing the columns all change the least size, so
    // the hints from the constructor are computed anew.
    GetSizer()->SetSizeHints(this);
    Layout();
    Refresh();
}

// Returns the cells as text, in grid order, without checking that they are numbers. Text still in
// an open cell editor is not included, which is why TableReadable, GetSettings and ExportText call
// SaveEditControlValue before it.
std::vector<multipoint::Row> CMultiPointCalDlg::GetRows() const
{
    std::vector<multipoint::Row> rows;
    const int n = m_table->GetNumberRows();
    rows.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        rows.emplace_back(m_table->GetCellValue(i, 0), m_table->GetCellValue(i, 1));
    return rows;
}

// Writes nothing when the settings are null or the index lies outside m_comp_settings. The units
// list is checked separately: if it is shorter, only the unit name is skipped and the record is
// still written.
void CMultiPointCalDlg::GetSettings(CAcquisitionSettings* settings, int index)
{
    if (!settings || index < 0 || static_cast<size_t>(index) >= settings->m_comp_settings.size())
        return;
    m_table->SaveEditControlValue();
    if (static_cast<size_t>(index) < settings->m_comp_units.size())
        settings->m_comp_units[static_cast<size_t>(index)].m_unit_name = m_unit_name->GetValue();
    CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(index)];
    // Packs fit type and polynomial order into one stored number, the counterpart of
    // FitTypeFromSubFunction in SetDialogParameters.
    record.m_sub_fn_type = multipoint::SubFunctionFromFitType(m_fit_type->GetSelection(), m_order->GetValue());
    record.m_fn_str = m_expression;
    // A table with a cell that is no number leaves the stored table as it was.
    multipoint::ExtraParamFromRows(GetRows(), record.m_extra_param);
}

// Commits the open cell editor first, so the text being typed is checked too. The headings go
// along so that the refusal can name the column, and row and column come back for placing the grid
// cursor.
bool CMultiPointCalDlg::TableReadable()
{
    m_table->SaveEditControlValue();
    int row = 0, column = 0;
    const wxString refusal = multipoint::TableRefusal(
        GetRows(), {m_table->GetColLabelValue(0), m_table->GetColLabelValue(1)}, &row, &column);
    return numberfield::TellCellRefusal(m_table, refusal, row, column);
}

bool CMultiPointCalDlg::TransferDataFromWindow()
{
    // The base class runs the controls' validators first; if they fail, the table is not checked
    // and no second message appears.
    return wxDialog::TransferDataFromWindow() && TableReadable();
}

// Measures the source channel between the two cursors with the chosen measure and puts the result
// in the current-value box. The measuring code reads samples through the lambda and needs no
// knowledge of the channel class.
void CMultiPointCalDlg::OnCursorsChange(wxCommandEvent&)
{
    if (!m_channel)
        return;
    int mode = 0;
    std::vector<float> positions;
    m_trace->GetCursorLocations(mode, positions);
    if (positions.size() < 2)
        return;
    double value = 0.0;
    CDisplayChannel* channel = m_channel;
    // When no value can be measured the box keeps its former text. Otherwise it shows six
    // decimals, so 1.5 appears as 1.500000.
    if (multipoint::MeasureBetweenCursors(m_measure->GetSelection(), positions[0], positions[1], channel->GetSize(),
                                          [channel](long i) { return channel->GetOfflineValueAtCursor(i); }, value))
        m_current_value->ChangeValue(wxString(numtext::FormatFixed(value, 6)));
}

void CMultiPointCalDlg::OnConvert(wxCommandEvent&)
{
    // The row takes the two texts as typed, once both are numbers: the table offers no way to
    // remove a row.
    double value = 0.0;
    // The parsed number is used only for the check. The first box that fails ends the test, so the
    // user gets one message at a time.
    if (!numberfield::ReadOrTell(m_current_value, value, _("Current Value")) ||
        !numberfield::ReadOrTell(m_calibrated_value, value, _("Calibrated Value")))
        return;
    m_table->AppendRows(1);
    // Rows count from 0: a table of three rows has four after the append, and the new pair goes
    // into row 3.
    const int row = m_table->GetNumberRows() - 1;
    m_table->SetCellValue(row, 0, m_current_value->GetValue());
    m_table->SetCellValue(row, 1, m_calibrated_value->GetValue());
    m_table->AutoSizeCols();
}

void CMultiPointCalDlg::OnEqChanged(wxCommandEvent&)
{
    ShowOrder(m_fit_type->GetSelection() == multipoint::FIT_POLYNOMIAL);
}

// Checks the table, fits it and shows the result. Each outcome that ends early does so before
// m_expression is replaced, so the formula of the last successful fit, or the loaded one, stays in
// force.
void CMultiPointCalDlg::OnFit(wxCommandEvent&)
{
    if (!TableReadable())
        return;
    const std::vector<multipoint::Row> rows = GetRows();
    const multipoint::FitResult fit = multipoint::Fit(rows, m_fit_type->GetSelection(), m_order->GetValue());
    if (fit.outcome == multipoint::FitResult::NOTHING || fit.outcome == multipoint::FitResult::NOT_A_NUMBER)
        return;
    // An earlier fit may have hidden the label. It is shown again for the outcomes that end in a
    // message, and a successful fit decides by show_r below.
    m_r_label->Show();
    // The fit reports the order it used, which can differ from the one asked for. A negative order
    // leaves the spin as it is.
    if (fit.order >= 0)
        m_order->SetValue(fit.order);
    switch (fit.outcome) {
    case multipoint::FitResult::LOG_OF_NON_POSITIVE:
        // The message box blocks until it is closed, so the changed labels are laid out before it
        // opens.
        Layout();
        wxMessageBox(_("Log functions take only positive numbers"),
                     MessageCaptionText(EMessageKind::Information), wxOK | wxCENTRE, this);
        return;
    case multipoint::FitResult::FAILED:
        Layout();
        wxMessageBox(CDataModule::GetError(fit.error_code), CUiServices::MessageCaption(CUiServices::MESSAGE_ERROR), wxOK | wxICON_ERROR, this);
        return;
    default:
        break;
    }
    m_expression = wxString(fit.expression);
    if (fit.show_r)
        m_r_label->SetLabel(fit.r_text);
    m_r_label->Show(fit.show_r);
    m_error_label->SetLabel(fit.error_text);
    m_equation->ChangeValue(fit.equation);
    // Calibrated value against current value: the table's points in black and the fitted curve
    // through them in grey, in the order of the current values.
    m_points.clear();
    m_curve.clear();
    // Stops at the shortest of the three lists, so a point is plotted only when it has both a
    // measured and a fitted value.
    for (size_t i = 0; i < fit.x.size() && i < fit.y.size() && i < fit.fitted.size(); ++i) {
        m_points.emplace_back(fit.x[i], fit.y[i]);
        m_curve.emplace_back(fit.x[i], fit.fitted[i]);
    }
    // Rows may be entered in any order, and a line through unsorted points would run back and
    // forth: x values 3, 1, 2 are joined as 1, 2, 3. The separate points need no sorting.
    std::stable_sort(m_curve.begin(), m_curve.end(),
                     [](const CRealPoint& a, const CRealPoint& b) { return a.x < b.x; });
    // Sets, colours and the last list match by position, with the curve first. The sets point to
    // members, so the points still exist after this handler returns.
    std::vector<std::vector<CRealPoint>*> sets = {&m_curve, &m_points};
    std::vector<wxColour> colours = {wxColour(192, 192, 192), *wxBLACK};
    m_xy->UpdateData(sets, colours, {2, 0});
    Layout();
}

void CMultiPointCalDlg::OnExport(wxCommandEvent&)
{
    wxFileDialog chooser(this, _("Choose a file"), wxEmptyString, wxT("ExportedData"),
                         _("Text(*.txt)|*.txt|jpeg image(*.jpg)|*.jpg|png image(*.png)|*.png"),
                         wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (chooser.ShowModal() != wxID_OK)
        return;
    // A name typed with one of the three extensions is written in that format; any other name
    // takes the extension of the filter chosen.
    wxFileName name(chooser.GetPath());
    FileKind kind = FileKindFromPath(name.GetFullPath());
    if (kind != FileKind::Text && kind != FileKind::Jpeg && kind != FileKind::Png) {
        static const wxString kExtensions[] = {wxT("txt"), wxT("jpg"), wxT("png")};
        // SetExt replaces an extension already there, so "run.dat" with the third filter becomes
        // "run.png". The clamp keeps the index inside the three entries.
        name.SetExt(kExtensions[std::clamp(chooser.GetFilterIndex(), 0, 2)]);
        kind = FileKindFromPath(name.GetFullPath());
    }
    const wxString path = name.GetFullPath();
    bool written = false;
    switch (kind) {
    case FileKind::Text: written = ExportText(path); break;
    case FileKind::Jpeg: written = ExportImage(path, true); break;
    case FileKind::Png: written = ExportImage(path, false); break;
    default: break;
    }
    if (!written) {
        wxMessageBox(CDataModule::GetError(kMultipointExportFailedCode), CUiServices::MessageCaption(CUiServices::MESSAGE_ERROR), wxOK | wxICON_ERROR, this);
        return;
    }
    // Only the text export confirms success; a written image ends without a message.
    if (kind == FileKind::Text)
        wxMessageBox(_("File Exported."), MessageCaptionText(EMessageKind::Information), wxOK | wxCENTRE, this);
}

// Writes the cells as they stand, without the number check that OK and Fit make, together with the
// headings and the equation, R and error texts on display.
bool CMultiPointCalDlg::ExportText(const wxString& path)
{
    m_table->SaveEditControlValue();
    const std::string text =
        multipoint::ExportText(multipoint::Row(m_table->GetColLabelValue(0), m_table->GetColLabelValue(1)), GetRows(),
                               m_equation->GetValue(), m_r_label->GetLabel(), m_error_label->GetLabel());
    return SafeSaveFile(path, [&text](wxOutputStream& out) {
        out.Write(text.data(), text.size());
        return out.IsOk();
    });
}

bool CMultiPointCalDlg::ExportImage(const wxString& path, bool jpeg)
{
    // The picture is taken before the file is touched, so a failed capture leaves an existing file
    // at the path unchanged.
    const wxBitmap bitmap = GetScreenBitmap();
    if (!bitmap.IsOk())
        return false;
    const wxImage image = bitmap.ConvertToImage();
    return SafeSaveFile(path, [&image, jpeg](wxOutputStream& out) {
        return image.SaveFile(out, jpeg ? wxBITMAP_TYPE_JPEG : wxBITMAP_TYPE_PNG);
    });
}

// Refresh only marks the dialog for repainting; Update paints it at once. Without it the picture
// could miss changes still waiting to be drawn.
wxBitmap CMultiPointCalDlg::GetScreenBitmap()
{
    Refresh();
    Update();
    channelcommands::PictureOverlays graphs;
    channelcommands::AddCanvas(graphs, m_trace);
    channelcommands::AddCanvas(graphs, m_xy);
    return channelcommands::ComposePicture(*this, graphs);
}
