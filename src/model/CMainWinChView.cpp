#include "model/CMainWinChView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/CLocaleTextStream.h"
#include "model/SectionText.h"

namespace {

// A channel line is trusted for no more entries than this, whatever its count says: a view holds
// at most one entry per channel id (0 … 255) and the time readout, so real sections stay far below.
constexpr size_t MAX_ENTRIES_PER_LINE = 512;

// What a line of a view section is, told by its first field alone.
enum class ViewLineKind
{
    Begin,
    Chart,
    Volt,
    XY,
    DisplayTime,
    ShowFlags,
    End,
    // The line that closes the list of views around the sections.
    EndOfViews,
    Other,
};

bool IsViewLine(ViewLineKind kind)
{
    return kind != ViewLineKind::Other && kind != ViewLineKind::EndOfViews;
}

ViewLineKind ClassifyViewLine(const wxString& line)
{
    const int colon = line.Find(wxT(':'));
    const wxString key = sectiontext::Trim(colon == wxNOT_FOUND ? line : line.Left(static_cast<size_t>(colon)));
    static const struct
    {
        const wxChar* key;
        ViewLineKind kind;
    } keys[] = {
        {wxT("BEGIN_VIEW"), ViewLineKind::Begin},
        {wxT("CHART_CHANNEL"), ViewLineKind::Chart},
        {wxT("VOLT_CHANNEL"), ViewLineKind::Volt},
        {wxT("XY_CHANNEL"), ViewLineKind::XY},
        {wxT("VIEW_DSPL_TIME"), ViewLineKind::DisplayTime},
        {wxT("SHOWXY_VOLTMETER"), ViewLineKind::ShowFlags},
        {wxT("END_VIEW"), ViewLineKind::End},
        {wxT("END_MAIN_VIEWS"), ViewLineKind::EndOfViews},
    };
    for (const auto& k : keys) {
        if (key == k.key)
            return k.kind;
    }
    return ViewLineKind::Other;
}

// Walks the fields after a line's key: each piece that a colon ends, then the text after the last
// colon when it holds more than blanks (so a line cut short keeps its last value).
class ViewFieldReader
{
public:
    explicit ViewFieldReader(const wxString& line) : m_line(line)
    {
        const size_t colon = line.find(wxT(':'));
        m_pos = colon == wxString::npos ? wxString::npos : colon + 1;
    }

    bool Next(wxString& field)
    {
        if (m_pos == wxString::npos)
            return false;
        const size_t colon = m_line.find(wxT(':'), m_pos);
        if (colon == wxString::npos) {
            field = m_line.Mid(m_pos);
            m_pos = wxString::npos;
            return !sectiontext::Trim(field).empty();
        }
        field = m_line.Mid(m_pos, colon - m_pos);
        m_pos = colon + 1;
        return true;
    }
    // The next field, or the empty text when the line has no more.
    wxString NextOrEmpty()
    {
        wxString field;
        return Next(field) ? field : wxString();
    }

private:
    const wxString& m_line;
    size_t m_pos;
};

int ChannelId(const wxString& field)
{
    const int id = sectiontext::ToInt(field);
    return id >= 0 && id <= 255 ? id : -1;
}

// The name of a BEGIN_VIEW line: the text between its first and its last colon, so a name that
// holds colons comes back whole; with a single colon, what follows it. Only the blank that the
// writer put after the first colon is taken off, so the name keeps its own blanks.
wxString ViewName(const wxString& line)
{
    const size_t first = line.find(wxT(':'));
    if (first == wxString::npos)
        return wxString();
    const size_t last = line.rfind(wxT(':'));
    const wxString name = last > first ? line.Mid(first + 1, last - first - 1) : line.Mid(first + 1);
    return sectiontext::DropWrittenBlank(name);
}

// The name as one line of text: control characters (CR and LF among them) become blanks.
wxString NameForLine(const wxString& name)
{
    wxString line;
    line.reserve(name.length());
    for (wxString::const_iterator it = name.begin(); it != name.end(); ++it) {
        const wxUniChar c = *it;
        line += (c.GetValue() < 0x20 || c.GetValue() == 0x7F) ? wxUniChar(' ') : c;
    }
    return line;
}

void WriteChannels(wxCLocaleTextOutputStream& text, const char* key, const std::vector<Dspl_Channel_info>& list)
{
    text << key << static_cast<int>(list.size()) << ": ";
    for (const Dspl_Channel_info& entry : list)
        text << static_cast<double>(entry.m_size) << ": " << entry.m_mapped_index << ": ";
    text << "\n";
}

// Appends one unbound entry per (size, id) pair present on the line, at most as many as its count
// says; a count beyond the pairs present adds nothing.
void ReadChannels(const wxString& line, std::vector<Dspl_Channel_info>& list)
{
    list.clear();
    ViewFieldReader fields(line);
    const int count = sectiontext::ToInt(fields.NextOrEmpty());
    if (count <= 0)
        return;
    const size_t wanted = std::min(static_cast<size_t>(count), MAX_ENTRIES_PER_LINE);
    wxString size;
    wxString id;
    while (list.size() < wanted && fields.Next(size) && fields.Next(id)) {
        Dspl_Channel_info entry(ChannelId(id));
        entry.m_size = static_cast<float>(sectiontext::ToDouble(size));
        list.push_back(entry);
    }
}

// The next line's bytes; false when the stream had nothing more to give.
bool NextLine(wxCLocaleTextInputStream& text, std::string& bytes)
{
    wxInputStream& in = text.GetInputStream();
    bytes.clear();
    if (!in.IsOk())
        return false;
    bytes = text.ReadLineBytes();
    return !(bytes.empty() && !in.IsOk());
}

// Hands a line back to the stream for whoever reads next.
void PutBack(wxInputStream& in, const std::string& bytes)
{
    const std::string line = bytes + "\n";
    if (in.GetLastError() == wxSTREAM_EOF)
        in.Reset();
    in.Ungetch(line.data(), line.size());
}

} // namespace

