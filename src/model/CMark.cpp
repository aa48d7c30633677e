#include "model/CMark.h"

#include "common/CLocaleTextStream.h"
#include "common/NumberText.h"

#include <array>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

std::atomic<int> CMark::m_next_mark_index{0};

namespace {

const char* const HEADER_LINE = "MarkValue,\tBlockNumber,\tDatapointIndex,\tChannel,\tPosition,\tWidth,\n";

// Channels outside the id space would later index 256-entry tables.
int BoundedChannel(long ch)
{
    return (ch < -1 || ch > 255) ? -1 : static_cast<int>(ch);
}

// The value of the leading sign and digits of a text; 0 when there are none.
long LeadingInteger(std::string_view bytes)
{
    size_t i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < bytes.size() && (bytes[i] == '+' || bytes[i] == '-'))
        negative = bytes[i++] == '-';
    long long v = 0;
    for (; i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9'; ++i) {
        v = v * 10 + (bytes[i] - '0');
        if (v > INT_MAX)
            v = static_cast<long long>(INT_MAX) + 1;
    }
    v = negative ? -v : v;
    if (v > INT_MAX)
        v = INT_MAX;
    if (v < INT_MIN)
        v = INT_MIN;
    return static_cast<long>(v);
}

long LeadingInteger(const wxString& text)
{
    const std::string bytes = wxCLocaleTextInputStream::TextToBytes(text);
    return LeadingInteger(std::string_view(bytes));
}

// A field as the writer puts it after the text: a tab, then a number.
bool StartsWithTabbedNumber(std::string_view field)
{
    if (field.empty() || field[0] != '\t')
        return false;
    size_t i = 1;
    while (i < field.size() && (field[i] == ' ' || field[i] == '\t'))
        ++i;
    if (i < field.size() && (field[i] == '-' || field[i] == '+'))
        ++i;
    return i < field.size() && field[i] >= '0' && field[i] <= '9';
}

std::string_view TrimBlanks(std::string_view text, bool both)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    text = text.substr(first);
    if (both)
        text = text.substr(0, text.find_last_not_of(" \t") + 1);
    return text;
}

bool IsAscii(std::string_view bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// ASCII bytes are their characters: widened in place, without a conversion.
void AssignAscii(wxString& out, std::string_view bytes)
{
    constexpr size_t SHORT = 64;
    if (bytes.size() > SHORT) {
        out = wxString::FromAscii(bytes.data(), bytes.size());
        return;
    }
    wchar_t chars[SHORT];
    for (size_t i = 0; i < bytes.size(); ++i)
        chars[i] = static_cast<wchar_t>(static_cast<unsigned char>(bytes[i]));
    out.assign(chars, bytes.size());
}

// A mark's height: the writer's numbers as their nearest double, anything else as the tolerant
// reader takes it.
double ReadPosition(std::string_view field)
{
    field = TrimBlanks(field, true);
    double value = 0.0;
    if (numtext::ParseNearest(field, value))
        return value;
    return wxCLocaleTextInputStream::String2Double(field, '.');
}

} // namespace

bool sort_mark_by_time(const MarkValue& a, const MarkValue& b)
{
    if (a.m_block_index != b.m_block_index)
        return a.m_block_index < b.m_block_index;
    return a.m_point_index < b.m_point_index;
}

bool sort_mark_by_value(const MarkValue& a, const MarkValue& b)
{
    return a.m_text.compare(b.m_text) < 0;
}

bool sort_mark_by_channel(const MarkValue& a, const MarkValue& b)
{
    return a.m_ch < b.m_ch;
}

