// The UTF-8 bytes of a text, for files and protocols that carry UTF-8.
#pragma once

#include <string>

#include <wx/string.h>

inline std::string Utf8(const wxString& text)
{
    const wxScopedCharBuffer bytes = text.utf8_str();
    return std::string(bytes.data(), bytes.length());
}
