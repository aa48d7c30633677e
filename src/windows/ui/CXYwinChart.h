// A channel strip of the XY and spectrum windows: the analysis strip with a caption and a channel
// combo box in its title bar in place of the channel title. The window resolves the chosen
// channel id (m_channel_id, read after the combo box event, which travels on to the window) and
// hands the display channel back with SetDsplChannel.
//
// The marker strip of the XY window is this strip with a general canvas holding two horizontal
// threshold cursors; the threshold search is its own.
#pragma once

#include <map>
#include <vector>

#include <wx/string.h>

#include "windows/ui/CAwinChart.h"

class wxComboBox;
class wxStaticText;

class CXYwinChart : public CAwinChart
{
    wxDECLARE_DYNAMIC_CLASS(CXYwinChart);

public:
    enum
    {
        ID_CAPTION = 16611,
        ID_CHANNEL_COMBO = 16612,
        // Client data of the marker strip's "None" entry.
        NO_CHANNEL_ID = 1000,
    };

    CXYwinChart() = default;
    CXYwinChart(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                const wxString& caption);
    bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                const wxString& caption);

    // The combo box lists `titles` (channel id to title, ascending ids) and selects `id`'s entry;
    // a negative id selects the first entry ("None" where the strip offers it).
    void SetChTitles(const std::map<int, wxString>& titles, int id);
    // Moves the two time cursors (display point indexes) through the canvas.
    void SetCursorPosition(long c1, long c2);

    // ---- Inspection
    wxComboBox* GetChannelCombo() const { return m_combo; }
    wxStaticText* GetCaption() const { return m_caption; }

    // ---- Event handlers
    void OnChannelMenuClick(wxCommandEvent& event);
    void OnChannelContextMenu(wxContextMenuEvent& event);
    void OnChannelSelected(wxCommandEvent& event);
    void OnStripLeftDown(wxMouseEvent& event);
    void OnAddChDataToJournal(wxCommandEvent& event);
    void OnInvert(wxCommandEvent& event);

    // The channel id of the entry chosen last, or the id given to SetChTitles.
    int m_channel_id = 0;

    static int m_xy_current_ch_id;
    static int m_xy_grid_fn_start_pos;

protected:
    void CreateTitle(wxSizer& bar) override;
    void ShowTitle() override;
    int& CurrentId() override { return m_xy_current_ch_id; }
    int& FnStartPos() override { return m_xy_grid_fn_start_pos; }
    // The items of the channel menu after the journal items.
    virtual void AppendChannelMenu(wxMenu& menu);
    // Whether the combo box starts with a "None" entry.
    virtual bool OffersNone() const { return false; }

    wxString m_caption_text;
    wxStaticText* m_caption = nullptr;
    wxComboBox* m_combo = nullptr;

    wxDECLARE_EVENT_TABLE();
};

class CXYwinMarkerChart : public CXYwinChart
{
    wxDECLARE_DYNAMIC_CLASS(CXYwinMarkerChart);

public:
    CXYwinMarkerChart() = default;
    CXYwinMarkerChart(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                      const wxString& caption);

    // The window's marker list (not owned), rewritten by every marker search.
    void SetMarkerVector(std::vector<int>* markers) { m_marker_vector = markers; }
    // Binds the marker channel (null: none), places the thresholds and searches the markers.
    void SetDsplChannel(CDisplayChannel* channel);
    // The markers between the two threshold levels: one per excursion, at its largest point.
    void CalcMarkerPositions();

    void OnThresholdsMove(wxCommandEvent& event);

    static int m_marker_current_ch_id;
    static int m_marker_grid_fn_start_pos;

protected:
    CtvxBaseGraph* CreateGraph() override;
    void AfterBinding() override {}
    int& CurrentId() override { return m_marker_current_ch_id; }
    int& FnStartPos() override { return m_marker_grid_fn_start_pos; }
    void AppendChannelMenu(wxMenu& menu) override;
    bool OffersNone() const override { return true; }

    std::vector<int>* m_marker_vector = nullptr;

    wxDECLARE_EVENT_TABLE();
};
