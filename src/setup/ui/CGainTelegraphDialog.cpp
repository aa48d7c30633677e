/*
 * Lets the user choose an amplifier by maker and model, together with its signal and telegraph
 * channels, for one computed channel. SetDialogParameters fills the four lists from the record and
 * remembers the channel index and the stored maker and model; GetSettings later writes the choices
 * back to the same index. The model list depends on the maker, so it is rebuilt on filling and
 * whenever the user picks another maker. The controls must have been created before either call,
 * since both reach through the list pointers.
 */
#include "setup/ui/CGainTelegraphDialog.h"

#include <utility>

#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "common/ChoiceLists.h"
#include "common/TraceLog.h"
#include "common/ui/DialogCreation.h"
#include "model/CAcquisitionSettings.h"
#include "setup/SimpleFunctionFields.h"
#include "setup/ui/SourceChannelCombo.h"

// Creation by class name goes through the default constructor, which leaves the list pointers
// null; Create has to follow before the dialog is filled.
wxIMPLEMENT_DYNAMIC_CLASS(CGainTelegraphDialog, wxDialog);

wxBEGIN_EVENT_TABLE(CGainTelegraphDialog, wxDialog)
    EVT_COMBOBOX(CGainTelegraphDialog::ID_MAKER, CGainTelegraphDialog::OnManufacturerComboboxSelected)
wxEND_EVENT_TABLE()

CGainTelegraphDialog::CGainTelegraphDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                           const wxPoint& pos, const wxSize& size, long style)
{
    Create(parent, id, caption, pos, size, style);
}

bool CGainTelegraphDialog::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                                  const wxSize& size, long style)
{
    if (!CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); }))
        return false;
    // Fit comes last because it needs the sizer and the finished controls. It replaces the size
    // passed in with the one the contents need.
    Fit();
    return true;
}

void CGainTelegraphDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // Five rows of two cells: four rows of label and list, then Cancel and OK.
    auto* grid = new wxFlexGridSizer(5, 2, 0, 0);
    top->Add(grid, 0, wxALL, 5);
    const int cell = wxALIGN_CENTER_VERTICAL | wxALL;
    auto list = [this](int id) {
        return new wxComboBox(this, id, wxEmptyString, wxDefaultPosition, wxSize(180, -1), 0, nullptr, wxCB_READONLY);
    };
    m_maker = list(ID_MAKER);
    // The position in this list is what the record stores as m_sub_fn_type, so reordering the
    // makers would change the meaning of stored settings.
    for (const wxString& maker : GT_Manufacturers)
        m_maker->Append(maker);
    m_amplifier = list(ID_MODEL);
    m_signal = list(ID_SIGNAL);
    m_telegraph = list(ID_TELEGRAPH);
    const std::pair<wxString, wxComboBox*> rows[] = {{_("Manufacturer"), m_maker},
                                                     {_("Amplifier"), m_amplifier},
                                                     {_("Signal Channel:"), m_signal},
                                                     {_("Gain Telegraph Channel"), m_telegraph}};
    for (const auto& [label, combo] : rows) {
        grid->Add(new wxStaticText(this, wxID_STATIC, label), 0, cell, 5);
        grid->Add(combo, 0, cell, 5);
    }
    grid->Add(new wxButton(this, wxID_CANCEL, _("&Cancel")), 0, cell, 5);
    auto* ok = new wxButton(this, wxID_OK, _("&OK"));
    ok->SetDefault();
    grid->Add(ok, 0, cell, 5);
    SetSizer(top);
}

void CGainTelegraphDialog::LoadAmplifierComboBox()
{
    const functionfields::ModelList models = functionfields::GainTelegraphModels(m_maker->GetSelection());
    m_amplifier->Clear();
    for (int i = 0; i < models.count; ++i)
        m_amplifier->Append(models.names[i]);
    // The remembered model is an index into the current maker's list. If it is 3 and the new maker
    // has two models, it becomes 0 and stays 0, even when the user goes back to the first maker.
    // Picking a model in the list does not change m_model; only filling the dialog and this step
    // do.
    if (m_model < 0 || m_model >= models.count)
        m_model = 0;
    m_amplifier->SetSelection(m_model);
    Layout();
    Refresh();
}

