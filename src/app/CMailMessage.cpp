/*
 * Stores mail recipients, added singly or parsed from one semicolon-separated text, and hands them
 * back by index. The parser works on views into the caller's text and copies only when it stores a
 * recipient, converting UTF-8 to wxString at that point.
 */
#include "app/CMailMessage.h"

#include <algorithm>
#include <string>
#include <string_view>

bool CMailMessage::AddRecipient(const char* address, const char* name)
{
    m_recipients.emplace_back(wxString::FromUTF8(address ? address : ""), wxString::FromUTF8(name ? name : ""));
    return true;
}

bool CMailMessage::AddMultipleRecipients(const char* text)
{
    m_recipients.clear();
    const std::string_view all(text ? text : "");
    size_t start = 0;
    for (;;) {
        // Past the last semicolon find returns npos, which min turns into the text's length, so
        // the final piece needs no special case.
        const size_t end = std::min(all.find(';', start), all.size());
        const std::string_view piece = all.substr(start, end - start);
        const size_t open = piece.find('<');
        if (open == std::string_view::npos) {
            m_recipients.emplace_back(wxString::FromUTF8(piece.data(), piece.size()), wxString());
        } else {
            const size_t close = piece.find('>');
            if (close == std::string_view::npos || close < open)
                return false;
            const std::string_view address = piece.substr(open + 1, close - open - 1);
            const std::string_view name = piece.substr(0, open);
            m_recipients.emplace_back(wxString::FromUTF8(address.data(), address.size()),
                                      wxString::FromUTF8(name.data(), name.size()));
        }
        // Tested before moving on, so `start` never exceeds the length, where substr would throw.
        // For "a;" it becomes 2, giving one last empty piece.
        if (end >= all.size())
            break;
        start = end + 1;
    }
    return true;
}

bool CMailMessage::GetRecipient(wxString& address, wxString& name, unsigned index) const
{
    if (index >= m_recipients.size())
        return false;
    address = m_recipients[index].m_address;
    name = m_recipients[index].m_name;
    return true;
}
