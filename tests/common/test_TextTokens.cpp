// The line splitter follows the toolkit's string tokenizer in its default mode.
#include "common/TextTokens.h"

#include <gtest/gtest.h>

#include <wx/tokenzr.h>

namespace {

std::vector<std::string> Ours(const std::string& line, const wxString& delimiters)
{
    // The views point into the line, so they are copied into strings before returning; the callers
    // pass a temporary line that is gone after the call.
    std::vector<std::string_view> views;
    texttokens::Split(line, texttokens::Delimiters(delimiters), views);
    return std::vector<std::string>(views.begin(), views.end());
}

std::vector<std::string> Toolkits(const std::string& line, const wxString& delimiters)
{
    std::vector<std::string> tokens;
    // With no mode given, the tokenizer chooses by the delimiters: if all are whitespace, runs of
    // them count as one, otherwise empty tokens are kept.
    wxStringTokenizer t(wxString::FromUTF8(line), delimiters);
    while (t.HasMoreTokens())
        tokens.push_back(t.GetNextToken().utf8_string());
    return tokens;
}

} // namespace

TEST(TextTokens, SplitsLikeTheToolkitTokenizer)
{
    // The same two blanks split differently by delimiter set: "  1   2" with blank and tab gives
    // two tokens, but "a  b" with blank and comma gives an empty one in the middle. Trailing
    // delimiters add nothing, so "1,2,," is two tokens, yet a line of delimiters alone gives one
    // empty token. Without delimiters the whole line is one token.
    const struct
    {
        const char* line;
        const char* delimiters;
        std::vector<std::string> expected;
    } cases[] = {
        {"1,,3", ",;", {"1", "", "3"}},
        {"  1   2", " \t", {"1", "2"}},
        {"1\t 2 \t", " \t", {"1", "2"}},
        {",1;2,", ",;", {"", "1", "2"}},
        {"1,2,,", ",", {"1", "2"}},
        {"a b,c", " ,", {"a", "b", "c"}},
        {"a  b", " ,", {"a", "", "b"}},
        {"1 2 3", "", {"1 2 3"}},
        {"", ",", {}},
        {",", ",", {""}},
        {",,", ",", {""}},
        {"a,,", ",", {"a"}},
        {"3,25;4", ",;", {"3", "25", "4"}},
        {"x:y", ":", {"x", "y"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Ours(c.line, c.delimiters), c.expected) << '"' << c.line << "\" / \"" << c.delimiters << '"';
        EXPECT_EQ(Ours(c.line, c.delimiters), Toolkits(c.line, c.delimiters)) << c.line;
    }
}

// Quoted fields as comma-separated files write them: delimiters inside are text, two quotes are
// one, the blanks after a comma stay with the next field (a number reads past them).
TEST(TextTokens, QuotedFieldsKeepTheirDelimitersAndQuotes)
{
    // A quote opens a quoted field only at the field's start, blanks before it aside, so 5" disc
    // keeps its quote. Text between the closing quote and the next delimiter is dropped, as in
    // "x"junk, and a quote that is never closed runs to the end of the line.
    const struct
    {
        const char* line;
        const char* delimiters;
        std::vector<std::string> fields;
    } cases[] = {
        {"Time, Flow,\"Pressure, \"\"LV\"\"\"", ",", {"Time", " Flow", "Pressure, \"LV\""}},
        {"\"a,b\",c", ",", {"a,b", "c"}},
        {"1, \"2\", 3", ",", {"1", "2", " 3"}},
        {"\"\",x", ",", {"", "x"}},
        {"\"x\"junk,y", ",", {"x", "y"}},
        {"\"never closed, at all", ",", {"never closed, at all"}},
        {"\"say \"\"hi\"\"\"\t\"b\tc\"", "\t", {"say \"hi\"", "b\tc"}},
        {"\"a b\"  c", " ", {"a b", "c"}},
        {"5\" disc,2", ",", {"5\" disc", "2"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> fields;
        texttokens::SplitFields(c.line, texttokens::Delimiters(wxString::FromUTF8(c.delimiters)), fields);
        EXPECT_EQ(fields, c.fields) << c.line;
        // The fast splitter sees the same fields, quotes taken off.
        std::vector<std::string_view> views;
        texttokens::Split(c.line, texttokens::Delimiters(wxString::FromUTF8(c.delimiters)), views);
        // Only the number of fields is compared: a view into the line cannot make one quote out of
        // two, so the texts may differ.
        EXPECT_EQ(views.size(), c.fields.size()) << c.line;
    }
}
