// The set-up of automatic peak (maximum-response) marking: channel, stretch of the document, how
// each response window begins and ends, the peak type, the baseline, pulse-width and threshold
// levels, where marks go and the per-peak values for the journal. On OK the caller reads the
// request with GetDataFromDialog; the document finds the peaks and marks.
//
// A new dialog covers the whole recording: one window from each block's start to its end, marked
// at its maximum. The choices read by GetDataFromDialog are kept for the rest of the session and
// shown again the next time the dialog opens.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/dialog.h>
#include <wx/listbox.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "datamodule/CAutoMarkData.h"

class CFloatSpin;
class CPtlDocument;

class CMaxRespAutoMarkDlg : public wxDialog
{
    wxDECLARE_DYNAMIC_CLASS(CMaxRespAutoMarkDlg);
    wxDECLARE_EVENT_TABLE();

public:
    enum
    {
        ID_MAXRESP_CH_COMBOBOX = 10210,
        ID_MAXRESP_START_COMBOBOX,
        ID_MAXRESP_STOP_COMBOBOX,
        ID_MAXRESP_MARK_INDEX_SPIN,
        ID_MAXRESP_MAX_CHECKBOX,
        ID_MAXRESP_MIN_CHECKBOX,
        ID_MAXRESP_JOURNAL_LISTBOX,
        ID_SEL_START_COMBOBOX,
        ID_SEL_START_TEXT,
        ID_SEL_START_OFFSET,
        ID_SEL_STOP_COMBOBOX,
        ID_SEL_STOP_TEXT,
        ID_SEL_STOP_OFFSET,
        ID_PEAK_TYPE_CHOICE,
        ID_BASELINE_SPIN,
        ID_PULSE_WIDTH_SPIN,
        ID_UPPER_THRESHOLD_SPIN,
        ID_LOWER_THRESHOLD_SPIN,
    };
    // The request's point bits: a mark at the largest and at the smallest sample of each response.
    static constexpr uint32_t MARK_MAXIMUM = 0x1;
    static constexpr uint32_t MARK_MINIMUM = 0x2;

    CMaxRespAutoMarkDlg();
    CMaxRespAutoMarkDlg(wxWindow* parent, wxWindowID id, const wxString& caption,
                        const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                        long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    void UpdateDialogWithData(CPtlDocument* document);
    CAutoMarkData GetDataFromDialog();
    // OK: refused, with the message naming the row, while a crossing choice has no number beside
    // it.
    bool TransferDataFromWindow() override;
    // Drops the choices kept for the session: the next dialog opens with the defaults.
    static void ForgetSessionSettings();

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

private:
    void CreateControls();
    void OnMaxrespChComboboxSelected(wxCommandEvent&) {}
    void OnMaxrespStartComboboxSelected(wxCommandEvent&) {}
    void OnMaxrespStopComboboxSelected(wxCommandEvent&) {}
    void OnSelStartComboboxSelected(wxCommandEvent&);
    void OnSelStopComboboxSelected(wxCommandEvent&);
    // Shows the choices kept for the session, each where the document still offers it.
    void RestoreSessionSettings();

    wxComboBox* m_channel = nullptr;
    wxComboBox* m_start = nullptr;
    wxComboBox* m_stop = nullptr;
    wxSpinCtrl* m_mark_index = nullptr;
    wxCheckBox* m_mark_max = nullptr;
    wxCheckBox* m_mark_min = nullptr;
    wxListBox* m_journal = nullptr;
    wxComboBox* m_sel_start = nullptr;
    wxTextCtrl* m_sel_start_text = nullptr;
    CFloatSpin* m_sel_start_offset = nullptr;
    wxComboBox* m_sel_stop = nullptr;
    wxTextCtrl* m_sel_stop_text = nullptr;
    CFloatSpin* m_sel_stop_offset = nullptr;
    wxChoice* m_peak_type = nullptr;
    wxSpinCtrl* m_baseline = nullptr;
    wxSpinCtrl* m_pulse_width = nullptr;
    wxSpinCtrl* m_upper = nullptr;
    wxSpinCtrl* m_lower = nullptr;
    CPtlDocument* m_document = nullptr;
};
