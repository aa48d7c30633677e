// "Advanced Units Conversion Dialog": converts a channel's units from two regions of its trace.
// Four movable cursors enclose a left and a right region; the dialog shows each region's mean in
// raw units and in current units, the user types the values the regions stand for in the new
// units, and OK derives the slope and offset through the two points, carries the display range
// into the new units and writes both with the unit name into the caller's units record. OK is
// refused, with a message, while that slope would be 0 or not finite.
#pragma once

#include <vector>

#include <wx/dialog.h>

class CChannelUnitsSettings;
class CDisplayChannel;
class CFloatSpin;
class CGenGraph;
class wxCheckBox;
class wxTextCtrl;

class CAdvancedUnitsConversionDialog : public wxDialog
{
public:
    enum
    {
        ID_GRAPH = 16931,
        ID_NEXT_BLOCK = 16932,
        ID_ALL_BLOCKS = 16933,
        ID_LEFT_RAW = 16934,
        ID_LEFT_UNITS = 16935,
        ID_RIGHT_RAW = 16936,
        ID_RIGHT_UNITS = 16937,
        ID_UNIT_NAME = 16938,
        ID_UNITS_OFF = 16939,
    };

    CAdvancedUnitsConversionDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                                   const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                                   long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    // Binds the channel, places the four cursors around cursor 1 and cursor 2 (display-point
    // indexes, -1 when absent) and fills the region means.
    void SetDialogParameters(CDisplayChannel* channel, long cursor1, long cursor2);
    // Writes the new slope, offset, display range and unit name into `units`.
    void UpdateDisplayChannelFromDialog(CChannelUnitsSettings& units);
    bool TransferDataFromWindow() override;

    bool ApplyToAllBlocks() const;
    bool ApplyToNextBlock() const;
    const std::vector<float>& GetCursorPositions() const { return m_positions; }

private:
    void CreateControls();
    void CalculateCurValues();
    // The slope and offset through the two points as they stand; false while the raw values are
    // equal (the current calibration stays).
    void CalculateSlopeOffset(double& slope, double& offset) const;
    void OnCursorsChanged(wxCommandEvent& event);
    void OnUnitsOff(wxCommandEvent& event);

    CDisplayChannel* m_channel = nullptr;
    double m_slope = 1.0;
    double m_offset = 0.0;
    int m_points = 0;
    std::vector<float> m_positions;

    CGenGraph* m_graph = nullptr;
    wxCheckBox* m_next_block = nullptr;
    wxCheckBox* m_all_blocks = nullptr;
    CFloatSpin* m_left_raw = nullptr;
    CFloatSpin* m_left_units = nullptr;
    CFloatSpin* m_right_raw = nullptr;
    CFloatSpin* m_right_units = nullptr;
    wxTextCtrl* m_unit_name = nullptr;
};
