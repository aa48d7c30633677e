/*
 * Parses an expression with the function parser and turns the byte offset of a failure into a
 * character position, which ErrorMessage uses to show the text up to that point.
 */
#include "setup/CExpressionCheck.h"

#include <algorithm>

#include <fparser.hh>

#include "common/NumberText.h"

namespace {

// The characters of `text` that begin before byte `bytes` of its UTF-8 form.
int CharactersBefore(const std::string& utf8, size_t bytes)
{
    // UTF-8 continuation bytes have the form 10xxxxxx and are not counted: in "é+", byte offset 2
    // is character 1.
    int count = 0;
    for (size_t i = 0; i < std::min(bytes, utf8.size()); ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80)
            ++count;
    return count;
}

} // namespace

int CExpressionCheck::Check(const wxString& expression) const
{
    if (expression.empty())
        return 0;
    const std::string utf8 = expression.utf8_string();
    FunctionParser parser;
    const int result = numtext::ParseExpression(parser, utf8, m_variables);
    // The parser reports success as a negative result and a failure as a byte offset into `utf8`.
    if (result < 0)
        return -1;
    const int length = static_cast<int>(expression.length());
    return std::min(length, CharactersBefore(utf8, static_cast<size_t>(result)));
}

wxString CExpressionCheck::ErrorMessage(const wxString& expression, int position)
{
    // A negative position shows none of the expression; it is tested first because the cast would
    // make it huge.
    const size_t shown = position < 0 ? 0 : std::min(static_cast<size_t>(position), expression.length());
    return wxString(wxT("Error Parsing Channel Math Function after \n")) + expression.Left(shown);
}
