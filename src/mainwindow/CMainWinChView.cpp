/*
 * Writes one view as a block of "KEY: value:" text lines between BEGIN_VIEW and END_VIEW, parses
 * such a block back, and edits the view's two channel lists in memory. Reading splits each line at
 * its colons, so field 0 holds the key and the values start at field 1. The writer's layout and
 * the reader's field positions therefore have to change together. A view is recognised by its
 * first non-blank line, and any other line goes back into the stream for the next reader.
 */
#include "mainwindow/CMainWinChView.h"

#include <algorithm>

#include "common/CLocaleTextStream.h"
#include "model/SectionText.h"

namespace {

// A count read from a file is trusted only as far as the pairs its line can hold.
constexpr size_t MAX_ENTRIES_PER_LINE = 256;

// Limits a channel number to 0..255 and marks anything else with -1: "255" gives 255, "256" gives
// -1.
int ChannelId(const wxString& field)
{
    const int id = sectiontext::ToInt(field);
    return id >= 0 && id <= 255 ? id : -1;
}

void WriteChannels(wxCLocaleTextOutputStream& text, const char* key, const std::vector<Dspl_Channel_info>& list)
{
    text << key << static_cast<int>(list.size()) << ": ";
    for (const Dspl_Channel_info& entry : list)
        text << static_cast<double>(entry.m_size) << ": " << entry.m_mapped_index << ": ";
    text << "\n";
}

void ReadChannels(const std::vector<wxString>& fields, std::vector<Dspl_Channel_info>& list)
{
    list.clear();
    // Field 1 is the count and the pairs start at field 2: "CHART_CHANNEL: 2: 1: 5: 0.5: 7: "
    // yields the entries (1, 5) and (0.5, 7). A missing, zero or negative count leaves the list
    // empty.
    const int count = fields.size() > 1 ? sectiontext::ToInt(fields[1]) : 0;
    if (count <= 0)
        return;
    // The cast is sound only because counts of 0 or less have returned above; a negative one would
    // turn into a huge size.
    const size_t n = std::min(static_cast<size_t>(count), MAX_ENTRIES_PER_LINE);
    for (size_t i = 0; i < n; ++i) {
        const size_t at = 2 + 2 * i;
        Dspl_Channel_info entry;
        // A line with fewer pairs than its count still yields n entries, the missing sizes and
        // indexes being 0.
        entry.m_size = at < fields.size() ? static_cast<float>(sectiontext::ToDouble(fields[at])) : 0.0f;
        entry.m_mapped_index = at + 1 < fields.size() ? ChannelId(fields[at + 1]) : 0;
        list.push_back(entry);
    }
}

} // namespace

int CMainWinChView::WriteFile(wxOutputStream& out) const
{
    wxCLocaleTextOutputStream text(out);
    text << "BEGIN_VIEW: " << m_name << ":\n";
    WriteChannels(text, "    CHART_CHANNEL: ", m_chart_channels);
    WriteChannels(text, "    VOLT_CHANNEL: ", m_voltmeter_channels);
    text << "    XY_CHANNEL: " << m_xy_x_channel << ": " << m_xy_y_channel << ": \n";
    // Without this line the reader ends up with KEEP_DISPLAY_TIME, which it sets before parsing.
    if (m_display_time > 0)
        text << "    VIEW_DSPL_TIME: " << m_display_time << "\n";
    text << "    SHOWXY_VOLTMETER: " << m_show_flags << "\n";
    text << "END_VIEW\n";
    return 0;
}

int CMainWinChView::ReadFile(wxInputStream& in)
{
    wxCLocaleTextInputStream text(in, wxT(" \t"));
    wxString line;
    bool got = false;
    while ((got = sectiontext::ReadLine(text, line)) && sectiontext::Trim(line).empty()) {
    }
    if (!got)
        return 1;
    if (!line.Contains(wxT("BEGIN_VIEW"))) {
        // Not a view: the line belongs to whoever reads next.
        const std::string bytes = wxCLocaleTextInputStream::TextToBytes(line) + "\n";
        // The newline goes back with the text so that the next reader meets a complete line; blank
        // lines skipped above are not restored.
        in.Ungetch(bytes.data(), bytes.size());
        return 1;
    }
    // Reset only once a view is certain, so a call that returns 1 leaves the object as it was.
    // Members not reset here keep their old values when the section lacks their line.
    m_chart_channels.clear();
    m_voltmeter_channels.clear();
    m_display_time = KEEP_DISPLAY_TIME;
    // The BEGIN_VIEW line is already in hand, so the body runs before the next read. Unknown keys
    // are skipped, and a stream that ends before END_VIEW still counts as success.
    do {
        const std::vector<wxString> fields = sectiontext::Split(line, wxT(":"));
        const auto field = [&fields](size_t i) { return i < fields.size() ? fields[i] : wxString(); };
        if (line.Contains(wxT("END_VIEW")))
            break;
        if (line.Contains(wxT("BEGIN_VIEW")))
            m_name = sectiontext::Trim(field(1));
        else if (line.Contains(wxT("CHART_CHANNEL")))
            ReadChannels(fields, m_chart_channels);
        else if (line.Contains(wxT("VOLT_CHANNEL")))
            ReadChannels(fields, m_voltmeter_channels);
        else if (line.Contains(wxT("XY_CHANNEL"))) {
            m_xy_x_channel = ChannelId(field(1));
            m_xy_y_channel = ChannelId(field(2));
        } else if (line.Contains(wxT("VIEW_DSPL_TIME")))
            m_display_time = sectiontext::ToDouble(field(1));
        else if (line.Contains(wxT("SHOWXY_VOLTMETER")))
            m_show_flags = sectiontext::ToInt(field(1));
    } while (sectiontext::ReadLine(text, line));
    return 0;
}

wxString CMainWinChView::GetViewInfo() const
{
    wxString info = wxT("View Info ") + m_name + wxT(": ");
    for (const Dspl_Channel_info& entry : m_chart_channels)
        info << entry.m_mapped_index << wxT(", ");
    info << wxT(" And ");
    for (const Dspl_Channel_info& entry : m_voltmeter_channels)
        info << entry.m_mapped_index << wxT(", ");
    info << wxT(" And xy_channels ") << m_xy_x_channel << wxT(", ") << m_xy_y_channel << wxT("\n");
    return info;
}

int CMainWinChView::HideChannel(int mapped_index)
{
    // Removes the first match only; an index that is not in the list changes nothing and also
    // returns 0.
    const auto it = std::find_if(m_chart_channels.begin(), m_chart_channels.end(),
                                 [mapped_index](const Dspl_Channel_info& e) { return e.m_mapped_index == mapped_index; });
    if (it != m_chart_channels.end())
        m_chart_channels.erase(it);
    return 0;
}

int CMainWinChView::ChangeVoltmeterChannel(int mapped_index, bool add, CDisplayChannel* channel)
{
    if (add) {
        // Duplicates are not checked, so an index added twice takes two removals. The channel
        // pointer is used only when adding.
        Dspl_Channel_info entry(mapped_index);
        m_voltmeter_channels.push_back(entry);
        m_voltmeter_channels.back().m_dspl_channel = channel;
        return 0;
    }
    const auto it = std::find_if(m_voltmeter_channels.begin(), m_voltmeter_channels.end(),
                                 [mapped_index](const Dspl_Channel_info& e) { return e.m_mapped_index == mapped_index; });
    if (it != m_voltmeter_channels.end())
        m_voltmeter_channels.erase(it);
    return 0;
}
