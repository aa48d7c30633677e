/*
 * Turns numbers and texts into bytes on a wrapped output stream and takes them back, word by word
 * or line by line, from a wrapped input stream. On the writing side the calls end in the byte
 * overload of WriteString, the one place where line ends are converted. On the reading side the
 * number readers first take a word as bytes and then parse it, while lines of a memory stream are
 * normally cut from its buffer at once. The reader remembers the last byte it took, so that a byte
 * looked at after a carriage return can go back to the stream.
 */
#include "common/CLocaleTextStream.h"

#include "common/NumberText.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------------------------
// Output

wxCLocaleTextOutputStream::wxCLocaleTextOutputStream(wxOutputStream& s, wxEOL mode)
    : m_output(s), m_mode(mode == wxEOL_NATIVE ? wxEOL_UNIX : mode)
{
}

// Native is stored as UNIX, so the line ends written do not depend on the platform and GetMode
// does not give wxEOL_NATIVE back.
void wxCLocaleTextOutputStream::SetMode(wxEOL mode)
{
    m_mode = (mode == wxEOL_NATIVE) ? wxEOL_UNIX : mode;
}

// Goes to the byte overload of WriteString, which is not virtual: a subclass that overrides only
// the wxString overload does not see doubles pass.
void wxCLocaleTextOutputStream::WriteDouble(double d)
{
    WriteString(std::string_view(numtext::FormatDouble16(d)));
}

void wxCLocaleTextOutputStream::WriteString(const wxString& string)
{
    const std::string bytes = wxCLocaleTextInputStream::TextToBytes(string);
    WriteString(std::string_view(bytes));
}

// In DOS mode "a\nb\n" goes out as six bytes: a, CR, LF, b, CR, LF. In Mac mode each line feed
// becomes one carriage return.
void wxCLocaleTextOutputStream::WriteString(std::string_view bytes)
{
    if (bytes.empty())
        return;
    if (m_mode == wxEOL_UNIX || bytes.find('\n') == std::string_view::npos) {
        m_output.Write(bytes.data(), bytes.size());
        return;
    }
    std::string converted;
    converted.reserve(bytes.size() + 16);
    for (char c : bytes) {
        if (c != '\n')
            converted += c;
        else if (m_mode == wxEOL_MAC)
            converted += '\r';
        else
            converted += "\r\n";
    }
    m_output.Write(converted.data(), converted.size());
}

void wxCLocaleTextOutputStream::Write32(std::uint32_t i)
{
    WriteString(std::string_view(std::to_string(i)));
}

void wxCLocaleTextOutputStream::Write16(std::uint16_t i)
{
    WriteString(std::string_view(std::to_string(i)));
}

// std::to_string takes the byte as an int, so 65 is written as the two digits "65" and not as the
// letter A.
void wxCLocaleTextOutputStream::Write8(std::uint8_t i)
{
    WriteString(std::string_view(std::to_string(i)));
}

// Passes through WriteString so that a '\n' is converted by the mode like any other line end.
void wxCLocaleTextOutputStream::PutChar(char c)
{
    WriteString(std::string_view(&c, 1));
}

wxCLocaleTextOutputStream& wxCLocaleTextOutputStream::operator<<(const char* string)
{
    if (string)
        WriteString(std::string_view(string));
    return *this;
}

wxCLocaleTextOutputStream& wxCLocaleTextOutputStream::operator<<(const std::string& string)
{
    WriteString(std::string_view(string));
    return *this;
}

wxCLocaleTextOutputStream& wxCLocaleTextOutputStream::operator<<(const wxString& string)
{
    WriteString(string);
    return *this;
}

wxCLocaleTextOutputStream& wxCLocaleTextOutputStream::operator<<(char c)
{
    PutChar(c);
    return *this;
}

wxCLocaleTextOutputStream& wxCLocaleTextOutputStream::operator<<(short c)
{
    return WriteInteger(c);
}

wxCLocaleTextOutputStream& wxCLocaleTextOutputStream::operator<<(unsigned short c)
{
    return WriteInteger(c);
}

wxCLocaleTextOutputStream& wxCLocaleTextOutputStream::operator<<(int c)
{
    return WriteInteger(c);
}

wxCLocaleTextOutputStream& wxCLocaleTextOutputStream::operator<<(unsigned int c)
{
    return WriteInteger(c);
}

