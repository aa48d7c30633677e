// Memory streams for the tests of text writers and readers: capture what a writer puts into a
// stream, and feed a text to a reader.
#pragma once

#include <string>
#include <utility>

#include <wx/mstream.h>

namespace testsupport {

// The bytes written so far into a memory stream.
inline std::string BytesOf(const wxMemoryOutputStream& out)
{
    std::string bytes(out.GetLength(), '\0');
    if (!bytes.empty())
        out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// What `writer(stream)` writes into a fresh memory stream.
template <typename Writer> std::string WriteToText(Writer&& writer)
{
    wxMemoryOutputStream out;
    writer(static_cast<wxOutputStream&>(out));
    return BytesOf(out);
}

// An input stream over a copy of `text`.
class TextInput
{
public:
    explicit TextInput(std::string text) : m_text(std::move(text)), m_stream(m_text.data(), m_text.size()) {}
    wxInputStream& Stream() { return m_stream; }
    operator wxInputStream&() { return m_stream; }
    // The bytes the readers have not taken yet.
    std::string Rest()
    {
        std::string rest;
        char c;
        while (m_stream.Read(&c, 1).LastRead() == 1)
            rest += c;
        return rest;
    }

private:
    std::string m_text;
    wxMemoryInputStream m_stream;
};

} // namespace testsupport
