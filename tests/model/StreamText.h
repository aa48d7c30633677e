// Memory streams for the settings text tests.
#pragma once

#include <string>

#include <wx/mstream.h>

namespace modeltest {

template <typename Writer> std::string WriteToText(Writer&& writer)
{
    wxMemoryOutputStream out;
    writer(static_cast<wxOutputStream&>(out));
    std::string text(out.GetLength(), '\0');
    if (!text.empty())
        out.CopyTo(text.data(), text.size());
    return text;
}

// An input stream over a copy of `text`.
class TextInput
{
public:
    explicit TextInput(std::string text) : m_text(std::move(text)), m_stream(m_text.data(), m_text.size()) {}
    wxInputStream& Stream() { return m_stream; }
    operator wxInputStream&() { return m_stream; }

private:
    std::string m_text;
    wxMemoryInputStream m_stream;
};

} // namespace modeltest