wxCLocaleTextOutputStream& wxCLocaleTextOutputStream::operator<<(long c)
{
    return WriteInteger(c);
}

wxCLocaleTextOutputStream& wxCLocaleTextOutputStream::operator<<(unsigned long c)
{
    return WriteInteger(c);
}

wxCLocaleTextOutputStream& wxCLocaleTextOutputStream::operator<<(double f)
{
    WriteDouble(f);
    return *this;
}

// Widening keeps the float's exact value, so 0.1f is written as 0.1000000014901161.
wxCLocaleTextOutputStream& wxCLocaleTextOutputStream::operator<<(float f)
{
    WriteDouble(static_cast<double>(f));
    return *this;
}

// Unlike std::endl, this does not flush the wrapped stream.
wxCLocaleTextOutputStream& endl(wxCLocaleTextOutputStream& stream)
{
    stream.PutChar('\n');
    return stream;
}

// ---------------------------------------------------------------------------------------------
// Input

wxCLocaleTextInputStream::wxCLocaleTextInputStream(wxInputStream& s, const wxString& sep)
    : m_input(s), m_memory(dynamic_cast<wxMemoryInputStream*>(&s)), m_separators(TextToBytes(sep))
{
    std::memset(m_lastBytes, 0, sizeof(m_lastBytes));
}

// The remembered byte is cleared before the read, so after a failed read UngetLast has nothing to
// push back. A real byte of value 4 in the data looks the same to callers as END_CODE and ends a
// word or a line too.
char wxCLocaleTextInputStream::NextChar()
{
    std::memset(m_lastBytes, 0, sizeof(m_lastBytes));
    const int c = m_input.GetC();
    if (c == wxEOF || m_input.LastRead() == 0)
        return END_CODE;
    m_lastBytes[0] = static_cast<char>(c);
    return m_lastBytes[0];
}

// Skips line ends as well as separators, so a word is found even after blank lines. Gives 0, not
// END_CODE, when nothing is left. Separators are compared as single bytes; one outside ASCII would
// match on each of its UTF-8 bytes.
char wxCLocaleTextInputStream::NextNonSeparators()
{
    for (;;) {
        const char c = NextChar();
        if (c == END_CODE)
            return 0;
        if (c != '\n' && c != '\r' && !IsSeparator(c))
            return c;
    }
}

// A lone carriage return counts as a line end. Finding that out takes one more byte, which goes
// back to the stream when it is not the line feed of a CR LF pair; otherwise the next word or line
// would lose its first character.
bool wxCLocaleTextInputStream::EatEOL(char c)
{
    if (c == '\n')
        return true;
    if (c == '\r') {
        const char c2 = NextChar();
        if (c2 != END_CODE && c2 != '\n')
            UngetLast();
        return true;
    }
    return false;
}

void wxCLocaleTextInputStream::UngetLast()
{
    // Gives 1 after an ordinary byte and 0 when the memory is clear. Clearing it afterwards keeps
    // a second call from pushing the same byte back twice.
    const size_t count = strnlen(m_lastBytes, sizeof(m_lastBytes));
    if (count > 0)
        m_input.Ungetch(m_lastBytes, count);
    std::memset(m_lastBytes, 0, sizeof(m_lastBytes));
}

// The separator or line end that stops the word is consumed with it. From "12 34\n" the first call
// gives "12" and a following ReadLineBytes gives "34"; from "12 \n34" it stops at the blank, so
// the next line read is empty.
std::string wxCLocaleTextInputStream::ReadWordBytes()
{
    std::string word;
    if (!m_input.IsOk())
        return word;
    char c = NextNonSeparators();
    if (c == 0)
        return word;
    word += c;
    while (!m_input.Eof()) {
        c = NextChar();
        if (c == END_CODE)
            break;
        if (IsSeparator(c))
            break;
        if (EatEOL(c))
            break;
        word += c;
    }
    return word;
}

