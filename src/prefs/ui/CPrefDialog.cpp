/*
 * Runs the Preferences dialog as one cycle: ShowPreferencesDialog constructs it, fills the pages,
 * shows it modally and saves after OK. The page mask decides which page pointers are set; the
 * others stay null, and the later steps test them. The Channel, Stimulator and Options pages are
 * given the addresses of m_settings and m_display, which go to the document at the end of the
 * save. Deleting a computed channel takes effect on the Views and Events pages at once and is also
 * recorded for the document.
 */
#include "prefs/ui/CPrefDialog.h"

#include <wx/notebook.h>
#include <wx/sizer.h>

#include "app/CPtlDocument.h"
#include "common/TraceLog.h"
#include "common/ui/DialogCreation.h"
#include "prefs/ChannelPageRules.h"
#include "prefs/ui/CChPrefPanel.h"
#include "prefs/ui/CDsplPrefPanel.h"
#include "prefs/ui/CViewEditPanel.h"
#include "stimulator/ui/CEventPref.h"
#include "stimulator/ui/COutSeqPref.h"
#include "stimulator/ui/CStimPrefPanel.h"

wxBEGIN_EVENT_TABLE(CPrefDialog, wxDialog)
    EVT_NOTEBOOK_PAGE_CHANGED(CPrefDialog::ID_NOTEBOOK, CPrefDialog::OnNotebookPageChanged)
wxEND_EVENT_TABLE()

CPrefDialog::CPrefDialog(wxWindow* parent, int pages, const CAcquisitionSettings& settings, CChartDialogs* dialogs,
                         wxWindowID id, const wxString& caption, const wxPoint& pos, const wxSize& size, long style)
    : m_pages(pages), m_settings(settings), m_dialogs(dialogs)
{
    // CreateControls reads m_pages and m_settings, so both are set in the initialiser list before
    // the callback is handed over.
    CreateProgramDialog(*this, parent, id, caption, pos, size, style, [this] { CreateControls(); });
}

void CPrefDialog::CreateControls()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    SetSizer(top);
    // No entry of PageBits uses 0x40, so the bit is dropped from the mask that GetPageMask
    // reports: 0xC1 becomes 0x81, Channel and Views.
    m_pages &= ~0x40;
    // A device without stimulator outputs has no Stimulator page, whatever the caller asked.
    if (m_settings.m_num_dac_ch <= 0)
        m_pages &= ~STIMULATOR_PREFERENCES;
    m_notebook = new wxNotebook(this, ID_NOTEBOOK, wxDefaultPosition, wxDefaultSize, wxNB_TOP);
    if (m_pages & CHANNEL_PREFERENCES) {
        m_channel = new CChPrefPanel(m_notebook);
        m_notebook->AddPage(m_channel, _("Channel"));
    }
    if (m_pages & STIMULATOR_PREFERENCES) {
        m_stimulator = new CStimPrefPanel(m_notebook);
        m_notebook->AddPage(m_stimulator, _("Stimulator"));
    }
    if (m_pages & VIEW_PREFERENCES) {
        m_views = new CViewEditPanel(m_notebook);
        m_notebook->AddPage(m_views, _("Views"));
    }
    if (m_pages & OUTPUT_SEQ_PREFERENCES) {
        m_sequences = new COutSeqPref(m_notebook);
        m_notebook->AddPage(m_sequences, _("Sequences"));
    }
    if (m_pages & USER_PREFERENCES) {
        m_options = new CDsplPrefPanel(m_notebook);
        m_notebook->AddPage(m_options, _("Options"));
    }
    if (m_pages & EVENTS_PREFERENCES) {
        m_events = new CEventPref(m_notebook);
        m_notebook->AddPage(m_events, _("Events"));
    }
    // A deleted sequence renumbers the events that launch sequences by position.
    if (m_sequences && m_events) {
        // Both pages belong to the same notebook, so the captured pointer stays usable while the
        // user works in the dialog.
        CEventPref* events = m_events;
        m_sequences->SetSequenceRemovedHandler([events](int index) { events->OnSequenceRemoved(index); });
    }
    // A deleted computed channel renumbers the channels the views show and the events watch.
    if (m_channel)
        m_channel->SetCompChannelRemovedHandler([this](int k) { OnCompChannelRemoved(k); });
    top->Add(m_notebook, 1, wxEXPAND | wxALL, 5);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 5);
}

void CPrefDialog::ReadSettingsFromDocument(CPtlDocument* document)
{
    if (!document)
        return;
    const double display_length = document->m_display_length;
    // The display copy is refreshed before the Channel and Options pages receive its address.
    m_display = document->GetDisplaySettings();
    if (m_channel) {
        m_channel->SetFunctionSetups(m_dialogs, document);
        m_channel->SetAcquisitionSettings(&m_settings, static_cast<float>(display_length), &m_display);
    }
    if (m_options)
        m_options->SetDisplaySettings(&m_display);
    if (m_stimulator)
        m_stimulator->SetAcquisitionSettings(&m_settings);
    if (m_views)
        m_views->SetSettings(&m_settings, document->GetViews(), document->GetCurrentViewIndex());
    if (m_sequences) {
        // The call needs an index argument; its value is not used afterwards.
        int current = 0;
        document->GetStatesAndSequences(m_sequences->m_states, m_sequences->m_sequences, current);
        m_sequences->SetSettings(&m_settings);
    }
    // The sequences are loaded before this step because the Events page gets a pointer to the
    // Sequences page's own vector. Without that page it gets null.
    if (m_events)
        m_events->SetEventVector(document->GetEventVector(), m_sequences ? &m_sequences->m_sequences : nullptr,
                                 &m_settings, document->GetDisplayChPointerVector());
    // The size is worked out after the pages are filled, and SetSizeHints makes the fitted size
    // the minimum.
    Layout();
    GetSizer()->SetSizeHints(this);
}

