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

namespace {

// Calls field(view, quoted) for each field of `line` by the rules of the header.
template <typename Field> void ForEachField(std::string_view line, const Delimiters& delimiters, Field field)
{
    const size_t n = line.size();
    // Scans a field from `i` (no delimiter there): returns where it ends (at a delimiter or the
    // end of the line) and reports it.
    const auto scan = [&](size_t i, size_t end) {
        size_t q = i;
        while (q < end && (line[q] == ' ' || line[q] == '\t') && !delimiters.Is(line[q]))
            ++q;
        if (q < end && line[q] == '"')
            i = q;
        if (line[i] != '"') {
            const size_t start = i;
            while (i < end && !delimiters.Is(line[i]))
                ++i;
            field(line.substr(start, i - start), false);
            return i;
        }
        const size_t start = ++i;
        while (i < end) {
            if (line[i] == '"') {
                if (i + 1 < end && line[i + 1] == '"') {
                    i += 2;
                    continue;
                }
                break;
            }
            ++i;
        }
        field(line.substr(start, i - start), true);
        while (i < end && !delimiters.Is(line[i]))
            ++i;
        return i;
    };
    if (delimiters.OnlyBlanks()) {
        size_t i = 0;
        for (;;) {
            while (i < n && delimiters.Is(line[i]))
                ++i;
            if (i >= n)
                return;
            i = scan(i, n);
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
        field(line.substr(0, 0), false);
        return;
    }
    size_t i = 0;
    for (;;) {
        if (i < end && delimiters.Is(line[i])) {
            field(line.substr(i, 0), false);
        } else {
            i = scan(i, end);
            if (i >= end)
                return;
        }
        ++i; // past the delimiter that ended the field
        if (i >= end) {
            // A delimiter right before the trimmed end: the field after it lies beyond the end.
            return;
        }
    }
}

} // namespace

void Split(std::string_view line, const Delimiters& delimiters, std::vector<std::string_view>& tokens)
{
    tokens.clear();
    ForEachField(line, delimiters, [&](std::string_view view, bool) { tokens.push_back(view); });
}

void SplitFields(std::string_view line, const Delimiters& delimiters, std::vector<std::string>& fields)
{
    fields.clear();
    ForEachField(line, delimiters, [&](std::string_view view, bool quoted) {
        std::string text;
        text.reserve(view.size());
        for (size_t i = 0; i < view.size(); ++i) {
            text += view[i];
            if (quoted && view[i] == '"' && i + 1 < view.size() && view[i + 1] == '"')
                ++i;
        }
        fields.push_back(std::move(text));
    });
}

} // namespace texttokens
