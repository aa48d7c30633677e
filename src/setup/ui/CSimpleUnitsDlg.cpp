/*
 * Runs the units dialog as a thin layer over SimpleUnitsModel, which holds the calibration and
 * turns it into texts and back. Both constructors start the model first and then call Build, which
 * creates the controls and fills them through WriteDataToDialog. After that, a change of mode
 * reads the boxes into the model and writes them again in the new form, and OK reads them once
 * more and tests the result. The getters answer from the model, so they reflect a typed value only
 * after ReadDataFromDialog has run.
 */
#include "setup/ui/CSimpleUnitsDlg.h"
#include "common/MessageCaption.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "common/ui/NumberField.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CDisplayChannel.h"
#include "model/UnitsMath.h"
#include "setup/ui/DialogButtonRow.h"

CSimpleUnitsDlg::CSimpleUnitsDlg(wxWindow* parent, CChannelUnitsSettings* units, wxWindowID id,
                                 const wxString& caption, const wxPoint& pos, const wxSize& size, long style)
    : wxDialog(parent, id, caption, pos, size, style), m_units(units)
{
    // The model must be started before Build, because Build ends by writing the model's texts into
    // the boxes. A null record leaves the model in its default state. The cursor members keep
    // their -1 here, which makes Build lock both check boxes.
    if (units)
        m_model.StartFromUnits(units->m_cal_slope, units->m_cal_offset, units->m_unit_name);
    Build(caption);
}

CSimpleUnitsDlg::CSimpleUnitsDlg(wxWindow* parent, CDisplayChannel* channel, long cursor1, long cursor2,
                                 wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size,
                                 long style)
    : wxDialog(parent, id, caption, pos, size, style),
      m_units(channel ? channel->GetUnitsSettings() : nullptr),
      m_cursor1(cursor1),
      m_cursor2(cursor2)
{
    // m_units is non-null only when channel is, so this one test also covers the channel calls
    // below.
    if (m_units) {
        // Two points need both cursors. With cursors 120 and -1 the model starts from the record's
        // slope and offset, just as in the other constructor.
        if (cursor1 >= 0 && cursor2 >= 0)
            m_model.StartFromCursors(m_units->m_cal_slope, m_units->m_cal_offset, m_units->m_unit_name,
                                     channel->GetOfflineValueAtCursor(cursor1),
                                     channel->GetOfflineValueAtCursor(cursor2));
        else
            m_model.StartFromUnits(m_units->m_cal_slope, m_units->m_cal_offset, m_units->m_unit_name);
    }
    Build(caption);
}