void CPrefDialog::SaveSettingsToDocument(CPtlDocument* document)
{
    if (!document)
        return;
    // Starts from the document's own length, so that the same value is written back when there is
    // no Channel page to supply another.
    double display_length = document->m_display_length;
    // Channels deleted here: what the pages did not edit follows them in the document.
    document->RenumberAfterCompChannelRemovals(m_removed_comp_channels, !m_events, !m_views);
    WriteTraceLine(wxT("CPrefDialog::SaveSettingsToDocument 1 display length"));
    if (m_views) {
        document->GetViews() = m_views->GetSettings(&m_settings);
        WriteTraceLine(wxT("CPrefDialog::SaveSettingsToDocument 2 views"));
    }
    if (m_channel) {
        m_channel->UpdateAcquisitionSettings(display_length);
        WriteTraceLine(wxT("CPrefDialog::SaveSettingsToDocument 3 channels"));
    }
    if (m_options) {
        m_options->GetNewDisplaySettings(&m_display);
        WriteTraceLine(wxT("CPrefDialog::SaveSettingsToDocument 4 options"));
    }
    if (m_stimulator) {
        m_stimulator->UpdateAcquisitionSettings();
        WriteTraceLine(wxT("CPrefDialog::SaveSettingsToDocument 5 stimulator"));
    }
    if (m_sequences) {
        m_sequences->GetSettings();
        document->SetStatesAndSequences(m_sequences->m_states, m_sequences->m_sequences);
        WriteTraceLine(wxT("CPrefDialog::SaveSettingsToDocument 6 sequences"));
    }
    if (m_events) {
        std::vector<CEvent> events = m_events->GetEventVector();
        document->SetEventVector(events);
        WriteTraceLine(wxT("CPrefDialog::SaveSettingsToDocument 7 events"));
    }
    document->m_display_length = display_length;
    WriteTraceLine(wxT("CPrefDialog::SaveSettingsToDocument 8 display length"));
    // Must follow the Options step above, which brings that page's edits into m_display.
    document->SetDisplaySettings(m_display);
    WriteTraceLine(wxT("CPrefDialog::SaveSettingsToDocument 9 display settings"));
    // Must follow the Channel and Stimulator steps, since those pages hold a pointer to m_settings
    // and update it there.
    document->SetAcquisitionSettings(m_settings, true, true);
    WriteTraceLine(wxT("CPrefDialog::SaveSettingsToDocument 10 acquisition settings"));
}

void CPrefDialog::OnCompChannelRemoved(int k)
{
    // Each index counts in the numbering left by the deletions before it, so the order matters:
    // deleting 1 and then 1 again removes the channels that were first numbered 1 and 2.
    m_removed_comp_channels.push_back(k);
    if (m_views) {
        // Refilling the page needs the current view passed back in, so it is read first.
        const int current = m_views->Model().CurrentView();
        // The views are taken from the page rather than from the document, so edits not yet saved
        // survive the renumbering.
        std::vector<CMainWinChView> views = m_views->GetSettings(&m_settings);
        chpage::RenumberViewsAfterRemoval(views, k);
        m_views->SetSettings(&m_settings, views, current);
    }
    if (m_events)
        m_events->OnCompChannelRemoved(k);
}

bool CPrefDialog::TransferDataFromWindow()
{
    // The standard OK handling closes the dialog only if this method returns true, so each false
    // here keeps it open.
    if (!wxDialog::TransferDataFromWindow())
        return false;
    // An empty refusal text means that the stimulator table can be read.
    if (!m_stimulator || m_stimulator->TableRefusal(nullptr, nullptr).empty())
        return true;
    // The page is looked up by pointer because its position depends on which pages the mask let
    // in. It is brought to the front so that the user can see the table that holds up OK.
    const int page = m_notebook->FindPage(m_stimulator);
    if (page != wxNOT_FOUND)
        m_notebook->SetSelection(static_cast<size_t>(page));
    return m_stimulator->TableReadable();
}

void CPrefDialog::OnNotebookPageChanged(wxBookCtrlEvent& event)
{
    // Sequences and channels may have been edited on the page just left, so the Events page
    // refreshes what it shows of them.
    if (m_events)
        m_events->UpdateSequenceandChTitle();
    if (m_stimulator && event.GetSelection() == 1)
        m_stimulator->ActivateGraph();
    // Lets the event go on to the notebook's own handling and to other handlers.
    event.Skip();
}

bool ShowPreferencesDialog(wxWindow* parent, int pages, CPtlDocument* document, CChartDialogs& dialogs)
{
    // A missing document or missing settings give the same false as Cancel, so a caller cannot
    // tell them apart.
    if (!document || !document->GetAcquisitionSettings())
        return false;
    // The constructor copies the settings it is given; the pages then edit that copy.
    CPrefDialog dialog(parent, pages, *document->GetAcquisitionSettings(), &dialogs);
    dialog.ReadSettingsFromDocument(document);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    dialog.SaveSettingsToDocument(document);
    return true;
}
