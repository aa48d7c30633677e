// Helpers of the section tests: capture what a writer puts into a stream, and feed a text to a
// reader.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "support/StreamText.h"

namespace sectiontest {

inline std::string Written(const std::function<void(wxOutputStream&)>& write)
{
    return testsupport::WriteToText(write);
}

using testsupport::TextInput;

inline wxString U8(const char* text)
{
    return wxString::FromUTF8(text);
}

} // namespace sectiontest
