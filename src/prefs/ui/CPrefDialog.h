// The Preferences notebook. It edits copies of the document's acquisition and display settings and
// the document's views, output states and sequences, and events on up to six pages chosen by a page
// mask, and hands all of them back to the document, in one fixed order, only when the user accepts
// it: Cancel leaves the document as it was. The one exception is the online calculation set-ups
// opened from the Channel page, which write the document's online records at once.
#pragma once

#include <vector>

#include <wx/dialog.h>

#include "model/CAcquisitionSettings.h"
#include "model/CDisplaySettings.h"

class CChartDialogs;
class CChPrefPanel;
class CDsplPrefPanel;
class CEventPref;
class COutSeqPref;
class CPtlDocument;
class CStimPrefPanel;
class CViewEditPanel;
class wxBookCtrlEvent;
class wxNotebook;

class CPrefDialog : public wxDialog
{
    wxDECLARE_EVENT_TABLE();

public:
    enum PageBits
    {
        CHANNEL_PREFERENCES = 0x01,
        STIMULATOR_PREFERENCES = 0x04,
        USER_PREFERENCES = 0x08,
        OUTPUT_SEQ_PREFERENCES = 0x10,
        EVENTS_PREFERENCES = 0x20,
        VIEW_PREFERENCES = 0x80,
    };
    enum
    {
        ID_NOTEBOOK = 16000,
    };

    // `dialogs` opens the function set-ups of the Channel page (may be null: they answer Cancel).
    CPrefDialog(wxWindow* parent, int pages, const CAcquisitionSettings& settings, CChartDialogs* dialogs = nullptr,
                wxWindowID id = wxID_ANY, const wxString& caption = _("Preferences Dialog"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);

    // Fills every page from the document and the dialog's copies.
    void ReadSettingsFromDocument(CPtlDocument* document);
    // Hands every page's result to the document: views, channel page, options, stimulator,
    // sequences, events, display length, display settings, acquisition settings (announced).
    void SaveSettingsToDocument(CPtlDocument* document);

    void OnNotebookPageChanged(wxBookCtrlEvent& event);
    // OK: a stimulator table with a cell that is no number keeps the dialog open on that cell.
    bool TransferDataFromWindow() override;

    int GetPageMask() const { return m_pages; }
    wxNotebook* GetNotebook() const { return m_notebook; }
    CAcquisitionSettings& GetSettingsCopy() { return m_settings; }
    CChPrefPanel* GetChannelPage() const { return m_channel; }
    CStimPrefPanel* GetStimulatorPage() const { return m_stimulator; }
    CDsplPrefPanel* GetOptionsPage() const { return m_options; }
    COutSeqPref* GetSequencesPage() const { return m_sequences; }
    CEventPref* GetEventsPage() const { return m_events; }
    CViewEditPanel* GetViewsPage() const { return m_views; }

private:
    void CreateControls();
    // Computed channel `k` was deleted on the Channel page: the Views and Events pages follow.
    void OnCompChannelRemoved(int k);

    int m_pages;
    CAcquisitionSettings m_settings;
    CDisplaySettings m_display;
    CChartDialogs* m_dialogs;
    wxNotebook* m_notebook = nullptr;
    CChPrefPanel* m_channel = nullptr;
    CStimPrefPanel* m_stimulator = nullptr;
    CDsplPrefPanel* m_options = nullptr;
    COutSeqPref* m_sequences = nullptr;
    CEventPref* m_events = nullptr;
    CViewEditPanel* m_views = nullptr;
    // The computed channels deleted on the Channel page, in order.
    std::vector<int> m_removed_comp_channels;
};

// The main frame's Preferences, Edit Sequence and Edit View: the dialog with `pages` on the
// document's current settings; true after OK, when the pages have been handed to the document.
bool ShowPreferencesDialog(wxWindow* parent, int pages, CPtlDocument* document, CChartDialogs& dialogs);
