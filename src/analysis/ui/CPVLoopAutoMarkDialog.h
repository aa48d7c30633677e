// The set-up of automatic pressure-volume loop marking: pressure and volume channels, stretch of
// the document, first beat number, the tau fitting limit, the points of each beat to mark and the
// per-beat values for the journal, with a preview of the pressure and two level cursors. On OK
// the caller reads the request with GetDataFromDialog; the document marks.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/spinctrl.h>

#include "analysis/AutoMarkSetup.h"
#include "datamodule/CAutoMarkData.h"

class CGenGraph;
class CPtlDocument;

class CPVLoopAutoMarkDialog : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CPVLoopAutoMarkDialog);
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_PV_PCH_COMBOBOX = 10310,
        ID_PV_VCH_COMBOBOX,
        ID_PV_START_COMBOBOX,
        ID_PV_STOP_COMBOBOX,
        ID_PV_MARK_INDEX_SPIN,
        ID_PV_FIT_SPIN,
        ID_PV_JOURNAL_LISTBOX,
        ID_PV_GRAPH,
    };
    // Where the graph's cursors stand until they are dragged.
    static constexpr float FIRST_CURSOR = -0.5f;
    static constexpr float SECOND_CURSOR = 0.5f;

    CPVLoopAutoMarkDialog();
    CPVLoopAutoMarkDialog(wxWindow* parent, wxWindowID id, const wxString& caption,
                          const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxSize(800, 600),
                          long style = wxDEFAULT_DIALOG_STYLE | wxMAXIMIZE_BOX | wxRESIZE_BORDER);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxSize(800, 600),
                long style = wxDEFAULT_DIALOG_STYLE | wxMAXIMIZE_BOX | wxRESIZE_BORDER);

    // Fills the controls and the preview; true once filled.
    bool UpdateDialogWithData(CPtlDocument* document);
    CAutoMarkData GetDataFromDialog();
    void OnChChanged();
    void DrawGraph() {}

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString& name);
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    CGenGraph* GetGraph() const { return m_graph; }
    const automark::CPvLoopPreview& GetPreview() const { return m_preview; }

private:
    void CreateControls();
    void OnPvPchComboboxSelected(wxCommandEvent&) { OnChChanged(); }
    void OnPvVchComboboxSelected(wxCommandEvent& event) { event.Skip(); }
    void OnPvStartComboboxSelected(wxCommandEvent&) {}
    void OnPvStopComboboxSelected(wxCommandEvent&) {}

    wxComboBox* m_pressure = nullptr;
    wxComboBox* m_volume = nullptr;
    wxComboBox* m_start = nullptr;
    wxComboBox* m_stop = nullptr;
    wxSpinCtrl* m_fit = nullptr;
    wxSpinCtrl* m_mark_index = nullptr;
    std::vector<std::pair<wxCheckBox*, uint32_t>> m_point_boxes;
    wxListBox* m_journal = nullptr;
    CGenGraph* m_graph = nullptr;
    CPtlDocument* m_document = nullptr;
    automark::CPvLoopPreview m_preview;
};
