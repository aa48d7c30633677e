/*
 * Edits the volume constants of one computed channel in one of two layouts, chosen once from the
 * sub-function. SetDialogParameters remembers the settings and index and loads the fields through
 * pvvolume::Load; GetSettings takes them back through pvvolume::Store, with ReadFields and
 * ShowFields translating between controls and pvvolume::Fields. The calculate button stores the
 * fields, runs the calibration dialog on the same settings and reloads from the record.
 * SetDialogParameters has to come before GetSettings, which relies on the remembered index.
 */
#include "setup/ui/CPVLoopVolumeSimpleCalibration.h"
#include "common/MessageCaption.h"

#include <wx/bitmap.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "common/TraceLog.h"
#include "common/ui/CFloatSpin.h"
#include "common/ui/DialogCreation.h"
#include "model/CAcquisitionSettings.h"
#include "setup/ui/CPvloopVolCalDlg.h"
#include "setup/ui/DialogButtonRow.h"
#include "setup/ui/SpinRange.h"

#include "setup/ui/baans_eq.xpm"

namespace {

// Upper limits the spins start with: the first for alpha and the whole full layout, the second
// only for the parallel volume.
constexpr double kPvFieldTop = 1000000.0;
constexpr double kPvParallelVolumeTop = 100000.0;

} // namespace

// m_full is set in the initializer list because CreateControls, run from the body, picks the
// layout by it.
CPVLoopVolumeSimpleCalibration::CPVLoopVolumeSimpleCalibration(wxWindow* parent, int subfunction, wxWindowID id,
                                                               const wxString& caption, const wxPoint& pos,
                                                               const wxSize& size, long style)
    : m_subfunction(subfunction), m_full(subfunction == 1)
{
    if (CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); }))
        Centre();
}

void CPVLoopVolumeSimpleCalibration::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    if (m_full)
        top->Add(new wxStaticBitmap(this, wxID_STATIC, wxBitmap(baans_eq_xpm)), 0, wxALIGN_CENTER | wxALL, 5);
    auto* grid = new wxFlexGridSizer(3, 0, 0);
    top->Add(grid, 0, wxALL, 5);
    const int cell = wxALIGN_CENTER_VERTICAL | wxALL;
    auto spin = [this](int id, double high) {
        auto* field = new CFloatSpin(this, id, wxT("0"), wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                                     static_cast<int>(high), 0);
        field->SetIncrement(1.0);
        return field;
    };
    // Each row must fill exactly three cells of the three-column grid. A field without units gets
    // an empty label, or the next row's label would move up into its place.
    auto row = [&](const wxString& label, wxWindow* field, wxWindow* units) {
        grid->Add(new wxStaticText(this, wxID_STATIC, label), 0, cell, 5);
        grid->Add(field, 0, cell, 5);
        grid->Add(units ? units : new wxStaticText(this, wxID_STATIC, wxEmptyString), 0, cell, 5);
    };
    m_alpha = spin(ID_ALPHA, kPvFieldTop);
    row(_("Alpha"), m_alpha, nullptr);
    // In the short layout m_rho, m_rho_units and m_length stay null, so any code using them has to
    // test m_full first.
    if (m_full) {
        m_rho = spin(ID_RHO, kPvFieldTop);
        const wxString units[] = {wxT("Ohm-cm"), wxT("uS"), wxT("mS")};
        m_rho_units = new wxChoice(this, ID_RHO_UNITS, wxDefaultPosition, wxDefaultSize, 3, units);
        m_rho_units->SetSelection(pvvolume::RHO_OHM_CM);
        row(_("Rho"), m_rho, m_rho_units);
        m_length = spin(ID_LENGTH, kPvFieldTop);
        row(_("Length"), m_length, new wxStaticText(this, wxID_STATIC, _("mm")));
        m_parallel = spin(ID_PARALLEL, kPvFieldTop);
        row(_("Parallel Conductance"), m_parallel, new wxStaticText(this, wxID_STATIC, _("uMho")));
    } else {
        m_parallel = spin(ID_PARALLEL, kPvParallelVolumeTop);
        row(_("Parallel Volume"), m_parallel, nullptr);
    }
    top->Add(new wxButton(this, ID_CALCULATE,
                          m_full ? _("Calculate Parallel Conductance from Channel Data")
                                 : _("Calculate Parallel Volume from Channel Data")),
             0, wxALIGN_CENTER | wxALL, 5);
    setupui::AddButtonRow(this, top);
    SetSizer(top);
    Bind(wxEVT_BUTTON, &CPVLoopVolumeSimpleCalibration::OnPvcCalcButtonClick, this, ID_CALCULATE);
}

