/*
 * Copies a find record, resets it, and turns it into colon-separated lines and back. ReadFile cuts
 * a line at every colon, chooses the fields by the first piece and takes the numbers by position;
 * a free text is joined again from the pieces that are left. WriteFile and ReadFile share the key
 * words and the order of the pieces, so a change to one needs the same change in the other.
 * Reading starts from the defaults of Reset, so an absent line leaves its fields at them.
 */
#include "model/CFindCalculation.h"

#include <vector>

#include "common/CLocaleTextStream.h"
#include "common/NumberText.h"

namespace {

const char* const kFindBegin = "BEGIN_FIND_SETTING";
const char* const kFindEnd = "END_FIND_SETTING";
const char* const kCursorKey[2] = {"FIND_CURSOR1", "FIND_CURSOR2"};
const char* const kRepeatKey = "FIND_REPEAT";
const char* const kMarkKey[2] = {"FIND_MARK_CURSOR1", "FIND_MARK_CURSOR2"};
const char* const kExportKey = "FIND_EXPORTFILENAME";

// The pieces of a key line, split at every colon, empty pieces kept.
std::vector<wxString> SplitAtColons(const wxString& line)
{
    std::vector<wxString> pieces;
    wxString piece;
    for (wxString::const_iterator it = line.begin(); it != line.end(); ++it) {
        if (*it == wxT(':')) {
            pieces.push_back(piece);
            piece.clear();
        } else {
            piece += *it;
        }
    }
    // The remainder is added even when it is empty, so the result has at least one piece and
    // ReadFile can take pieces[0] of a blank line.
    pieces.push_back(piece);
    return pieces;
}

// The piece at `i`, or an empty text when the line has fewer.
wxString PieceAt(const std::vector<wxString>& pieces, std::size_t i)
{
    return i < pieces.size() ? pieces[i] : wxString();
}

// An integer piece: leading decimal digits after blanks, saturated to the int range; 0 when
// the piece holds none.
int IntPiece(const std::vector<wxString>& pieces, std::size_t i)
{
    return numtext::ParseLeadingInt(std::string(PieceAt(pieces, i).utf8_str()));
}

float RealPiece(const std::vector<wxString>& pieces, std::size_t i)
{
    return static_cast<float>(numtext::ParseDouble(std::string(PieceAt(pieces, i).utf8_str())));
}

// The last text of a key line: everything after the colon that ends piece `i - 1`, without the
// blank the writer puts after that colon and without the writer's closing ": ". A text that holds
// colons thus reads back whole.
wxString TextTail(const std::vector<wxString>& pieces, std::size_t i)
{
    if (i >= pieces.size())
        return wxString();
    wxString text = pieces[i];
    // For the line "  FIND_MARK_CURSOR1: a:b: " and i = 1 the pieces from i on are " a", "b" and "
    // "; they join to " a:b: ", and the trimming below leaves "a:b".
    for (std::size_t k = i + 1; k < pieces.size(); ++k)
        text << wxT(':') << pieces[k];
    if (!text.empty() && text[0] == wxT(' '))
        text.erase(0, 1);
    if (text.EndsWith(wxT(": ")))
        text.RemoveLast(2);
    else if (text.EndsWith(wxT(":")))
        text.RemoveLast(1);
    return text;
}

wxString Trimmed(wxString text)
{
    return text.Trim(true).Trim(false);
}

} // namespace

CFindCalculation::CFindCalculation(const CFindCalculation& other)
{
    assign(other);
}

CFindCalculation& CFindCalculation::operator=(const CFindCalculation& other)
{
    assign(other);
    return *this;
}

void CFindCalculation::assign(const CFindCalculation& other)
{
    if (this == &other)
        return;
    m_find_type = other.m_find_type;
    m_channel = other.m_channel;
    for (int& channel : m_channel)
        if (channel < 0)
            channel = 0;
    m_high_threshold = other.m_high_threshold;
    m_low_threshold = other.m_low_threshold;
    m_time_offset = other.m_time_offset;
    m_mark_text = other.m_mark_text;
    m_repeat_mode = other.m_repeat_mode;
    m_repeat_count = other.m_repeat_count;
    m_find_counter = 0;
    m_add_mark = other.m_add_mark;
    m_mark_label = other.m_mark_label;
    m_export_filename = other.m_export_filename;
}

