#include "model/CMark.h"

#include "common/CLocaleTextStream.h"
#include "common/NumberText.h"

#include <charconv>
#include <climits>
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
    if (step == 0)
        step = 1;
    const long q = (static_cast<long>(m_mark.m_point_index) - first) / step;
    if (q < 0)
        return;
    // The line is made whole and written at once: a file of many marks takes one write a mark,
    // not one a field.
    std::string line = wxCLocaleTextInputStream::TextToBytes(m_mark.m_text);
    line.reserve(line.size() + 80);
    const auto field = [&line](long long value) {
        char digits[24];
        line += ",\t";
        line.append(digits, std::to_chars(digits, digits + sizeof(digits), value).ptr);
    };
    field(m_mark.m_block_index);
    field(q);
    field(m_mark.m_ch);
    line += ",\t";
    numtext::AppendDouble16(line, m_mark.m_y_pos);
    field(m_mark.m_width);
    line += ",\n";
    stream.WriteString(std::string_view(line));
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
    // characters of the line would.
    std::vector<std::string_view> fields;
    size_t start = 0;
    for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == ',' || line[i] == '\n') {
            fields.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    if (start < line.size())
        fields.push_back(line.substr(start));

    // The text is the one field that may hold commas; the numbers stand in fixed places after it.
    // The writer puts a tab after every comma that ends a field, so the first field after the
    // text is the first that starts with a tab and a number; fields after the width are ignored.
    // A line without such a field is taken to end with its five numbers.
    const size_t t = fields.size();
    size_t textEnd = 1;
    while (textEnd < t && !StartsWithTabbedNumber(fields[textEnd]))
        ++textEnd;
    if (textEnd == t)
        textEnd = t > 6 ? t - 5 : 1;
    std::string text = fields.empty() ? std::string() : std::string(fields[0]);
    size_t next = 1;
    for (; next < textEnd; ++next) {
        text += ',';
        text += fields[next];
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
    m_mark.m_text = utf8 ? wxString::FromUTF8(text.data(), text.size()) : wxString(text.data(), wxConvISO8859_1, text.size());
    m_mark.m_block_index = static_cast<int>(LeadingInteger(block));
    m_mark.m_point_index = static_cast<int>(point);
    m_mark.m_ch = next < t ? BoundedChannel(LeadingInteger(TrimBlanks(fields[next++], false))) : -1;
    m_mark.m_y_pos = next < t ? wxCLocaleTextInputStream::String2Double(TrimBlanks(fields[next++], false), '.') : -1.0;
    const long width = next < t ? LeadingInteger(fields[next++]) : -1;
    m_mark.m_width = width < 0 ? static_cast<int>(m_mark.m_text.length()) : static_cast<int>(width);
    m_mark.m_mark_index = m_next_mark_index.fetch_add(1) + 1;
    return true;
}