pvvolume::Fields CPVLoopVolumeSimpleCalibration::ReadFields() const
{
    // The short layout fills only alpha and parallel; the other members keep what pvvolume::Fields
    // starts with.
    pvvolume::Fields fields;
    fields.alpha = m_alpha->GetValue();
    fields.parallel = m_parallel->GetValue();
    if (m_full) {
        fields.rho = m_rho->GetValue();
        fields.length = m_length->GetValue();
        const int units = m_rho_units->GetSelection();
        // wxChoice reports -1 when nothing is selected; that is read as Ohm-cm, so no negative
        // index reaches the record.
        fields.rho_units = units >= 0 ? units : pvvolume::RHO_OHM_CM;
    }
    return fields;
}

void CPVLoopVolumeSimpleCalibration::ShowFields(const pvvolume::Fields& fields)
{
    // A stored value outside a field's range widens the field, and one that is no number leaves
    // it empty: OK without edits stores the record's values, never the numbers the fields held.
    ShowWidenedRange(*m_alpha, 0.0, kPvFieldTop, fields.alpha);
    // The usual range has to match the one CreateControls gave this layout. A stored 250000 widens
    // the parallel volume field, whose top is 100000, but fits the parallel conductance field as
    // it is.
    ShowWidenedRange(*m_parallel, 0.0, m_full ? kPvFieldTop : kPvParallelVolumeTop, fields.parallel);
    if (m_full) {
        m_rho_units->SetSelection(fields.rho_units);
        ShowWidenedRange(*m_rho, 0.0, kPvFieldTop, fields.rho);
        ShowWidenedRange(*m_length, 0.0, kPvFieldTop, fields.length);
    }
}

void CPVLoopVolumeSimpleCalibration::SetDialogParameters(CAcquisitionSettings* settings, int index,
                                                         CPtlDocument* document)
{
    // The pointers are kept, not the objects, and the calculate button uses them later, so
    // settings and document must outlive the dialog's use. They are remembered even when the index
    // is out of range; the fields then stay as they are.
    m_settings = settings;
    m_index = index;
    m_document = document;
    if (!settings || index < 0 || static_cast<size_t>(index) >= settings->m_comp_settings.size())
        return;
    WriteTraceLine(wxString::Format(wxT("CPVLoopVolumeSimpleCalibration::SetDialogParameters: index = %d"), index));
    ShowFields(pvvolume::Load(settings->m_comp_settings[static_cast<size_t>(index)], m_full));
}

void CPVLoopVolumeSimpleCalibration::GetSettings(CAcquisitionSettings* settings)
{
    // The bounds are checked again because the caller may pass other settings than those loaded.
    // Before SetDialogParameters the index is -1 and nothing is written.
    if (!settings || m_index < 0 || static_cast<size_t>(m_index) >= settings->m_comp_settings.size())
        return;
    CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(m_index)];
    pvvolume::Store(ReadFields(), m_full, record);
    WriteTraceLine(wxString::Format(wxT("CPVLoopVolumeSimpleCalibration::GetSettings: index = %d"), m_index));
}

// wxWidgets calls this on OK, and a false result keeps the dialog open. The calculate button uses
// it as its own check too.
bool CPVLoopVolumeSimpleCalibration::TransferDataFromWindow()
{
    const wxString refusal = pvvolume::Refusal(ReadFields(), m_full);
    if (!refusal.empty()) {
        wxMessageBox(refusal, MessageCaptionText(EMessageKind::Warning), wxOK | wxICON_WARNING | wxCENTRE, this);
        return false;
    }
    return wxDialog::TransferDataFromWindow();
}

void CPVLoopVolumeSimpleCalibration::OnPvcCalcButtonClick(wxCommandEvent&)
{
    wxMessageBox(_("Please set the alpha value before calculating the parallel volume."),
                 MessageCaptionText(EMessageKind::Information),
                 wxOK | wxCENTRE, this);
    // The calibration divides every volume by alpha: it runs only on fields that OK would take.
    if (!TransferDataFromWindow() || !m_settings)
        return;
    // The calibration dialog is given the settings, not these fields, so the typed values have to
    // be in the record before it opens.
    GetSettings(m_settings);
    CPvloopVolCalDlg calibration(this, m_subfunction, CPvloopVolCalDlg::ID_DIALOG,
                                 _("PVLoop Volume Calibration Dialog"), wxDefaultPosition, wxSize(400, 300),
                                 wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    calibration.SetDialogParameters(m_settings, m_index, static_cast<float>(m_alpha->GetValue()), m_document);
    if (calibration.ShowModal() != wxID_OK)
        return;
    calibration.GetSettings(m_settings);
    // The calibration has just written to the settings. Without this reload the fields would still
    // show the old numbers, and the next OK would store them over the calibrated result.
    SetDialogParameters(m_settings, m_index, m_document);
}
