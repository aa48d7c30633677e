// The set-up of automatic blood-pressure marking: channel, stretch of the recording, first mark
// number, whether the cycles are found on the pressure's derivative, the points of each cycle to
// mark and the per-cycle values for the journal, with a preview of the pressure (and its
// normalised derivative), two level cursors and the points found between them. On OK the caller
// reads the request with GetDataFromDialog; the document marks.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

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

class CLVEDPAutoMarkDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CLVEDPAutoMarkDialog);
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_LVEDP_CH_COMBOBOX = 10110,
        ID_LVEDP_START_COMBOBOX,
        ID_LVEDP_STOP_COMBOBOX,
        ID_LVEDP_MARK_INDEX_SPIN,
        ID_LVEDP_JOURNAL_LISTBOX,
        ID_LVEDP_DERIVATIVE_CHECKBOX,
        ID_LVEDP_PREVIEW_BUTTON,
        ID_LVEDP_GRAPH,
    };
    // Where the graph's cursors stand until they are dragged.
    static constexpr float FIRST_CURSOR = -0.5f;
    static constexpr float SECOND_CURSOR = 0.5f;
    // The request's option bit: the cycles are found on the derivative.
    static constexpr uint32_t USE_DERIVATIVE = 0x40;

    CLVEDPAutoMarkDialog();
    CLVEDPAutoMarkDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                         const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                         long style = wxDEFAULT_DIALOG_STYLE);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE);

    void UpdateDialogWithData(CPtlDocument* document);
    CAutoMarkData GetDataFromDialog();
    void OnChChanged();
    void DrawGraph();

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    CGenGraph* GetGraph() const { return m_graph; }
    const automark::CPressurePreview& GetPreview() const { return m_preview; }
    // The points the last preview marked.
    const automark::PressurePoints& GetPreviewPoints() const { return m_points; }

private:
    void CreateControls();
    void OnQrsChComboboxSelected(wxCommandEvent&) { OnChChanged(); }
    void OnQrsStartComboboxSelected(wxCommandEvent&) {}
    void OnQrsStopComboboxSelected(wxCommandEvent&) {}
    void OnQrsPreviewButtonClick(wxCommandEvent&) { DrawGraph(); }

    wxComboBox* m_channel = nullptr;
    wxComboBox* m_start = nullptr;
    wxComboBox* m_stop = nullptr;
    wxSpinCtrl* m_mark_index = nullptr;
    std::vector<std::pair<wxCheckBox*, uint32_t>> m_point_boxes;
    wxListBox* m_journal = nullptr;
    wxCheckBox* m_use_derivative = nullptr;
    CGenGraph* m_graph = nullptr;
    CPtlDocument* m_document = nullptr;
    automark::CPressurePreview m_preview;
    automark::PressurePoints m_points;
};
