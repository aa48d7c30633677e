/*
 * Checks the help pages in two ways: as raw text, with a small hand-written scanner for tags and
 * entities, and as the toolkit's HTML parser sees them, with a parser that records instead of
 * rendering. One table describes the pages, and both page-wide tests loop over it, tracing
 * failures with the page's constant name. In the recorder, the tag callback recurses through the
 * base class while a tag stack and an in-cell flag tell the text callback where its text belongs.
 * A further test feeds the scanner broken snippets, and the last one pins two formulas.
 */
#include "common/HelpPages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <wx/html/htmlpars.h>
#include <wx/html/htmltag.h>

namespace {

// The parser wants at least one tag handler; this one claims a tag the pages never use, so every
// tag of a page reaches AddTag below.
class CNoHandler : public wxHtmlTagHandler
{
public:
    wxString GetSupportedTags() override { return "BLINK"; }
    bool HandleTag(const wxHtmlTag&) override { return false; }
};

// What the toolkit's HTML parser sees of a page: each tag with the tags around it, the text
// directly inside each kind of tag, and the table rows with their cells.
class CPageRecorder : public wxHtmlParser
{
public:
    // The parents run from the outermost tag inwards and are copied before the tag itself goes on
    // the stack, so parents.back() is the direct parent and a top-level tag has none.
    struct Tag {
        wxString name;
        std::vector<wxString> parents;
        bool hasEnding;
        // Holds only the parameters AddTag asks for, and only when the tag has them: count() of an
        // absent one is 0, and at() throws, which fails the test.
        std::map<wxString, wxString> params;
    };
    // Started by a TR tag. Each TD or TH adds one entry to cells, an empty one at first, so
    // cells.size() equals dataCells plus headerCells.
    struct Row {
        int dataCells = 0;
        int headerCells = 0;
        std::vector<wxString> cells;
    };

    std::vector<Tag> tags;
    std::vector<Row> rows;
    // Keyed by tag name, not by element: the text of all elements of one name runs together. Text
    // inside a nested tag goes to that tag's name and not to the outer one's.
    std::map<wxString, wxString> textIn;

    // The parser owns its handlers and deletes them when it is destroyed, so the bare new needs no
    // matching delete here.
    CPageRecorder() { AddTagHandler(new CNoHandler); }

    // The base class requires a product, but the results are read from the public members, so
    // there is none to hand out.
    wxObject* GetProduct() override { return nullptr; }

protected:
    // The innermost open tag gets the text; text outside all tags is dropped. The current cell
    // gets it too, even from nested markup: "<td>a<b>c</b></td>" leaves "a" under TD, "c" under B
    // and "ac" in the cell.
    void AddText(const wxString& text) override
    {
        if (!m_stack.empty())
            textIn[m_stack.back()] += text;
        if (m_inCell && !rows.empty() && !rows.back().cells.empty())
            rows.back().cells.back() += text;
    }