CMark::CMark(wxString text, int block, int point, int ch, bool counted)
{
    if (ch < 0) {
        const size_t caret = text.find(wxT('^'));
        if (caret != wxString::npos && caret + 1 < text.length()) {
            const wxChar c = text[caret + 1];
            const long n = LeadingInteger(text.substr(caret + 2));
            switch (c) {
            case wxT('A'): ch = BoundedChannel(n - 1); break;
            case wxT('C'): ch = BoundedChannel(n + 127); break;
            case wxT('D'): ch = BoundedChannel(n + 95); break;
            case wxT('S'): ch = BoundedChannel(n + 64); break;
            default: break;
            }
            text = text.substr(0, caret);
        }
    }
    m_mark.m_block_index = block;
    m_mark.m_point_index = point;
    m_mark.m_display_index = point;
    m_mark.m_y_pos = -1.0;
    m_mark.m_ch = BoundedChannel(ch);
    m_mark.m_width = static_cast<int>(text.length());
    m_mark.m_text.swap(text); // the text is ours: no copy
    m_mark.m_mark_index = counted ? m_next_mark_index.fetch_add(1) + 1 : m_next_mark_index.load();
}

int CMark::SetMarkText(const wxString& text)
{
    m_mark.m_text = text;
    m_mark.m_width = static_cast<int>(text.length());
    return 0;
}

int CMark::GetMarkText(wxString& text) const
{
    const int w = m_mark.m_width < 0 ? -m_mark.m_width : m_mark.m_width;
    text = m_mark.m_text.substr(0, static_cast<size_t>(w));
    return m_mark.m_width;
}

int CMark::ShowMark(int n, bool show)
{
    const int length = static_cast<int>(m_mark.m_text.length());
    int w = (n > 0 && n < length) ? n : length;
    m_mark.m_width = show ? w : -w;
    return m_mark.m_width;
}

int CMark::MoveDisplayIndex(long shift)
{
    if (shift >= 0 && m_mark.m_display_index >= 0)
        m_mark.m_display_index -= static_cast<int>(shift);
    return m_mark.m_display_index;
}

bool CMark::UpdateMarkIfSame(std::vector<MarkValueTime>::iterator record)
{
    if (record->m_mark_index != m_mark.m_mark_index)
        return false;
    m_mark.m_text = record->m_text;
    m_mark.m_ch = record->m_ch;
    m_mark.m_width = record->m_width;
    return true;
}

void CMark::WriteHeader(wxCLocaleTextOutputStream& stream)
{
    stream << HEADER_LINE;
}

void CMark::WriteMark(wxCLocaleTextOutputStream& stream, long first, long step) const
{
    std::string line;
    if (AppendMark(line, first, step))
        stream.WriteString(std::string_view(line));
}

bool CMark::AppendMark(std::string& text, long first, long step) const
{
    if (step == 0)
        step = 1;
    const long q = (static_cast<long>(m_mark.m_point_index) - first) / step;
    if (q < 0)
        return false;
    // An ASCII text is its bytes; any other is converted.
    const wxStringCharType* const chars = m_mark.m_text.wx_str();
    const size_t count = m_mark.m_text.length();
    size_t ascii = 0;
    while (ascii < count && static_cast<std::uint32_t>(chars[ascii]) < 0x80)
        ++ascii;
    if (ascii == count) {
        for (size_t k = 0; k < count; ++k)
            text += static_cast<char>(chars[k]);
    } else {
        text += wxCLocaleTextInputStream::TextToBytes(m_mark.m_text);
    }
    const auto field = [&text](long long value) {
        char digits[24];
        text += ",\t";
        text.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
    };
    field(m_mark.m_block_index);
    field(q);
    field(m_mark.m_ch);
    text += ",\t";
    numtext::AppendDouble16(text, m_mark.m_y_pos);
    field(m_mark.m_width);
    text += ",\n";
    return true;
}

void CMark::WriteHeader(std::ostream& stream)
{
    if (stream.good())
        stream << HEADER_LINE;
}

void CMark::WriteMark(std::ostream& stream) const
{
    if (!stream.good())
        return;
    std::string line = wxCLocaleTextInputStream::TextToBytes(m_mark.m_text);
    line += ",\t" + std::to_string(m_mark.m_block_index) + ",\t" + std::to_string(m_mark.m_point_index) +
            ",\t" + std::to_string(m_mark.m_ch) + ",\t" + numtext::FormatG(m_mark.m_y_pos, 6) + ",\t" +
            std::to_string(m_mark.m_width) + ",\n";
    stream.write(line.data(), static_cast<std::streamsize>(line.size()));
}

