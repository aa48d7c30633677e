// A set-up that chooses the first three source channels of a computed channel, each from a list
// of the channels before it; the wall-stress and sonomicrometry set-ups are two of them. It edits
// computed channel `index` of acquisition settings and touches nothing else of the record.
#pragma once

#include <array>

#include <wx/dialog.h>

#include "model/CSourceChannelList.h"

class CAcquisitionSettings;
class wxComboBox;

class CThreeSourceDlg : public wxDialog
{
public:
    static constexpr int ID_FIRST_SOURCE = 17740;
    static constexpr int kSources = 3;

    // Offers the channels before computed channel `index` in every list and selects its sources;
    // a source that is not offered shows no selection.
    void SetDialogParameters(const CAcquisitionSettings* settings, int index);
    // Writes the three chosen sources; a list without a selection keeps the record's channel.
    void GetSettings(CAcquisitionSettings* settings);

protected:
    CThreeSourceDlg() = default;
    // Creates the dialog with one labelled list per source.
    bool CreateWithLabels(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                          const wxSize& size, long style, const std::array<wxString, kSources>& labels,
                          const char* trace_name);

private:
    const char* m_trace_name = "";
    int m_cur_ch_index = -1;
    std::array<wxComboBox*, kSources> m_combos {};
    std::array<CSourceChannelList, kSources> m_lists;
};