// The find count is left out here: its initialiser covers construction, and ReadFile clears it
// itself.
void CFindCalculation::Reset()
{
    m_find_type = {0, 0};
    m_channel = {0, 0};
    m_high_threshold = {0.0f, 0.0f};
    m_low_threshold = {0.0f, 0.0f};
    m_time_offset = {0.0f, 0.0f};
    m_mark_text = {wxString(), wxString()};
    m_repeat_mode = 0;
    m_repeat_count = 1;
    m_add_mark = {false, false};
    m_mark_label = {wxString(), wxString()};
    m_export_filename.clear();
}

int CFindCalculation::WriteFile(wxOutputStream& stream) const
{
    wxCLocaleTextOutputStream out(stream, wxEOL_UNIX);
    out << kFindBegin << endl;
    for (int c = 0; c < 2; ++c) {
        // The order here fixes the piece numbers in ReadFile: type 1, offset 2, channel 3,
        // thresholds 4 and 5, text 6. The text must stay last, because it may hold colons and is
        // read as everything from piece 6 on.
        out << "  " << kCursorKey[c] << ": " << m_find_type[c] << ": " << static_cast<double>(m_time_offset[c]) << ": "
            << m_channel[c] << ": " << static_cast<double>(m_high_threshold[c]) << ": "
            << static_cast<double>(m_low_threshold[c]) << ": " << m_mark_text[c] << ": " << endl;
    }
    out << "  " << kRepeatKey << ": " << m_repeat_mode << ": " << m_repeat_count << ": " << endl;
    // ReadFile sets the flag whenever it meets this line, so the line is written only for a mark
    // that is switched on and has a label.
    for (int c = 0; c < 2; ++c)
        if (m_add_mark[c] && !m_mark_label[c].empty())
            out << "  " << kMarkKey[c] << ": " << m_mark_label[c] << ": " << endl;
    // The path gets a line of its own, which ReadFile takes without splitting, so the colon after
    // a drive letter stays in it.
    if (!m_export_filename.empty())
        out << kExportKey << endl << m_export_filename << endl;
    out << kFindEnd << endl;
    return 1;
}

int CFindCalculation::ReadFile(wxInputStream& stream)
{
    Reset();
    wxCLocaleTextInputStream in(stream, wxT(" \t"));
    // A section without its closing line ends with the stream. When a key occurs twice, the later
    // line replaces the values of the earlier one.
    while (!stream.Eof() && stream.IsOk()) {
        const wxString line = in.ReadLine();
        // The key is the line's first piece, compared whole, so a text that holds a key word
        // is read as the text it is.
        if (Trimmed(line) == kFindEnd)
            break;
        const std::vector<wxString> pieces = SplitAtColons(line);
        const wxString key = Trimmed(pieces[0]);
        bool known = false;
        for (int c = 0; c < 2 && !known; ++c) {
            if (key == kCursorKey[c]) {
                m_find_type[c] = IntPiece(pieces, 1);
                m_time_offset[c] = RealPiece(pieces, 2);
                m_channel[c] = IntPiece(pieces, 3);
                m_high_threshold[c] = RealPiece(pieces, 4);
                m_low_threshold[c] = RealPiece(pieces, 5);
                m_mark_text[c] = TextTail(pieces, 6);
                known = true;
            } else if (key == kMarkKey[c]) {
                m_mark_label[c] = TextTail(pieces, 1);
                m_add_mark[c] = true;
                known = true;
            }
        }
        if (known)
            continue;
        // The opening line and unknown keys match nothing and are passed over.
        if (key == kRepeatKey) {
            m_repeat_mode = IntPiece(pieces, 1);
            m_repeat_count = IntPiece(pieces, 2);
        } else if (key == kExportKey) {
            // The key may be the last line of the stream; the path then stays empty.
            if (stream.Eof() || !stream.IsOk())
                break;
            m_export_filename = in.ReadLine();
        }
    }
    m_find_counter = 0;
    return 1;
}
