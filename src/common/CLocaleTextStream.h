// Text streams that write and read numbers in the C locale whatever locale the user chose.
//
// Every text file of the program (data-file sections, settings, sequences, marks, samples) goes
// through these two classes, so a file written under one locale reads the same under any other.
// Both wrap a byte stream that the caller creates, owns and closes. Texts pass through as UTF-8
// bytes; a byte sequence that is not valid UTF-8 is read as Latin-1 so that nothing is lost.
//
// Several readers may work on one archive entry one after another: a reader never takes more
// bytes from the wrapped stream than it hands out (a byte looked at to finish a CR LF line end is
// pushed back).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <wx/mstream.h>
#include <wx/stream.h>
#include <wx/string.h>
#include <wx/txtstrm.h>

class wxCLocaleTextOutputStream
{
public:
    explicit wxCLocaleTextOutputStream(wxOutputStream& s, wxEOL mode = wxEOL_NATIVE);
    virtual ~wxCLocaleTextOutputStream() = default;

    wxCLocaleTextOutputStream(const wxCLocaleTextOutputStream&) = delete;
    wxCLocaleTextOutputStream& operator=(const wxCLocaleTextOutputStream&) = delete;

    void SetMode(wxEOL mode = wxEOL_NATIVE);
    wxEOL GetMode() const { return m_mode; }

    // Fixed notation with sixteen fractional digits, e.g. 1.5 -> "1.5000000000000000".
    virtual void WriteDouble(double d);
    // Line ends converted by the mode, then one write to the wrapped stream.
    virtual void WriteString(const wxString& string);
    void WriteString(std::string_view bytes);

    void Write32(std::uint32_t i);
    void Write16(std::uint16_t i);
    void Write8(std::uint8_t i);
    void PutChar(char c);

    wxCLocaleTextOutputStream& operator<<(const char* string);
    wxCLocaleTextOutputStream& operator<<(const std::string& string);
    wxCLocaleTextOutputStream& operator<<(const wxString& string);
    wxCLocaleTextOutputStream& operator<<(char c);
    wxCLocaleTextOutputStream& operator<<(short c);
    wxCLocaleTextOutputStream& operator<<(unsigned short c);
    wxCLocaleTextOutputStream& operator<<(int c);
    wxCLocaleTextOutputStream& operator<<(unsigned int c);
    wxCLocaleTextOutputStream& operator<<(long c);
    wxCLocaleTextOutputStream& operator<<(unsigned long c);
    wxCLocaleTextOutputStream& operator<<(double f);
    wxCLocaleTextOutputStream& operator<<(float f);
    wxCLocaleTextOutputStream& operator<<(wxCLocaleTextOutputStream& (*func)(wxCLocaleTextOutputStream&))
    {
        return func(*this);
    }

    wxOutputStream& GetOutputStream() const { return m_output; }

private:
    // Plain decimal: a minus sign for negative values, no padding, no grouping.
    template <typename Integer> wxCLocaleTextOutputStream& WriteInteger(Integer value)
    {
        WriteString(std::string_view(std::to_string(value)));
        return *this;
    }

    wxOutputStream& m_output;
    wxEOL m_mode;
};

// Writes a line feed (converted by the stream's mode).
wxCLocaleTextOutputStream& endl(wxCLocaleTextOutputStream& stream);

class wxCLocaleTextInputStream
{
public:
    // The byte that `NextChar` gives when the wrapped stream delivered nothing.
    static constexpr char END_CODE = 4;

    explicit wxCLocaleTextInputStream(wxInputStream& s, const wxString& sep = wxT(" \t"));

    wxCLocaleTextInputStream(const wxCLocaleTextInputStream&) = delete;
    wxCLocaleTextInputStream& operator=(const wxCLocaleTextInputStream&) = delete;

    char NextChar();
    char NextNonSeparators();
    bool EatEOL(char c);
    void UngetLast();

    wxString ReadWord();
    wxString ReadLine();
    wxString ReadString() { return ReadLine(); }
    // The same as ReadWord and ReadLine, as raw bytes.
    std::string ReadWordBytes();
    std::string ReadLineBytes();

    std::uint32_t Read32(int base = 10);
    std::uint16_t Read16(int base = 10);
    std::uint8_t Read8(int base = 10);
    std::int32_t Read32S(int base = 10);
    std::int16_t Read16S(int base = 10);
    std::int8_t Read8S(int base = 10);
    // The next word as a double ('.' the decimal character); the texts written for NaN and the
    // infinities read back as those values.
    double ReadDouble();

    // Parses a double with `decimal` as the decimal character: optional sign, digits, optional
    // fraction, optional exponent; whatever follows is ignored; no number gives 0.
    static double String2Double(std::string_view text, char decimal = '.');
    static double String2Double(const wxString& text, wxChar decimal = wxT('.'));

    wxCLocaleTextInputStream& operator>>(wxString& word);
    wxCLocaleTextInputStream& operator>>(char& c);
    wxCLocaleTextInputStream& operator>>(short& i);
    wxCLocaleTextInputStream& operator>>(unsigned short& i);
    wxCLocaleTextInputStream& operator>>(int& i);
    wxCLocaleTextInputStream& operator>>(unsigned int& i);
    wxCLocaleTextInputStream& operator>>(double& d);
    wxCLocaleTextInputStream& operator>>(float& f);

    wxInputStream& GetInputStream() const { return m_input; }

    // The next line of `text` as ReadLineBytes takes it from a stream holding `text`: the line's
    // bytes, in `taken` the bytes it takes (its line end included), and in `ran_into_end` whether
    // the reading looked past the end of `text` (the stream then reports its end).
    static std::string_view SplitLine(std::string_view text, size_t& taken, bool& ran_into_end);

    // Converts bytes read from a file into a text: UTF-8 when valid, otherwise Latin-1.
    static wxString BytesToText(const std::string& bytes);
    // The bytes a text is written as (UTF-8).
    static std::string TextToBytes(const wxString& text);

private:
    bool IsSeparator(char c) const { return m_separators.find(c) != std::string::npos; }
    // A line of a stream that reads from memory, taken from its buffer at once (the bytes and
    // the stream's end state as the byte-by-byte reading gives them).
    std::string ReadMemoryLine();

    wxInputStream& m_input;
    // The wrapped stream when it reads from memory, else null.
    wxMemoryInputStream* m_memory;
    std::string m_separators;
    char m_lastBytes[10];
};