// For "ab\r\ncd" the stop is at 2 and `taken` grows from 3 to 4, so the line is "ab" and the next
// one starts at "cd". For "ab" without a line end, `taken` is 2 and `ran_into_end` is set.
std::string_view wxCLocaleTextInputStream::SplitLine(std::string_view text, size_t& taken, bool& ran_into_end)
{
    // A line ends at a line feed, a carriage return (with the line feed after it) or the byte the
    // character reader gives for "nothing read"; each is taken with the line.
    const size_t stop = text.find_first_of(std::string_view("\n\r\x04", 3));
    if (stop == std::string_view::npos) {
        taken = text.size();
        ran_into_end = true;
        return text;
    }
    taken = stop + 1;
    ran_into_end = false;
    if (text[stop] == '\r') {
        // The look for the line feed after a carriage return.
        if (taken == text.size())
            ran_into_end = true;
        else if (text[taken] == '\n' || text[taken] == END_CODE)
            ++taken;
    }
    return text.substr(0, stop);
}

// Works on the buffer directly and is only valid while no pushed-back bytes are waiting, which
// ReadLineBytes checks before calling it.
std::string wxCLocaleTextInputStream::ReadMemoryLine()
{
    if (m_input.Eof() || !m_input.IsOk())
        return std::string();
    wxStreamBuffer* buffer = m_memory->GetInputStreamBuffer();
    const wxFileOffset at = m_memory->TellI();
    const char* const begin = static_cast<const char*>(buffer->GetBufferStart());
    const size_t size = static_cast<size_t>(static_cast<const char*>(buffer->GetBufferEnd()) - begin);
    if (at < 0 || static_cast<size_t>(at) > size)
        return std::string();
    size_t taken = 0;
    bool ranIntoEnd = false;
    const std::string_view line =
        SplitLine(std::string_view(begin + at, size - static_cast<size_t>(at)), taken, ranIntoEnd);
    // The last byte taken (or the look past the end) is read through the stream, so that its
    // state and last count are those of the byte-by-byte reading.
    if (ranIntoEnd || taken == 0) {
        m_memory->SeekI(at + static_cast<wxFileOffset>(taken));
    } else {
        // Steps back to the last byte of the line end, so that the GetC below consumes it. For
        // "ab\ncd" from position 0, `taken` is 3: the seek goes to 2 and the read leaves the
        // position at 3.
        m_memory->SeekI(at + static_cast<wxFileOffset>(taken) - 1);
    }
    m_memory->GetC();
    return std::string(line);
}

// An empty result can be a blank line or the end of the data; the returned bytes alone do not tell
// which.
std::string wxCLocaleTextInputStream::ReadLineBytes()
{
    // From memory at once, unless bytes were pushed back (after a carriage return that ended a
    // word): those are read byte by byte first.
    if (m_memory &&
        m_memory->TellI() == static_cast<wxFileOffset>(m_memory->GetInputStreamBuffer()->GetIntPosition()))
        return ReadMemoryLine();
    std::string line;
    while (!m_input.Eof()) {
        const char c = NextChar();
        if (c == END_CODE)
            break;
        if (!m_input.IsOk())
            break;
        if (EatEOL(c))
            break;
        line += c;
    }
    return line;
}

wxString wxCLocaleTextInputStream::ReadWord()
{
    return BytesToText(ReadWordBytes());
}

wxString wxCLocaleTextInputStream::ReadLine()
{
    return BytesToText(ReadLineBytes());
}

// Without a word, or with one that does not start with a number, the result is 0; text after the
// digits is ignored, so "12abc" gives 12.
std::uint32_t wxCLocaleTextInputStream::Read32(int base)
{
    if (!m_input.IsOk())
        return 0;
    const std::string word = ReadWordBytes();
    if (word.empty())
        return 0;
    return static_cast<std::uint32_t>(std::strtoul(word.c_str(), nullptr, base));
}

std::int32_t wxCLocaleTextInputStream::Read32S(int base)
{
    if (!m_input.IsOk())
        return 0;
    const std::string word = ReadWordBytes();
    if (word.empty())
        return 0;
    return static_cast<std::int32_t>(std::strtol(word.c_str(), nullptr, base));
}

std::uint16_t wxCLocaleTextInputStream::Read16(int base)
{
    // Keeps the low 16 bits without a range check: 70000 reads as 4464.
    return static_cast<std::uint16_t>(Read32(base));
}

std::uint8_t wxCLocaleTextInputStream::Read8(int base)
{
    return static_cast<std::uint8_t>(Read32(base));
}

std::int16_t wxCLocaleTextInputStream::Read16S(int base)
{
    return static_cast<std::int16_t>(Read32S(base));
}

std::int8_t wxCLocaleTextInputStream::Read8S(int base)
{
    return static_cast<std::int8_t>(Read32S(base));
}

