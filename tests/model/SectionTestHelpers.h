// Helpers of the section tests: capture what a writer puts into a stream, and feed a text to a
// reader.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <wx/mstream.h>

namespace sectiontest {

inline std::string Written(const std::function<void(wxOutputStream&)>& write)
{
    wxMemoryOutputStream memory;
    write(memory);
    const size_t size = memory.GetSize();
    std::string bytes(size, '\0');
    if (size > 0)
        memory.CopyTo(bytes.data(), size);
    return bytes;
}

// A stream over a copy of `bytes`.
class TextInput
{
public:
    explicit TextInput(std::string bytes)
        : m_bytes(std::move(bytes)), m_stream(m_bytes.data(), m_bytes.size())
    {
    }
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
    std::string m_bytes;
    wxMemoryInputStream m_stream;
};

inline wxString U8(const char* text)
{
    return wxString::FromUTF8(text);
}

} // namespace sectiontest
