// The text block of a computed-channel settings record, written to and read from a memory text.
#pragma once

#include "model/CCompChannelSettings.h"

#include <support/StreamText.h>

#include <string>

inline std::string BlockOf(const CCompChannelSettings& s)
{
    return testsupport::WriteToText([&s](wxOutputStream& out) { s.WriteHeader(out); });
}

inline int ReadFrom(CCompChannelSettings& s, const std::string& text)
{
    testsupport::TextInput in(text);
    return s.ReadHeader(in);
}
