// Splitting a line of delimited values into tokens, with the rules of the toolkit's string
// tokenizer in its default mode: when every delimiter is a blank or a tab, runs of delimiters
// count as one and no empty token is produced; otherwise every delimiter ends a token, so two
// adjacent delimiters give an empty token and a leading delimiter gives one at the start, while
// the delimiters at the end of the line give none (a line of delimiters only gives one empty
// token). Without delimiters a non-empty line is one
// token. Only ASCII delimiter characters take part.
//
// A field whose first character other than blanks is a double quote is a quoted field, as
// comma-separated files (and the program's own exports) write a text holding a delimiter or a
// quote: it runs to the closing quote, delimiters inside it being text and two quotes standing
// for one; what follows the closing quote up to the next delimiter is dropped. A quote that is
// never closed runs to the end of the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <wx/string.h>

namespace texttokens {

class Delimiters
{
public:
    explicit Delimiters(const wxString& delimiters);
    bool Is(char c) const { return m_table[static_cast<unsigned char>(c)]; }
    bool OnlyBlanks() const { return m_only_blanks; }

private:
    bool m_table[256] = {};
    bool m_only_blanks = true;
};

// Replaces `tokens` with the tokens of `line` (views into it; a quoted field's view is what lies
// between its quotes, a doubled quote inside still doubled). Fast enough for the rows of numbers
// of a long file.
void Split(std::string_view line, const Delimiters& delimiters, std::vector<std::string_view>& tokens);
// The same with each field's text as it was written: quotes taken off, doubled quotes made one.
void SplitFields(std::string_view line, const Delimiters& delimiters, std::vector<std::string>& fields);

} // namespace texttokens
