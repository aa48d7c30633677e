#include "common/TextTokens.h"

namespace texttokens {

Delimiters::Delimiters(const wxString& delimiters)
{
    for (wxString::const_iterator it = delimiters.begin(); it != delimiters.end(); ++it) {
        const wxUniChar c = *it;
        if (!c.IsAscii())
            continue;
        const char a = static_cast<char>(c.GetValue());
        m_table[static_cast<unsigned char>(a)] = true;
        if (a != ' ' && a != '\t' && a != '\n' && a != '\r' && a != '\v' && a != '\f')
            m_only_blanks = false;
    }
}

void Split(std::string_view line, const Delimiters& delimiters, std::vector<std::string_view>& tokens)
{
    tokens.clear();
    const size_t n = line.size();
    if (delimiters.OnlyBlanks()) {
        size_t i = 0;
        for (;;) {
            while (i < n && delimiters.Is(line[i]))
                ++i;
            if (i >= n)
                return;
            const size_t start = i;
            while (i < n && !delimiters.Is(line[i]))
                ++i;
            tokens.push_back(line.substr(start, i - start));
        }
    }
    // Delimiters at the end of the line end no token, except that a line of delimiters only
    // still gives its first, empty token.
    if (n == 0)
        return;
    size_t end = n;
    while (end > 0 && delimiters.Is(line[end - 1]))
        --end;
    if (end == 0) {
        tokens.push_back(line.substr(0, 0));
        return;
    }
    size_t start = 0;
    for (size_t i = 0; i < end; ++i) {
        if (delimiters.Is(line[i])) {
            tokens.push_back(line.substr(start, i - start));
            start = i + 1;
        }
    }
    tokens.push_back(line.substr(start, end - start));
}

} // namespace texttokens
