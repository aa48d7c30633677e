// Call counting of the stand-in windows: each stand-in records which of its operations the frame
// called and how often, so the frame's behaviour can be checked before the real windows exist.
#pragma once

#include <map>
#include <string>

class CStandInCalls
{
public:
    void Count(const char* operation) { ++m_calls[operation]; }
    int Calls(const std::string& operation) const
    {
        const auto it = m_calls.find(operation);
        return it == m_calls.end() ? 0 : it->second;
    }
    void ClearCalls() { m_calls.clear(); }

private:
    std::map<std::string, int> m_calls;
};
