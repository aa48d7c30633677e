// A view's text section: its exact form, the values that must survive a write and a read in any
// locale, and damaged sections that must neither crash nor disturb the views after them.
#include "model/CMainWinChView.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <wx/mstream.h>

#include "support/TestSupport.h"

namespace {

using Pairs = std::vector<std::pair<float, int>>;

// Each pair is a size and then a channel id, the order in which a section's text holds them. The
// entry is built from the id alone and gets its size afterwards, so {2.25f, 200} becomes an entry
// for id 200 with m_size 2.25. List order is pair order, which matters because the tests compare
// lists entry by entry.
std::vector<Dspl_Channel_info> Entries(const Pairs& pairs)
{
    std::vector<Dspl_Channel_info> list;
    for (const auto& [size, id] : pairs) {
        list.emplace_back(id);
        list.back().m_size = size;
    }
    return list;
}

// The defaults are also the values expected back from a section that lacks the matching lines: XY
// channels -1 and -1, display time -1.0 and flags 0. Changing one here changes what the
// damaged-section cases demand of the reader.
CMainWinChView MakeView(const wxString& name, const Pairs& chart, const Pairs& volt, int x = -1, int y = -1,
                        double time = -1.0, int flags = 0)
{
    CMainWinChView view;
    view.m_name = name;
    view.m_chart_channels = Entries(chart);
    view.m_voltmeter_channels = Entries(volt);
    view.m_xy_x_channel = x;
    view.m_xy_y_channel = y;
    view.m_display_time = time;
    view.m_show_flags = flags;
    return view;
}

// Returns exactly the bytes the view writes. The check is an EXPECT because gtest's ASSERT macros
// can only be used in functions that return void; after a failed write the text so far is still
// returned for the caller's messages.
std::string Write(const CMainWinChView& view)
{
    wxMemoryOutputStream out;
    EXPECT_EQ(view.WriteFile(out), 0);
    std::string text(out.GetLength(), '\0');
    out.CopyTo(text.data(), text.size());
    return text;
}

// Reads views until the stream holds no more; `rest` gets what is left in the stream.
std::vector<CMainWinChView> ReadAll(const std::string& text, std::string* rest = nullptr)
{
    // The stream reads straight from the string's buffer, so text must outlive it, as it does
    // within this call.
    wxMemoryInputStream in(text.data(), text.size());
    std::vector<CMainWinChView> views;
    // One object takes all the reads. A list or field that ReadFile failed to reset would
    // therefore leak from one section into the next and show up in the comparison.
    CMainWinChView view;
    // The limit stops the loop if ReadFile ever reports success without consuming anything. The
    // size is tested first, so no further view is taken from the stream once 100 are held.
    while (views.size() < 100 && view.ReadFile(in) == 0)
        views.push_back(view);
    if (rest) {
        rest->clear();
        char c;
        // Reading byte by byte gives the exact remainder; at the end of the stream LastRead is 0
        // and the loop stops.
        while (in.Read(&c, 1).LastRead() == 1)
            *rest += c;
    }
    return views;
}

::testing::AssertionResult Same(const CMainWinChView& got, const CMainWinChView& want)
{
    // Equality decides the result and the texts only explain a failure. GetViewInfo lists names
    // and ids but no entry sizes, so two views that differ only in a size print alike. Time and
    // flags are added by hand for the same reason.
    if (got == want)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got   " << got.GetViewInfo().utf8_str() << "  time " << got.m_display_time
                                         << " flags " << got.m_show_flags << "\nwant  "
                                         << want.GetViewInfo().utf8_str() << "  time " << want.m_display_time
                                         << " flags " << want.m_show_flags;
}

// A channel line holds a count and then that many pairs of size and id: here 2, then 1.0 with id 0
// and 1.0 with id 1. Each field is followed by a colon and a blank, even the last one. There is no
// VIEW_DSPL_TIME line because the display time is -1.
const std::string kDefaultSection = "BEGIN_VIEW: Default View:\n"
                                    "    CHART_CHANNEL: 2: 1.0000000000000000: 0: 1.0000000000000000: 1: \n"
                                    "    VOLT_CHANNEL: 1: 1.0000000000000000: -1: \n"
                                    "    XY_CHANNEL: -1: -1: \n"
                                    "    SHOWXY_VOLTMETER: 2\n"
                                    "END_VIEW\n";

} // namespace