double wxCLocaleTextInputStream::ReadDouble()
{
    if (!m_input.IsOk())
        return 0;
    // A value written as NaN or an infinity reads back as such.
    return numtext::ParseStoredDouble(ReadWordBytes(), '.');
}

double wxCLocaleTextInputStream::String2Double(std::string_view text, char decimal)
{
    return numtext::ParseDouble(text, decimal);
}

double wxCLocaleTextInputStream::String2Double(const wxString& text, wxChar decimal)
{
    // The text is parsed as UTF-8 bytes and the decimal character is cut to one byte, so it has to
    // be an ASCII character.
    const std::string bytes = TextToBytes(text);
    return numtext::ParseDouble(bytes, static_cast<char>(decimal));
}

wxCLocaleTextInputStream& wxCLocaleTextInputStream::operator>>(wxString& word)
{
    word = ReadWord();
    return *this;
}

// Takes the very next character, separators included, and gives '\n' for any of the three line
// ends. The end of the data gives 0, so here a byte of value 4 arrives as itself.
wxCLocaleTextInputStream& wxCLocaleTextInputStream::operator>>(char& c)
{
    std::memset(m_lastBytes, 0, sizeof(m_lastBytes));
    const int got = m_input.GetC();
    if (got == wxEOF || m_input.LastRead() == 0) {
        c = 0;
        return *this;
    }
    c = static_cast<char>(got);
    if (EatEOL(c))
        c = '\n';
    return *this;
}

wxCLocaleTextInputStream& wxCLocaleTextInputStream::operator>>(short& i)
{
    i = static_cast<short>(Read16());
    return *this;
}

wxCLocaleTextInputStream& wxCLocaleTextInputStream::operator>>(unsigned short& i)
{
    i = Read16();
    return *this;
}

// Goes through the unsigned reader, yet negative values survive: "-5" becomes 4294967291, whose 32
// bits are -5 as an int.
wxCLocaleTextInputStream& wxCLocaleTextInputStream::operator>>(int& i)
{
    i = static_cast<int>(Read32());
    return *this;
}

wxCLocaleTextInputStream& wxCLocaleTextInputStream::operator>>(unsigned int& i)
{
    i = Read32();
    return *this;
}

wxCLocaleTextInputStream& wxCLocaleTextInputStream::operator>>(double& d)
{
    d = ReadDouble();
    return *this;
}

wxCLocaleTextInputStream& wxCLocaleTextInputStream::operator>>(float& f)
{
    f = static_cast<float>(ReadDouble());
    return *this;
}

wxString wxCLocaleTextInputStream::BytesToText(const std::string& bytes)
{
    if (bytes.empty())
        return wxString();
    // The bytes are not empty here, so an empty text means that they are not valid UTF-8. The
    // choice holds for the whole text: a single invalid byte makes all of it Latin-1, and a valid
    // two-byte character in it then reads as two characters.
    wxString text = wxString::FromUTF8(bytes.data(), bytes.size());
    if (text.empty())
        text = wxString(bytes.data(), wxConvISO8859_1, bytes.size());
    return text;
}

std::string wxCLocaleTextInputStream::TextToBytes(const wxString& text)
{
    // Converted here rather than through the text's own conversion, which keeps a copy of the
    // bytes with every text once written (each of a file's many marks and names).
    if (text.empty())
        return std::string();
    // Most texts (marks, names, units) are ASCII: their bytes are their characters.
    const wxStringCharType* const chars = text.wx_str();
    const size_t count = text.length();
    std::string ascii(count, '\0');
    size_t k = 0;
    // The cast to unsigned turns a negative code unit into a large number, so it fails the ASCII
    // test as well.
    while (k < count && static_cast<std::uint32_t>(chars[k]) < 0x80) {
        ascii[k] = static_cast<char>(chars[k]);
        ++k;
    }
    if (k == count)
        return ascii;
    size_t length = 0;
    // The length is passed and returned explicitly, so a zero character inside the text does not
    // cut it short.
    const wxCharBuffer utf8 = wxMBConvUTF8().cWC2MB(text.wc_str(), text.length(), &length);
    // A text that cannot be converted gives no bytes, and WriteString then writes nothing for it.
    if (!utf8.data() || length == wxCONV_FAILED)
        return std::string();
    return std::string(utf8.data(), length);
}
