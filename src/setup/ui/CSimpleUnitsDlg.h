// "Simple Units Conversion": the linear calibration of one channel (displayed value = slope × raw
// value + offset) and its unit name, entered as two points, as slope and offset, or as the offset
// alone. Bound either to a channel's units record (no cursors) or to a display channel and the
// two cursors, whose displayed values start the two points. The dialog changes no record: after
// OK the caller reads the slope, offset, unit name and the two boxes. OK is refused, with a
// message, while the calibration read has a slope of 0 or is not finite.
#pragma once

#include <wx/dialog.h>

#include "setup/SimpleUnitsModel.h"

class CChannelUnitsSettings;
class CDisplayChannel;
class wxCheckBox;
class wxComboBox;
class wxSizer;
class wxStaticText;
class wxTextCtrl;

class CSimpleUnitsDlg : public wxDialog
{
public:
    enum
    {
        ID_MODE = 16911,
        ID_ALL_BLOCKS = 16912,
        ID_NEW_DATA = 16913,
        ID_RAW1 = 16914,
        ID_UNITS1 = 16915,
        ID_RAW2 = 16916,
        ID_UNITS2 = 16917,
        ID_UNIT_NAME = 16918,
        ID_WARNING = 16919,
        ID_UNITS_OFF = 16920,
    };

    // Bound to a units record only.
    CSimpleUnitsDlg(wxWindow* parent, CChannelUnitsSettings* units, wxWindowID id, const wxString& caption,
                    const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                    long style = wxDEFAULT_DIALOG_STYLE);
    // Bound to a display channel and the cursors' display-point indexes (-1 when absent).
    CSimpleUnitsDlg(wxWindow* parent, CDisplayChannel* channel, long cursor1, long cursor2, wxWindowID id,
                    const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);

    // The unit "Units Off" returns to: the one the channel's samples were recorded or imported in
    // (empty: the units record's default unit).
    void SetRecordedUnit(const wxString& unit) { m_recorded_unit = unit; }

    void WriteDataToDialog();
    void ReadDataFromDialog();
    bool TransferDataFromWindow() override;

    double GetSlope() const { return m_model.Slope(); }
    double GetOffset() const { return m_model.Offset(); }
    wxString GetUnitName() const { return m_model.UnitName(); }
    bool ApplyToAllBlocks() const;
    bool ApplyToNewData() const;

private:
    void Build(const wxString& caption);
    void OnModeSelected(wxCommandEvent& event);
    void OnUnitsOff(wxCommandEvent& event);

    SimpleUnitsModel m_model;
    CChannelUnitsSettings* m_units = nullptr;
    wxString m_recorded_unit;
    long m_cursor1 = -1;
    long m_cursor2 = -1;

    wxComboBox* m_mode = nullptr;
    wxCheckBox* m_all_blocks = nullptr;
    wxCheckBox* m_new_data = nullptr;
    wxStaticText* m_first_label = nullptr;
    wxTextCtrl* m_raw1 = nullptr;
    wxStaticText* m_first_arrow = nullptr;
    wxTextCtrl* m_units1 = nullptr;
    wxStaticText* m_second_label = nullptr;
    wxTextCtrl* m_raw2 = nullptr;
    wxStaticText* m_second_arrow = nullptr;
    wxTextCtrl* m_units2 = nullptr;
    wxSizer* m_second_row = nullptr;
    wxTextCtrl* m_unit_name = nullptr;
    wxStaticText* m_warning = nullptr;
};