TEST(ViewSection, DefaultViewIsWrittenByteForByteAndReadsBackEqual)
{
    const CMainWinChView view = MakeView(wxT("Default View"), {{1.0f, 0}, {1.0f, 1}}, {{1.0f, -1}}, -1, -1, -1.0, 2);
    EXPECT_EQ(Write(view), kDefaultSection);
    // Reading starts from the literal and not from the output of Write, so a writer and a reader
    // that changed the format in the same way would still fail.
    const std::vector<CMainWinChView> back = ReadAll(kDefaultSection);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_TRUE(Same(back[0], view));
    EXPECT_EQ(back[0].GetViewInfo(), wxT("View Info Default View: 0, 1,  And -1,  And xy_channels -1, -1\n"));
}

TEST(ViewSection, ValuesSurviveWritingAndReadingUnderACommaLocale)
{
    // Stays in scope to the end of the test, so both writing and reading run under it. The
    // expected lines keep the decimal point, as in 0.5000000000000000.
    testsupport::CommaLocale comma;
    struct Case
    {
        const char* label;
        CMainWinChView view;
        const char* line;      // a line the section must hold ("" for none)
        const char* absent;    // a text it must not hold ("" for none)
        wxString name_back;    // the name read back
    };
    // A display time of -1.0 is the one that leaves its line out; -3.0 is negative too and is
    // still written. Line breaks in a name become one blank each, so "two\r\nlines\n" comes back
    // with two blanks in the middle and one at the end. A name may hold colons because only the
    // last colon on its line closes it. The sizes are exact binary fractions such as 2.25 and
    // 0.75, so they can be compared with plain equality.
    const Case cases[] = {
        {"half a second", MakeView(wxT("v"), {{1.0f, 3}}, {}, -1, -1, 0.5), "    VIEW_DSPL_TIME: 0.5000000000000000\n", "",
         wxT("v")},
        {"all data", MakeView(wxT("v"), {}, {}, -1, -1, -3.0), "    VIEW_DSPL_TIME: -3.0000000000000000\n", "", wxT("v")},
        {"keep the display time", MakeView(wxT("v"), {}, {}), "", "VIEW_DSPL_TIME", wxT("v")},
        {"minimised strip and odd sizes", MakeView(wxT("v"), {{0.0f, 5}, {2.25f, 200}}, {{0.75f, 128}}, 3, 4, 12.0, 3),
         "    CHART_CHANNEL: 2: 0.0000000000000000: 5: 2.2500000000000000: 200: \n", "", wxT("v")},
        {"empty lists", MakeView(wxT("v"), {}, {}), "    CHART_CHANNEL: 0: \n    VOLT_CHANNEL: 0: \n", "", wxT("v")},
        {"name with colons", MakeView(wxT("a:b: c"), {}, {}), "BEGIN_VIEW: a:b: c:\n", "", wxT("a:b: c")},
        {"name with section keys", MakeView(wxT("My END_VIEW"), {{1.0f, 1}}, {}), "", "", wxT("My END_VIEW")},
        {"name that is a key", MakeView(wxT("CHART_CHANNEL: 9: 1.0: 7:"), {{1.0f, 1}}, {}), "", "",
         wxT("CHART_CHANNEL: 9: 1.0: 7:")},
        {"name over two lines", MakeView(wxT("two\r\nlines\n"), {{1.0f, 1}}, {}), "BEGIN_VIEW: two  lines :\n", "",
         wxT("two  lines ")},
        {"blanks around the name", MakeView(wxT("  spaced  "), {}, {}), "", "", wxT("  spaced  ")},
        {"non-ASCII name", MakeView(wxString::FromUTF8("Blutdruck \xc3\xbc\xe2\x82\xac"), {}, {}), "", "",
         wxString::FromUTF8("Blutdruck \xc3\xbc\xe2\x82\xac")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string text = Write(c.view);
        if (*c.line) {
            EXPECT_NE(text.find(c.line), std::string::npos) << text;
        }
        // The guard is needed: find of an empty text returns 0 and not npos, so a case with
        // nothing to exclude would fail.
        if (*c.absent) {
            EXPECT_EQ(text.find(c.absent), std::string::npos) << text;
        }
        // A view read after this one must not be disturbed by it.
        const CMainWinChView after = MakeView(wxT("after"), {{1.0f, 2}}, {}, 1, 2, -1.0, 1);
        const std::vector<CMainWinChView> back = ReadAll(text + Write(after));
        // Must be an ASSERT, since back[0] and back[1] are used below. A wrong count ends the
        // whole test, and the later cases do not run.
        ASSERT_EQ(back.size(), 2u) << text;
        CMainWinChView want = c.view;
        want.m_name = c.name_back;
        EXPECT_TRUE(Same(back[0], want)) << text;
        EXPECT_TRUE(Same(back[1], after));
    }
}

// Sections as another program, an older version or a damaged file may hold them. Each is read
// followed by a good view and the end of the list: the good view comes back whole, and the end
// line stays in the stream for the document.
TEST(ViewSection, DamagedSectionsReadSafelyAndLeaveLaterViewsAlone)
{
    // The line promises 100000 pairs and holds about 131,000, since each takes 8 characters of the
    // 1 MiB. Neither the count nor the end of the line can therefore explain the 512 entries
    // expected below.
    const std::string big_pairs = [] {
        std::string s = "    CHART_CHANNEL: 100000: ";
        while (s.size() < (1u << 20))
            s += "1.0: 7: ";
        return s + "\n";
    }();
    // One line without a colon or a key. The XY_CHANNEL line after it must still be found.
    const std::string big_garbage = std::string(1u << 20, 'x');
    struct Case
    {
        const char* label;
        std::string text;
        CMainWinChView want;
    };
    // Ids such as 300, 256 and -7 read as -1. The shorter of the count and the pairs present wins:
    // a count of 3 with one pair gives one entry, a count of 1 with two pairs also gives one. Text
    // that is no number reads as 0, and "5y" as 5. A key without a value gives 0, unlike a missing
    // line, which leaves the default: a bare XY_CHANNEL yields 0 and 0, no such line -1 and -1. A
    // time of 1e999 falls back to -1.0.
    const Case cases[] = {
        {"ids out of range", "BEGIN_VIEW: r:\n    CHART_CHANNEL: 2: 1.0: 300: 1.0: -7: \n"
                             "    VOLT_CHANNEL: 1: 1.0: 256: \n    XY_CHANNEL: 1000: -7: \nEND_VIEW\n",
         MakeView(wxT("r"), {{1.0f, -1}, {1.0f, -1}}, {{1.0f, -1}})},
        {"no end line before the next view", "BEGIN_VIEW: open:\n    CHART_CHANNEL: 1: 1.0: 4: \n",
         MakeView(wxT("open"), {{1.0f, 4}}, {})},
        {"negative count", "BEGIN_VIEW: n:\n    CHART_CHANNEL: -5: 1.0: 4: \nEND_VIEW\n", MakeView(wxT("n"), {}, {})},
        {"count of 2^31", "BEGIN_VIEW: h:\n    CHART_CHANNEL: 2147483648: 1.0: 4: 0.5: 6: \nEND_VIEW\n",
         MakeView(wxT("h"), {{1.0f, 4}, {0.5f, 6}}, {})},
        {"count above the pairs present", "BEGIN_VIEW: c:\n    VOLT_CHANNEL: 3: 1.0: 9: \nEND_VIEW\n",
         MakeView(wxT("c"), {}, {{1.0f, 9}})},
        {"count below the pairs present", "BEGIN_VIEW: c:\n    CHART_CHANNEL: 1: 1.0: 9: 1.0: 8: \nEND_VIEW\n",
         MakeView(wxT("c"), {{1.0f, 9}}, {})},
        {"line cut inside a pair", "BEGIN_VIEW: t:\n    CHART_CHANNEL: 2: 1.0: 3: 1.0\nEND_VIEW\n",
         MakeView(wxT("t"), {{1.0f, 3}}, {})},
        {"line cut after a pair", "BEGIN_VIEW: t:\n    CHART_CHANNEL: 2: 1.0: 3: 0.5: 5\nEND_VIEW\n",
         MakeView(wxT("t"), {{1.0f, 3}, {0.5f, 5}}, {})},
        {"lines cut after their key", "BEGIN_VIEW\n    CHART_CHANNEL\n    XY_CHANNEL\n    VIEW_DSPL_TIME\n"
                                      "    SHOWXY_VOLTMETER\nEND_VIEW\n",
         MakeView(wxT(""), {}, {}, 0, 0, 0.0, 0)},
        {"non-numeric fields", "BEGIN_VIEW: q:\n    CHART_CHANNEL: 2: abc: xyz: 1.5: 3: \n    XY_CHANNEL: x: 5y: \n"
                               "    VIEW_DSPL_TIME: soon\n    SHOWXY_VOLTMETER: many\nEND_VIEW\n",
         MakeView(wxT("q"), {{0.0f, 0}, {1.5f, 3}}, {}, 0, 5, 0.0, 0)},
        {"CRLF line ends", "BEGIN_VIEW: w:\r\n    CHART_CHANNEL: 1: 1.0: 2: \r\n    XY_CHANNEL: 3: 4: \r\n"
                           "    VIEW_DSPL_TIME: 2.5000000000000000\r\n    SHOWXY_VOLTMETER: 1\r\nEND_VIEW\r\n",
         MakeView(wxT("w"), {{1.0f, 2}}, {}, 3, 4, 2.5, 1)},
        {"keys only count as the first field", "BEGIN_VIEW: k:\n    NOTE: CHART_CHANNEL: 1: 1.0: 5: \n"
                                               "    XY_CHANNEL: 3: 4: END_VIEW\n    comment END_VIEW\nEND_VIEW\n",
         MakeView(wxT("k"), {}, {}, 3, 4)},
        {"name holding a key and colons", "BEGIN_VIEW:  END_VIEW: CHART_CHANNEL : \nEND_VIEW\n",
         MakeView(wxT(" END_VIEW: CHART_CHANNEL "), {}, {})},
        {"name with control bytes", std::string("BEGIN_VIEW: a\x01\x1b[2Jb:\nEND_VIEW\n"),
         MakeView(wxT("a\x01\x1b[2Jb"), {}, {})},
        {"name not in UTF-8", "BEGIN_VIEW: \xe9t\xe9:\nEND_VIEW\n", MakeView(wxString::FromUTF8("\xc3\xa9t\xc3\xa9"), {}, {})},
        {"section without begin, XY or flags lines", "    CHART_CHANNEL: 1: 1.0: 2: \nEND_VIEW\n",
         MakeView(wxT(""), {{1.0f, 2}}, {})},
        {"keys of another version and blank lines", "\n\nBEGIN_VIEW: o:\n    NEW_KEY: 4\n\n    XY_CHANNEL: 1: 2: \nEND_VIEW\n",
         MakeView(wxT("o"), {}, {}, 1, 2)},
        {"display time out of range", "BEGIN_VIEW: d:\n    VIEW_DSPL_TIME: 1e999\nEND_VIEW\n", MakeView(wxT("d"), {}, {})},
        {"a 1 MB channel line", "BEGIN_VIEW: big:\n" + big_pairs + "END_VIEW\n",
         [] {
             CMainWinChView v = MakeView(wxT("big"), {}, {});
             // 512 is the most entries the reader keeps from one channel line; the rest of the
             // line is dropped without failing the section.
             v.m_chart_channels.assign(512, Dspl_Channel_info(7));
             return v;
         }()},
        {"a 1 MB line of text", "BEGIN_VIEW: g:\n" + big_garbage + "\n    XY_CHANNEL: 8: 9: \nEND_VIEW\n",
         MakeView(wxT("g"), {}, {}, 8, 9)},
    };
    // Differs from the defaults in every field, so a reader that lost or skipped any of its lines
    // would be noticed.
    const CMainWinChView good = MakeView(wxT("Good"), {{1.0f, 0}, {0.5f, 130}}, {{1.0f, -1}}, 1, 2, 10.0, 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string rest;
        // After the two views a third ReadFile meets END_MAIN_VIEWS. It has to report failure and
        // leave that line unread, or rest would begin later.
        const std::vector<CMainWinChView> views = ReadAll(c.text + Write(good) + "END_MAIN_VIEWS \nNEXT\n", &rest);
        ASSERT_EQ(views.size(), 2u);
        EXPECT_TRUE(Same(views[0], c.want));
        EXPECT_TRUE(Same(views[1], good));
        EXPECT_EQ(rest, "END_MAIN_VIEWS \nNEXT\n");
    }
}

TEST(ViewSection, EndOfStreamEndsASectionAndAnEmptyStreamHoldsNoView)
{
    // Neither a line break nor END_VIEW follows the last value, yet the 6 must still be read as
    // the Y channel.
    const std::vector<CMainWinChView> cut = ReadAll("BEGIN_VIEW: cut:\n    CHART_CHANNEL: 1: 1.0: 2: \n    XY_CHANNEL: 5: 6");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_TRUE(Same(cut[0], MakeView(wxT("cut"), {{1.0f, 2}}, {}, 5, 6)));
    EXPECT_TRUE(ReadAll("").empty());
    EXPECT_TRUE(ReadAll("\n  \n").empty());
    std::string rest;
    // A foreign line in first place means there is no view, and it stays in the stream. Inside a
    // section an unknown key is skipped instead, and a section may even begin at CHART_CHANNEL.
    EXPECT_TRUE(ReadAll("NUM_ONLINE 3\n", &rest).empty());
    EXPECT_EQ(rest, "NUM_ONLINE 3\n");
}

TEST(ViewSection, CopiesAreUnboundAndEntriesChange)
{
    int placeholder = 0;
    // No channel object stands behind this pointer. It is only stored and compared, so the view's
    // methods called here must not dereference it.
    CDisplayChannel* bound = reinterpret_cast<CDisplayChannel*>(&placeholder);
    CMainWinChView view = MakeView(wxT("b"), {{1.0f, 0}, {1.0f, 1}, {1.0f, 0}}, {});
    for (Dspl_Channel_info& e : view.m_chart_channels)
        e.m_dspl_channel = bound;
    EXPECT_EQ(view.ChangeVoltmeterChannel(4, true, bound), 0);
    ASSERT_EQ(view.m_voltmeter_channels.size(), 1u);
    EXPECT_EQ(view.m_voltmeter_channels[0].m_dspl_channel, bound);

    CMainWinChView copied(view);
    CMainWinChView assigned;
    // Assigning to an existing view exercises operator=, which has to drop the pointers just as
    // the copy constructor does.
    assigned = view;
    for (const CMainWinChView* v : {&copied, &assigned}) {
        // The source is still bound while the copies hold null, so this passes only because
        // equality ignores m_dspl_channel.
        EXPECT_TRUE(Same(*v, view));
        for (const auto* list : {&v->m_chart_channels, &v->m_voltmeter_channels})
            for (const Dspl_Channel_info& e : *list)
                EXPECT_EQ(e.m_dspl_channel, nullptr);
    }

    // Hiding removes the first entry of the channel only; the voltmeter list is another matter.
    EXPECT_EQ(view.HideChannel(0), 0);
    // The chart ids 0, 1, 0 become 1, 0. The voltmeter entry added above for channel 4 has size
    // 1.0 and is untouched by hiding.
    EXPECT_TRUE(Same(view, [&] {
        CMainWinChView want = MakeView(wxT("b"), {{1.0f, 1}, {1.0f, 0}}, {{1.0f, 4}});
        return want;
    }()));
    // Hiding a channel that is not in the list counts as success and leaves both entries.
    EXPECT_EQ(view.HideChannel(9), 0);
    EXPECT_EQ(view.m_chart_channels.size(), 2u);
    EXPECT_EQ(view.ChangeVoltmeterChannel(4, false, nullptr), 0);
    EXPECT_TRUE(view.m_voltmeter_channels.empty());
}