void CSimpleUnitsDlg::Build(const wxString&)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    // The order of these entries matters: the selected index goes straight to
    // SimpleUnitsModel::Write as the mode.
    const wxString modes[] = {_("2 point calibration"), _("slope and offset"), _("offset only")};
    m_mode = new wxComboBox(this, ID_MODE, modes[0], wxDefaultPosition, wxDefaultSize, 3, modes, wxCB_READONLY);
    m_mode->SetSelection(0);
    top->Add(m_mode, 0, wxEXPAND | wxALL, 5);
    m_new_data = new wxCheckBox(this, ID_NEW_DATA, _("Apply units to new data"));
    m_new_data->SetValue(true);
    top->Add(m_new_data, 0, wxALL, 5);
    m_all_blocks = new wxCheckBox(this, ID_ALL_BLOCKS, _("Apply units to all blocks"));
    top->Add(m_all_blocks, 0, wxALL, 5);

    // Builds one line of label, raw box, arrow and units box. The pointers are taken by reference
    // so that the call fills the members, and the row's sizer is returned so that a caller can
    // hide the whole line.
    const auto add_row = [this, top](wxStaticText*& label, wxTextCtrl*& raw, wxStaticText*& arrow, wxTextCtrl*& units,
                                     int raw_id, int units_id) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        label = new wxStaticText(this, wxID_STATIC, _("Value at Cursor"), wxDefaultPosition, wxSize(170, -1),
                                 wxALIGN_RIGHT | wxST_NO_AUTORESIZE);
        row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        raw = new wxTextCtrl(this, raw_id, wxT("0.0000"));
        numberfield::CheckOnFocusLoss(raw, _("Value at Cursor"));
        row->Add(raw, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        arrow = new wxStaticText(this, wxID_STATIC, wxT("=>"));
        row->Add(arrow, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        units = new wxTextCtrl(this, units_id, wxT("0.0000"));
        numberfield::CheckOnFocusLoss(units, _("Value in units"));
        row->Add(units, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
        top->Add(row, 0, wxEXPAND);
        return row;
    };
    add_row(m_first_label, m_raw1, m_first_arrow, m_units1, ID_RAW1, ID_UNITS1);
    // Only this row's sizer is kept, because the second row disappears as a whole in the offset
    // mode while the first row stays in use in all three.
    m_second_row = add_row(m_second_label, m_raw2, m_second_arrow, m_units2, ID_RAW2, ID_UNITS2);

    auto* unit_row = new wxBoxSizer(wxHORIZONTAL);
    unit_row->Add(new wxStaticText(this, wxID_STATIC, _("Unit Name =")), 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    m_unit_name = new wxTextCtrl(this, ID_UNIT_NAME, _("Volts"));
    unit_row->Add(m_unit_name, 1, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    top->Add(unit_row, 0, wxEXPAND);
    m_warning = new wxStaticText(this, ID_WARNING, _("Warning!!! No blocks selected. Units will apply to All Blocks"));
    top->Add(m_warning, 0, wxALL, 5);

    setupui::AddButtonRow(this, top, ID_UNITS_OFF, _("Units Off"));
    SetSizer(top);

    // Without both cursors there is no selection to limit the units to, so both boxes are ticked
    // and locked and the warning stays. With both cursors the choice is free and the warning is
    // blanked.
    if (m_cursor1 < 0 || m_cursor2 < 0) {
        m_all_blocks->SetValue(true);
        m_new_data->SetValue(true);
        m_all_blocks->Disable();
        m_new_data->Disable();
    } else {
        m_warning->SetLabel(wxEmptyString);
    }
    // Needs the controls, the sizer and m_second_row in place, since it shows and hides rows
    // through GetSizer.
    WriteDataToDialog();

    Bind(wxEVT_COMBOBOX, &CSimpleUnitsDlg::OnModeSelected, this, ID_MODE);
    Bind(wxEVT_BUTTON, &CSimpleUnitsDlg::OnUnitsOff, this, ID_UNITS_OFF);
    // Comes after the first fill so that the minimum size is taken from the rows and labels as
    // they are now shown.
    top->SetSizeHints(this);
    Centre();
}

// Shows the model in the selected mode. The layout follows the mode the model reports after Write,
// so labels, visible boxes and texts agree. ChangeValue is used because, unlike SetValue, it sends
// no text event.
void CSimpleUnitsDlg::WriteDataToDialog()
{
    const int mode = m_mode->GetSelection();
    const SimpleUnitsModel::Texts texts = m_model.Write(mode);
    const bool two_points = m_model.ShownMode() == SimpleUnitsModel::TWO_POINTS;
    // The whole second row first, then the raw boxes within the rows.
    GetSizer()->Show(m_second_row, m_model.ShownMode() != SimpleUnitsModel::OFFSET_ONLY, true);
    m_first_label->Show();
    m_raw1->Show(two_points);
    m_raw2->Show(two_points);
    m_first_arrow->Show(two_points);
    m_second_arrow->Show(two_points);
    switch (m_model.ShownMode()) {
    case SimpleUnitsModel::TWO_POINTS:
        m_first_label->SetLabel(wxString::Format(wxT("%s 1:"), _("Value at Cursor")));
        m_second_label->SetLabel(wxString::Format(wxT("%s 2:"), _("Value at Cursor")));
        m_raw1->ChangeValue(texts.raw1);
        m_raw2->ChangeValue(texts.raw2);
        m_units1->ChangeValue(texts.units1);
        m_units2->ChangeValue(texts.units2);
        break;
    // The two units boxes now carry the slope and the offset. The raw boxes are hidden and keep
    // their old text.
    case SimpleUnitsModel::SLOPE_AND_OFFSET:
        m_first_label->SetLabel(_("Slope"));
        m_second_label->SetLabel(_("Offset"));
        m_units1->ChangeValue(texts.units1);
        m_units2->ChangeValue(texts.units2);
        break;
    default:
        m_first_label->SetLabel(_("Mean Value between Cursor"));
        m_units1->ChangeValue(texts.units1);
        break;
    }
    m_unit_name->ChangeValue(texts.unit_name);
    Layout();
}

// Passes the text of all the boxes, hidden ones included. No mode goes with them, so the model has
// to know from its last Write what the boxes mean.
void CSimpleUnitsDlg::ReadDataFromDialog()
{
    SimpleUnitsModel::Texts texts;
    texts.raw1 = m_raw1->GetValue();
    texts.raw2 = m_raw2->GetValue();
    texts.units1 = m_units1->GetValue();
    texts.units2 = m_units2->GetValue();
    texts.unit_name = m_unit_name->GetValue();
    m_model.Read(texts);
}

bool CSimpleUnitsDlg::TransferDataFromWindow()
{
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // The typed values must reach the model before Slope and Offset are asked for. On refusal the
    // model goes back, but the boxes are not rewritten, so the user can correct the entry.
    ReadDataFromDialog();
    if (unitsmath::IsUsableCalibration(m_model.Slope(), m_model.Offset()))
        return true;
    // A slope of 0 would turn every stored sample into the offset for good.
    m_model.RestorePrevious();
    wxMessageBox(_("The new slope must be a number other than 0."),
                 MessageCaptionText(EMessageKind::Warning), wxOK | wxICON_EXCLAMATION, this);
    return false;
}

bool CSimpleUnitsDlg::ApplyToAllBlocks() const
{
    return m_all_blocks->GetValue();
}

bool CSimpleUnitsDlg::ApplyToNewData() const
{
    return m_new_data->GetValue();
}

void CSimpleUnitsDlg::OnModeSelected(wxCommandEvent&)
{
    // The combo box already holds the new mode while the boxes still hold entries of the old one.
    // Reading therefore has to come first; writing first would replace what the user typed.
    ReadDataFromDialog();
    WriteDataToDialog();
}

void CSimpleUnitsDlg::OnUnitsOff(wxCommandEvent&)
{
    // Back to the unit the samples were recorded in, when the caller named it.
    wxString unit = m_recorded_unit;
    // The name is chosen in the order recorded unit, the record's default unit, then "Volts" when
    // there is no record. Leading blanks are stripped, so "  mV" becomes "mV".
    if (unit.empty())
        unit = m_units ? m_units->m_default_unit_name : wxString(_("Volts"));
    m_model.UnitsOff(unit.Strip(wxString::leading));
    WriteDataToDialog();
}
