// The set-up of automatic ECG marking: channel, stretch of the recording, first mark number,
// highest heart rate, the points of each beat to mark and the per-beat values for the journal,
// with a preview of the R-wave detector, two threshold cursors and the R peaks found between
// them. On OK the caller reads the request with GetDataFromDialog; the document marks.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/spinctrl.h>

#include "analysis/AutoMarkSetup.h"
#include "datamodule/CAutoMarkData.h"

class CGenGraph;
class CPtlDocument;

class CQRSAutoMarkDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CQRSAutoMarkDialog);
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_QRS_CH_COMBOBOX = 10010,
        ID_QRS_START_COMBOBOX,
        ID_QRS_STOP_COMBOBOX,
        ID_QRS_MARK_INDEX_SPIN,
        ID_QRS_MAX_RATE_SPIN,
        ID_QRS_JOURNAL_LISTBOX,
        ID_QRS_PREVIEW_BUTTON,
        ID_CH_BUTTON_ZOOMIN,
        ID_CH_BUTTON_ZOOMOUT,
        ID_QRS_GRAPH,
    };
    // The cursor heights a loaded channel starts with.
    static constexpr float FIRST_CURSOR = -0.9f;
    static constexpr float SECOND_CURSOR = 0.0f;

    CQRSAutoMarkDialog();
    CQRSAutoMarkDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                       const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                       long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    void UpdateDialogWithData(CPtlDocument* document);
    CAutoMarkData GetDataFromDialog();
    void OnChChanged();
    void DrawGraph();

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    CGenGraph* GetGraph() const { return m_graph; }
    const automark::CEcgPreview& GetPreview() const { return m_preview; }

private:
    void CreateControls();
    void OnQrsChComboboxSelected(wxCommandEvent&) { OnChChanged(); }
    void OnQrsStartComboboxSelected(wxCommandEvent&) {}
    void OnQrsStopComboboxSelected(wxCommandEvent&) {}
    void OnQrsPreviewButtonClick(wxCommandEvent&) { DrawGraph(); }
    // The zoom buttons are kept for the layout; they change nothing.
    void OnChButtonZoominClick(wxCommandEvent&) {}
    void OnChButtonZoomoutClick(wxCommandEvent&) {}

    wxComboBox* m_channel = nullptr;
    wxComboBox* m_start = nullptr;
    wxComboBox* m_stop = nullptr;
    wxSpinCtrl* m_mark_index = nullptr;
    wxSpinCtrl* m_max_rate = nullptr;
    std::vector<std::pair<wxCheckBox*, uint32_t>> m_point_boxes;
    wxListBox* m_journal = nullptr;
    CGenGraph* m_graph = nullptr;
    CPtlDocument* m_document = nullptr;
    automark::CEcgPreview m_preview;
};