    // Called for each tag in document order. The base method parses what lies between the tag and
    // its end, which calls back into AddTag and AddText, so everything those need must be in place
    // before it runs and be undone after it.
    void AddTag(const wxHtmlTag& tag) override
    {
        Tag recorded{tag.GetName(), m_stack, tag.HasEnding(), {}};
        for (const char* p : {"BORDER", "CELLPADDING", "CELLSPACING", "HTTP-EQUIV", "CONTENT", "SRC",
                              "HREF", "BACKGROUND"})
            if (tag.HasParam(p))
                recorded.params[p] = tag.GetParam(p);
        tags.push_back(recorded);

        const wxString name = tag.GetName();
        if (name == "TR")
            rows.emplace_back();
        const bool cell = name == "TD" || name == "TH";
        if (cell && !rows.empty())
        {
            (name == "TD" ? rows.back().dataCells : rows.back().headerCells)++;
            // The cell has to exist before the base method parses its content, since AddText
            // appends to the last cell.
            rows.back().cells.emplace_back();
        }
        m_stack.push_back(name);
        // Saved and restored instead of simply cleared: when a tag nested in a cell ends, the text
        // that follows it still belongs to the cell.
        const bool wasInCell = m_inCell;
        m_inCell = m_inCell || cell;
        wxHtmlParser::AddTag(tag);
        m_inCell = wasInCell;
        m_stack.pop_back();
    }

private:
    std::vector<wxString> m_stack;
    bool m_inCell = false;
};

// A plain check that the page is well formed: every element but META and BR is closed, in order;
// the text holds no stray "<" or ">" and only known entities; the page is 7-bit text.
std::string WellFormedError(const std::string& page)
{
    static const char* const entities[] = {"&middot;", "&micro;", "&times;", "&amp;", "&lt;", "&gt;"};
    std::vector<std::string> open;
    size_t i = 0;
    while (i < page.size())
    {
        const unsigned char c = static_cast<unsigned char>(page[i]);
        // Newline is the one control character let through; a tab or a carriage return counts as
        // an error.
        if (c >= 0x80 || (c < 0x20 && c != '\n'))
            return "byte outside printable ASCII at " + std::to_string(i);
        // The '>' of a proper tag is never seen here, because the tag branch below moves i past
        // it.
        if (c == '>')
            return "stray '>' at " + std::to_string(i);
        if (c == '&')
        {
            bool known = false;
            // The semicolon is part of each entry, so "&amp x" is unknown. A known entity is not
            // skipped as a whole: i moves one character and the rest of it is read as plain text.
            for (const char* e : entities)
                known = known || page.compare(i, std::string(e).size(), e) == 0;
            if (!known)
                return "unknown entity at " + std::to_string(i);
        }
        if (c != '<')
        {
            ++i;
            continue;
        }
        const size_t end = page.find('>', i);
        if (end == std::string::npos)
            return "unterminated tag at " + std::to_string(i);
        std::string tag = page.substr(i + 1, end - i - 1);
        i = end + 1;
        // A '<' inside means that another tag began before this one ended: "<p <b>" is cut out as
        // "p <b".
        if (tag.empty() || tag.find('<') != std::string::npos)
            return "broken tag '" + tag + "'";
        // The doctype and comments neither open nor close an element.
        if (tag[0] == '!')
            continue;
        const bool closing = tag[0] == '/';
        // The name ends at the first space, if there is one, and a leading slash is left out:
        // "table border=\"1\"" has its space at 5 and gives "table"; "/td" has none and gives
        // "td".
        std::string name = tag.substr(closing ? 1 : 0, tag.find(' ') == std::string::npos
                                                            ? std::string::npos
                                                            : tag.find(' ') - (closing ? 1 : 0));
        for (char& ch : name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        if (name == "meta" || name == "br")
            continue;
        // An end tag must match the element opened last, so crossed nesting such as
        // "<b><i></b></i>" fails at "</b>".
        if (!closing)
            open.push_back(name);
        else if (open.empty() || open.back() != name)
            return "unexpected </" + name + ">";
        else
            open.pop_back();
    }
    // The innermost element still open is the one named.
    if (!open.empty())
        return "<" + open.back() + "> not closed";
    return "";
}

// What one page must look like. The page is held by reference, so a case must not outlive the
// constant it names.
struct PageCase {
    const char* constant;
    const wxString& page;
    const char* title;
    bool note;     // a paragraph before the table
    int columns;   // 0: no table
    int rows;      // result items
    // Looked up in the page's source, not in parsed text, so entities are spelled as in the HTML,
    // as in "CO = SV &middot; HR".
    std::vector<const char*> phrases;
};

const std::vector<PageCase>& Pages()
{
    static const std::vector<PageCase> pages = {
        {"ECG_Algorithms", ECG_Algorithms, "ECG Algorithms", true, 2, 24,
         {"maximum values on the ECG channel", "HR = 60/(R-R Interval)", "QRS = Send - Qbegin",
          "QAT = Tpeak - Q"}},
        {"PV_Algorithms", PV_Algorithms, "PVLoop Algorithms", true, 2, 28,
         {"pv_ratio = p_normalized/v_normalized", "133/1000000", "SV = EDV - ESV",
          "CO = SV &middot; HR", "EF = 100 &middot; SV/EDV", "EA = ESP/SV", "Eff = SW/PVA",
          "sqrt(b&middot;b - 4&middot;a&middot;c)", "Emax",
          // What the loop analysis reads: end-systole at the ratio's maximum, end-diastole at
          // its minimum, the power of the ejection.
          "ES is the point of the maximum of pv_ratio", "ED is the point of its minimum", "the flow it ejects"}},
        {"BP_Algorithms", BP_Algorithms, "BP Algorithms", true, 3, 30,
         {"threshold crossing on the pressure channel", "MAP = (Systolic + 2 &times; Diastolic)/3",
          "PH = Pmax - Pmin", "From ES to the next ED"}},
        {"CA_Algorithms", CA_Algorithms, "Calcium Transients Algorithms", true, 3, 14,
         {"calcium channel", "PH = Max - Min", "Time between adjacent minimums"}},
        {"AP_Algorithms", AP_Algorithms, "Action Potential Algorithms", true, 3, 13,
         {"action-potential channel", "Amp = Plto - EDV", "recovery level 3"}},
        {"ERG_Algorithms", ERG_Algorithms, "ERG Algorithms", false, 3, 5, {"B - A"}},
        {"RESP_Algorithms", RESP_Algorithms, "Respiratory Algorithms", false, 3, 12,
         {"VE = VT &times; Rate",
          "FIT = inspiration time/(inspiration time + expiration time)",
          "deltaV/deltaP at the zero-flow points"}},
        {"MB_Algorithms", MB_Algorithms, "Metabolic BbyB Algorithms", true, 2, 17,
         {"threshold crossing on the CO2 channel", "RER = VCO2/VO2",
          "REE (kcal/24hr) = 5.46 VO2 + 1.75 VCO2", "3.5 ml of VO2 per kg"}},
        {"MC_Algorithms", MC_Algorithms, "Metabolic Mixing Chamber Algorithms", true, 2, 12,
         {"middle of its averaged", "RER = VCO2/VO2", "REE (kcal/24hr) = 5.46 VO2 + 1.75 VCO2"}},
        {"DR_Algorithms", DR_Algorithms, "Dose Response Algorithms", false, 0, 0, {}},
        {"SPIKE_Algorithms", SPIKE_Algorithms, "Spike Algorithms", false, 0, 0, {}},
    };
    return pages;
}

TEST(HelpPages, CompleteWellFormedDocuments)
{
    for (const PageCase& c : Pages())
    {
        SCOPED_TRACE(c.constant);
        const std::string text = c.page.ToStdString();
        // Searching backwards from position 0 can match only at the start, so this is a "starts
        // with" test that does not scan the page.
        EXPECT_EQ(text.rfind("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\n<html>", 0),
                  0u);
        EXPECT_EQ(WellFormedError(text), "");
        // The pages must not refer to anything outside themselves. The page is lowered first, so
        // these entries must be lower case; "http:" with its colon does not hit the HTTP-EQUIV of
        // the META tag.
        for (const char* forbidden : {"src=", "href=", "<img", "url(", "file:", "http:"})
            EXPECT_EQ(c.page.Lower().Find(forbidden), wxNOT_FOUND) << forbidden;
    }
}

TEST(HelpPages, ParsedByTheToolkitWithTheirRows)
{
    for (const PageCase& c : Pages())
    {
        SCOPED_TRACE(c.constant);
        CPageRecorder parser;
        parser.Parse(c.page);

        int doctype = 0, html = 0, head = 0, body = 0, tables = 0, paragraphs = 0;
        bool charset = false;
        for (const CPageRecorder::Tag& tag : parser.tags)
        {
            // These have no end tag, so the parser reports no ending for them; any other tag
            // without one was left open.
            const bool empty = tag.name == "META" || tag.name == "BR" || tag.name == "!DOCTYPE";
            EXPECT_TRUE(tag.hasEnding || empty) << tag.name;
            doctype += tag.name == "!DOCTYPE";
            html += tag.name == "HTML";
            head += tag.name == "HEAD";
            body += tag.name == "BODY";
            if (tag.name == "META")
            {
                EXPECT_EQ(tag.params.at("HTTP-EQUIV"), "Content-Type");
                charset = tag.params.at("CONTENT") == "text/html; charset=iso-8859-1";
            }
            if (tag.name == "TABLE")
            {
                ++tables;
                EXPECT_EQ(tag.params.at("BORDER"), "1");
                EXPECT_EQ(tag.params.at("CELLPADDING"), "2");
                EXPECT_EQ(tag.params.at("CELLSPACING"), "2");
                // Stops here when there is no parent, since back() on an empty vector is
                // undefined.
                ASSERT_FALSE(tag.parents.empty());
                EXPECT_EQ(tag.parents.back(), "BODY");
                // The opening note comes before the table.
                EXPECT_EQ(paragraphs, c.note ? 1 : 0);
            }
            // Counted after the TABLE check and in document order, so at the table the count
            // covers just the paragraphs before it.
            if (tag.name == "P")
                ++paragraphs;
            for (const char* p : {"SRC", "HREF", "BACKGROUND"})
                EXPECT_EQ(tag.params.count(p), 0u);
        }
        EXPECT_EQ(doctype, 1);
        EXPECT_EQ(html, 1);
        EXPECT_EQ(head, 1);
        EXPECT_EQ(body, 1);
        EXPECT_TRUE(charset);
        EXPECT_EQ(parser.textIn["TITLE"], c.title);
        EXPECT_EQ(tables, c.columns > 0 ? 1 : 0);
        EXPECT_EQ(paragraphs, c.note ? 1 : 0);
        // A page without a table must have a blank body. The row checks are skipped, as there is
        // no first row to look at.
        if (c.columns == 0)
        {
            EXPECT_TRUE(parser.rows.empty());
            EXPECT_TRUE(parser.textIn["BODY"].Strip(wxString::both).empty());
            continue;
        }

        // One heading row, then one row per result item with a name and a definition.
        ASSERT_FALSE(parser.rows.empty());
        EXPECT_EQ(parser.rows.front().headerCells, c.columns);
        EXPECT_EQ(parser.rows.front().dataCells, 0);
        int items = 0;
        // Row 0 is the heading row checked above, so a table with 24 items has 25 rows.
        for (size_t r = 1; r < parser.rows.size(); ++r)
        {
            const CPageRecorder::Row& row = parser.rows[r];
            EXPECT_EQ(row.dataCells, c.columns) << "row " << r;
            EXPECT_EQ(row.headerCells, 0) << "row " << r;
            for (const wxString& cell : row.cells)
                EXPECT_FALSE(cell.Strip(wxString::both).empty()) << "row " << r;
            ++items;
        }
        EXPECT_EQ(items, c.rows);
        for (const char* phrase : c.phrases)
            EXPECT_NE(c.page.Find(phrase), wxNOT_FOUND) << phrase;
    }
}

// The plain check above is no formality: it finds the usual slips.
TEST(HelpPages, WellFormedCheckFindsSlips)
{
    // The accepted case shows that BR needs no end tag.
    EXPECT_EQ(WellFormedError("<html><body><p>a<br>b</p></body></html>"), "");
    // The open P is on top of the stack when "</body>" arrives; in the next line the open TD meets
    // "</tr>" in the same way.
    EXPECT_NE(WellFormedError("<html><body><p>a</body></html>"), "");
    EXPECT_NE(WellFormedError("<table><tr><td>a</tr></table>"), "");
    // A valid HTML entity, but not in the list of those the pages may use.
    EXPECT_NE(WellFormedError("<p>a &mdash; b</p>"), "");
    EXPECT_NE(WellFormedError("<p>a > b</p>"), "");
    // The single byte 0xB5 is the micro sign in ISO 8859-1; the pages have to write it as an
    // entity to stay 7-bit.
    EXPECT_NE(WellFormedError("<p>\xb5</p>"), "");
}

// Stroke volume is EDV - ESV and the mean arterial pressure weighs the diastolic pressure twice.
TEST(HelpPages, CorrectedFormulas)
{
    // The order matters: with EDV 30 and ESV 10 the stroke volume is 20, while the reversed
    // difference, ruled out in both spellings below, gives -20.
    EXPECT_NE(PV_Algorithms.Find("SV = EDV - ESV"), wxNOT_FOUND);
    EXPECT_EQ(PV_Algorithms.Find("ESV-EDV"), wxNOT_FOUND);
    EXPECT_EQ(PV_Algorithms.Find("ESV - EDV"), wxNOT_FOUND);
    // For 120 over 80 this gives (120 + 160)/3, about 93; weighing the systolic pressure twice
    // would give about 107.
    EXPECT_NE(BP_Algorithms.Find("MAP = (Systolic + 2 &times; Diastolic)/3"), wxNOT_FOUND);
    EXPECT_EQ(BP_Algorithms.Find("2/3 systolic"), wxNOT_FOUND);
}

} // namespace