int CMainWinChView::WriteFile(wxOutputStream& out) const
{
    wxCLocaleTextOutputStream text(out);
    text << "BEGIN_VIEW: " << NameForLine(m_name) << ":\n";
    WriteChannels(text, "    CHART_CHANNEL: ", m_chart_channels);
    WriteChannels(text, "    VOLT_CHANNEL: ", m_voltmeter_channels);
    text << "    XY_CHANNEL: " << m_xy_x_channel << ": " << m_xy_y_channel << ": \n";
    // "Keep the display time" is the default and needs no line; every other rule, "all data" (-3)
    // among them, is written.
    if (m_display_time != KEEP_DISPLAY_TIME && std::isfinite(m_display_time))
        text << "    VIEW_DSPL_TIME: " << m_display_time << "\n";
    text << "    SHOWXY_VOLTMETER: " << m_show_flags << "\n";
    text << "END_VIEW\n";
    return 0;
}

int CMainWinChView::ReadFile(wxInputStream& in)
{
    wxCLocaleTextInputStream text(in, wxT(" \t"));
    std::string bytes;
    wxString line;
    do {
        if (!NextLine(text, bytes))
            return 1;
        line = wxCLocaleTextInputStream::BytesToText(bytes);
    } while (sectiontext::Trim(line).empty());
    ViewLineKind kind = ClassifyViewLine(line);
    if (!IsViewLine(kind)) {
        PutBack(in, bytes);
        return 1;
    }

    *this = CMainWinChView();
    for (;;) {
        ViewFieldReader fields(line);
        switch (kind) {
        case ViewLineKind::End: return 0;
        case ViewLineKind::Begin: m_name = ViewName(line); break;
        case ViewLineKind::Chart: ReadChannels(line, m_chart_channels); break;
        case ViewLineKind::Volt: ReadChannels(line, m_voltmeter_channels); break;
        case ViewLineKind::XY:
            m_xy_x_channel = ChannelId(fields.NextOrEmpty());
            m_xy_y_channel = ChannelId(fields.NextOrEmpty());
            break;
        case ViewLineKind::DisplayTime: {
            const double time = sectiontext::ToDouble(fields.NextOrEmpty());
            m_display_time = std::isfinite(time) ? time : KEEP_DISPLAY_TIME;
            break;
        }
        case ViewLineKind::ShowFlags: m_show_flags = sectiontext::ToInt(fields.NextOrEmpty()); break;
        case ViewLineKind::EndOfViews:
        case ViewLineKind::Other: break;
        }
        if (!NextLine(text, bytes))
            return 0;
        line = wxCLocaleTextInputStream::BytesToText(bytes);
        kind = ClassifyViewLine(line);
        // A section that lacks its end line ends where the next view or the end of the list begins.
        if (kind == ViewLineKind::Begin || kind == ViewLineKind::EndOfViews) {
            PutBack(in, bytes);
            return 0;
        }
    }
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
    const auto it = std::find_if(m_chart_channels.begin(), m_chart_channels.end(),
                                 [mapped_index](const Dspl_Channel_info& e) { return e.m_mapped_index == mapped_index; });
    if (it != m_chart_channels.end())
        m_chart_channels.erase(it);
    return 0;
}

int CMainWinChView::ChangeVoltmeterChannel(int mapped_index, bool add, CDisplayChannel* channel)
{
    if (add) {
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