void CGainTelegraphDialog::OnManufacturerComboboxSelected(wxCommandEvent&)
{
    LoadAmplifierComboBox();
}

void CGainTelegraphDialog::SetDialogParameters(const CAcquisitionSettings* settings, int index)
{
    // Leaving here on a fresh dialog keeps m_cur_ch_index at -1, which makes GetSettings write
    // nothing.
    if (!settings || index < 0 || static_cast<size_t>(index) >= settings->m_comp_settings.size())
        return;
    m_cur_ch_index = index;
    const CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(index)];
    const CSourceChannelList offered = CSourceChannelList::ForComputedChannel(*settings, index);
    // Slot 0 of m_raw_ch is the signal and slot 1 the telegraph; GetSettings writes them in the
    // same order.
    ShowStoredChannel(*m_signal, m_signal_list, offered, record.m_raw_ch[0]);
    ShowStoredChannel(*m_telegraph, m_telegraph_list, offered, record.m_raw_ch[1]);

    // The stored pair is kept untouched by any range check, so that GetSettings can put back a
    // maker the list does not know.
    m_stored_maker = record.m_sub_fn_type;
    m_stored_model = record.m_param[1];
    const bool listed = record.m_sub_fn_type >= 0 && record.m_sub_fn_type < GT_MANUFACTURER_COUNT;
    m_maker->SetSelection(listed ? record.m_sub_fn_type : wxNOT_FOUND);
    m_model = functionfields::GainTelegraphModel(record.m_param[1], m_maker->GetSelection());
    // Selecting the maker in code sends no combo box event, so the model list has to be loaded by
    // hand, after m_model has been set.
    LoadAmplifierComboBox();
}

void CGainTelegraphDialog::GetSettings(CAcquisitionSettings* settings)
{
    // The index is checked again because these settings need not be the object the dialog was
    // filled from and may hold fewer computed channels.
    if (!settings || m_cur_ch_index < 0 || static_cast<size_t>(m_cur_ch_index) >= settings->m_comp_settings.size())
        return;
    WriteTraceLine(wxString::Format(wxT("CGainTelegraphDialog::GetSettings: m_cur_ch_index = %d "), m_cur_ch_index));
    // The boxes are read into the lists first, because SelectedId below is asked of the lists and
    // not of the boxes.
    ReadSourceList(*m_signal, m_signal_list);
    ReadSourceList(*m_telegraph, m_telegraph_list);
    CCompChannelSettings& record = settings->m_comp_settings[static_cast<size_t>(m_cur_ch_index)];
    record.m_raw_ch[0] = m_signal_list.SelectedId();
    record.m_raw_ch[1] = m_telegraph_list.SelectedId();
    if (m_maker->GetSelection() >= 0) {
        record.m_sub_fn_type = m_maker->GetSelection();
        // The model is stored as its list index in a numeric parameter; no selection counts as the
        // first model, 0.
        record.m_param[1] = m_amplifier->GetSelection() >= 0 ? m_amplifier->GetSelection() : 0;
    } else {
        // A maker without an entry stays, with its model.
        record.m_sub_fn_type = m_stored_maker;
        record.m_param[1] = m_stored_model;
    }
    WriteTraceLine(wxString::Format(
        wxT("\t: sub_fn_type = %d ch1 = %d ch2 = %d ch3 = %d ch4 = %d  param1 = %f param2 = %f param3 = %f param4 = %f"),
        record.m_sub_fn_type, record.m_raw_ch[0], record.m_raw_ch[1], record.m_raw_ch[2], record.m_raw_ch[3],
        record.m_param[1], record.m_param[2], record.m_param[3], record.m_param[4]));
}
