// Marks: a short text attached to one sample of a block, on one channel or on all channels.
#pragma once

#include <atomic>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

class wxCLocaleTextOutputStream;

// The plain record of a mark. (A file may hold hundreds of thousands: the numbers come first,
// so that the record has no gaps.)
struct MarkValue
{
    // Position in the chart's display buffer; starts equal to the point index.
    int m_display_index = -1;
    // Index of the marked sample in its block.
    int m_point_index = -1;
    int m_block_index = -1;
    // Channel id, -1 for all channels.
    int m_ch = -1;
    // Number of characters shown; 0 hides the text.
    int m_width = 4;
    // Unique among the marks of a document; a block mark and its document-wide entry share it.
    int m_mark_index = -1;
    // Height on the channel's strip; -1.0 for a mark on all channels.
    double m_y_pos = -1.0;
    wxString m_text = wxT("Mark");
};

// A mark as the marks dialog and the analyses see it.
struct MarkValueTime
{
    // Seconds from the start of the document's first block.
    double m_time = 0.0;
    wxString m_text;
    int m_ch = -1;
    int m_width = 0;
    // Block start plus the mark's offset; an invalid date asks for the mark to be deleted.
    wxDateTime m_abs_time;
    int m_mark_index = -1;
    // The sample at the mark on its channel; 0 for marks on all channels.
    double m_value = 0.0;
};

bool sort_mark_by_time(const MarkValue& a, const MarkValue& b);
bool sort_mark_by_value(const MarkValue& a, const MarkValue& b);
bool sort_mark_by_channel(const MarkValue& a, const MarkValue& b);

class CMark
{
public:
    CMark() = default;
    // A channel suffix "^A3", "^C1", "^D2" or "^S1" in the text selects the channel when `ch` is
    // negative. A counted mark draws a new mark index; an uncounted one takes the index of the
    // most recent counted mark.
    CMark(wxString text, int block, int point, int ch, bool counted);
    explicit CMark(const MarkValue& value) : m_mark(value) {}
    CMark(const CMark&) = default;
    CMark& operator=(const CMark&) = default;
    ~CMark() = default;

    MarkValue GetMarkStruct() const { return m_mark; }
    bool operator<(const CMark& other) const { return m_mark.m_point_index < other.m_mark.m_point_index; }

    int GetDisplayIndex() const { return m_mark.m_display_index; }
    int GetPointIndex() const { return m_mark.m_point_index; }
    int GetBlockIndex() const { return m_mark.m_block_index; }
    int GetCh() const { return m_mark.m_ch; }
    double GetChYPos() const { return m_mark.m_y_pos; }
    int GetWidth() const { return m_mark.m_width; }
    int GetMarkIndex() const { return m_mark.m_mark_index; }
    const wxString& GetText() const { return m_mark.m_text; }

    void SetCh(int ch) { m_mark.m_ch = ch; }
    // -1.0 is kept for a mark on all channels.
    void SetChYPos(double y) { m_mark.m_y_pos = (m_mark.m_ch < 0) ? -1.0 : y; }
    void SetPointIndex(int point) { m_mark.m_point_index = point; }
    void SetDisplayIndex(int index) { m_mark.m_display_index = index; }
    // The text and, as its width, its length. Returns 0.
    int SetMarkText(const wxString& text);
    // The first |width| characters of the text. Returns the width.
    int GetMarkText(wxString& text) const;
    bool IsVisible() const { return m_mark.m_width != 0; }
    int ShowMark(int n, bool show);
    int MoveDisplayIndex(long shift);
    bool IsMarkSame(const CMark* other) const { return other && other->m_mark.m_mark_index == m_mark.m_mark_index; }
    bool UpdateMarkIfSame(std::vector<MarkValueTime>::iterator record);

    // The marks file of a block: header line and mark lines through the C-locale text stream,
    // the position in the sixteen-digit form. A mark line holds (point index - first) / step and
    // is left out when that is negative.
    static void WriteHeader(wxCLocaleTextOutputStream& stream);
    void WriteMark(wxCLocaleTextOutputStream& stream, long first, long step) const;
    // The same line appended to `text` (the bytes the stream would be given); false, with
    // nothing appended, for a line left out.
    bool AppendMark(std::string& text, long first, long step) const;
    // The recording's marks file: the same layout as UTF-8 bytes, the position with six
    // significant digits; nothing is written to a stream that is not in a good state.
    static void WriteHeader(std::ostream& stream);
    void WriteMark(std::ostream& stream) const;
    // Fills the mark from a mark line; false for the header line, an empty line or a line
    // without block and point fields. The line as a text, or as the bytes of a file (read as
    // wxCLocaleTextInputStream::BytesToText reads them).
    bool ReadMark(const wxString& line);
    bool ReadMark(std::string_view line);

    // The program-wide numbering of marks; never reset while the program runs.
    static std::atomic<int> m_next_mark_index;

private:
    // The line's bytes; `utf8`: its texts are UTF-8, otherwise Latin-1.
    bool ReadMarkBytes(std::string_view line, bool utf8);

    MarkValue m_mark;
};