bool CMark::ReadMark(const wxString& line)
{
    return ReadMarkBytes(wxCLocaleTextInputStream::TextToBytes(line), true);
}

bool CMark::ReadMark(std::string_view line)
{
    // The line's bytes are a text as BytesToText reads them: UTF-8 when the whole line is,
    // otherwise Latin-1.
    return ReadMarkBytes(line, IsAscii(line) || !wxString::FromUTF8(line.data(), line.size()).empty());
}

bool CMark::ReadMarkBytes(std::string_view line, bool utf8)
{
    if (line.empty() || line.find("BlockNumber", 1) != std::string_view::npos)
        return false;

    // The separators are single bytes in UTF-8 as in Latin-1, so the fields split as the
    // characters of the line would. A line of the writer has seven fields: they are kept on the
    // stack, and only a text of many commas takes a list.
    constexpr size_t KEPT_FIELDS = 16;
    std::array<std::string_view, KEPT_FIELDS> kept;
    std::vector<std::string_view> more;
    size_t t = 0;
    const auto add = [&](std::string_view field) {
        if (t < KEPT_FIELDS) {
            kept[t] = field;
        } else {
            if (more.empty())
                more.assign(kept.begin(), kept.end());
            more.push_back(field);
        }
        ++t;
    };
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == ',' || line[i] == '\n') {
            add(line.substr(start, i - start));
            start = i + 1;
        }
    if (start < line.size())
        add(line.substr(start));
    const std::string_view* const fields = t <= KEPT_FIELDS ? kept.data() : more.data();

    // The text is the one field that may hold commas; the numbers stand in fixed places after it.
    // The writer puts a tab after every comma that ends a field, so the first field after the
    // text is the first that starts with a tab and a number; fields after the width are ignored.
    // A line without such a field is taken to end with its five numbers.
    size_t textEnd = 1;
    while (textEnd < t && !StartsWithTabbedNumber(fields[textEnd]))
        ++textEnd;
    if (textEnd == t)
        textEnd = t > 6 ? t - 5 : 1;
    // A text without commas is its first field as it stands.
    std::string joined;
    std::string_view text = t == 0 ? std::string_view() : fields[0];
    size_t next = 1;
    if (textEnd > 1) {
        joined = std::string(text);
        for (; next < textEnd; ++next) {
            joined += ',';
            joined += fields[next];
        }
        text = joined;
    }

    if (next >= t)
        return false;
    const std::string_view block = TrimBlanks(fields[next++], true);
    if (block.empty())
        return false;
    if (next >= t)
        return false;
    // A mark before its block's first point could never be saved.
    const long point = LeadingInteger(TrimBlanks(fields[next++], false));
    if (point < 0)
        return false;
    if (!utf8)
        m_mark.m_text = wxString(text.data(), wxConvISO8859_1, text.size());
    else if (IsAscii(text))
        AssignAscii(m_mark.m_text, text);
    else
        m_mark.m_text = wxString::FromUTF8(text.data(), text.size());
    m_mark.m_block_index = static_cast<int>(LeadingInteger(block));
    m_mark.m_point_index = static_cast<int>(point);
    m_mark.m_ch = next < t ? BoundedChannel(LeadingInteger(TrimBlanks(fields[next++], false))) : -1;
    m_mark.m_y_pos = next < t ? ReadPosition(fields[next++]) : -1.0;
    const long width = next < t ? LeadingInteger(fields[next++]) : -1;
    m_mark.m_width = width < 0 ? static_cast<int>(m_mark.m_text.length()) : static_cast<int>(width);
    m_mark.m_mark_index = m_next_mark_index.fetch_add(1) + 1;
    return true;
}
