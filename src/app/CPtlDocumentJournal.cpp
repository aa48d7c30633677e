// The tables the document builds for the journal from the channels of the current view.
#include "app/CPtlDocument.h"

#include "app/DocumentTrace.h"
#include "common/BusyIndicator.h"

namespace {

// Rows are written side by side when the caller asks for it or the display settings say so.
bool Horizontal(const CDisplaySettings& settings, bool horizontal)
{
    return horizontal || settings.m_startup_option_3;
}

} // namespace

wxString CPtlDocument::OnAddTitleToJournal(int kind, bool horizontal)
{
    CBusyScope busy;
    const bool h = Horizontal(m_data_module.GetDisplaySettings(), horizontal);
    const wxString s = m_data_module.GetDataSeparator();
    const std::vector<CDisplayChannel*> channels = ExportChannelList();
    wxString text;
    if (kind == 0) {
        for (CDisplayChannel* channel : channels)
            text += channel->GetTitle() + s;
        text += wxT("\n");
    } else if (h) {
        // The channel titles above the function names, one column per function and channel.
        for (CDisplayChannel* channel : channels)
            text += m_data_module.OnAddTitleToJournal(kind, channel->GetTitle(), 2);
        text += wxT("\n");
        for (CDisplayChannel* channel : channels)
            text += m_data_module.OnAddTitleToJournal(kind, channel->GetTitle(), 1);
        text += wxT("\n");
    } else {
        text = m_data_module.OnAddTitleToJournal(kind, wxString(), 0) + wxT("\n");
    }
    DocumentTrace(text);
    return text;
}

wxString CPtlDocument::OnAddAllDataToJournal(int kind, bool horizontal)
{
    CBusyScope busy;
    const bool h = Horizontal(m_data_module.GetDisplaySettings(), horizontal);
    const wxString s = m_data_module.GetDataSeparator();
    if (kind < 0 || kind > 2)
        return wxString();
    wxString text;
    for (CDisplayChannel* channel : ExportChannelList()) {
        if (kind == 0) {
            text += channel->GetTitle() + s + channel->GetValueOnlyString() + (h ? s : wxString(wxT("\n")));
            continue;
        }
        wxArrayString values;
        m_data_module.GetAwinValueVector(channel, values);
        // Automatic find asks for the values alone: its title row was written once before.
        if (!horizontal)
            text += channel->GetTitle() + s;
        for (const wxString& value : values)
            text += value + s;
        if (!h)
            text += wxT("\n");
    }
    if (h)
        text += wxT("\n");
    DocumentTrace(text);
    return text;
}

wxString CPtlDocument::OnAddChDataToJournal(int kind)
{
    // No channel strip has chosen a channel yet (the data module would answer for a negative
    // index with the first channel).
    if (m_journal_channel < 0)
        return wxString();
    CBusyScope busy;
    return m_data_module.OnAddChDataToJournal(m_journal_channel, kind);
}
