// Document info, text-import parameters, preset marks and sweep groups.
#include "model/CSettingInfo.h"
#include "model/CSweepGroup.h"
#include "model/CTextImportParameters.h"
#include "model/SectionTestHelpers.h"
#include "model/SectionText.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using sectiontest::TextInput;
using sectiontest::U8;
using sectiontest::Written;

TEST(SettingInfo, WritesTheSectionByteForByteAndReadsItBack)
{
    // The aim and the notes end in a line break of their own and the writer adds one more, so an
    // empty line stands before END_AIM and END_NOTES in the expected bytes. The records compare
    // equal afterwards only because reading drops empty lines.
    CSettingInfo info;
    info.SetAuthor(U8("Zoë Müller"));
    info.SetAim(wxT("first line\nsecond line\n"));
    info.SetNotes(wxT("a note\n"));
    info.SetDifficulty(5);
    const std::string text = Written([&](wxOutputStream& out) { EXPECT_EQ(info.WriteFile(out), 0); });
    EXPECT_EQ(text, "BEGIN_DOC_INFO \nAUTHOR^ Zo\xC3\xAB M\xC3\xBCller\nBEGIN_AIM\nfirst line\nsecond line\n\n"
                    "END_AIM\nBEGIN_NOTES\na note\n\nEND_NOTES\nDIFFICULTY^ 5\nEND_DOC_INFO \n");
    CSettingInfo back;
    // The extra word sits directly behind the section's last line break, so a reader that fetched
    // even one byte too many would shorten what Rest returns.
    TextInput in(text + "after");
    EXPECT_EQ(back.ReadFile(in), 0);
    EXPECT_EQ(back, info);
    // The reader stops at its end line and leaves the rest to whoever reads next.
    EXPECT_EQ(in.Rest(), "after");
}

TEST(SettingInfo, ReadingDropsEmptyLinesCutsTheAuthorAndDefaultsTheDifficulty)
{
    CSettingInfo info;
    // A value other than the default 3 is set first. The input has no DIFFICULTY line, so getting
    // 3 back shows that reading resets the record and does not merely keep what was there.
    info.SetDifficulty(1);
    // The AUTHOR^ in the first line lies before BEGIN_DOC_INFO and must not count. Inside the
    // section the author ends at the next caret, so "Ann^Bob" gives "Ann".
    TextInput in("junk AUTHOR^ skipped\nBEGIN_DOC_INFO \nAUTHOR^ Ann^Bob\nBEGIN_AIM\n\nan aim\n\nEND_AIM\n"
                 "BEGIN_NOTES\nx\nEND_NOTES\nEND_DOC_INFO \n");
    EXPECT_EQ(info.ReadFile(in), 0);
    EXPECT_EQ(info.GetAuthor(), wxT("Ann"));
    EXPECT_EQ(info.GetAim(), wxT("an aim\n"));
    EXPECT_EQ(info.GetNotes(), wxT("x\n"));
    EXPECT_EQ(info.GetDifficulty(), 3);

    // With no section in the input the call still returns 0, and the author set beforehand is
    // wiped: the record equals a newly constructed one.
    CSettingInfo none;
    none.SetAuthor(wxT("kept?"));
    TextInput empty("no section here\n");
    EXPECT_EQ(none.ReadFile(empty), 0);
    EXPECT_EQ(none, CSettingInfo());
}

TEST(TextImportParameters, RoundTripKeepsDelimitersTitlesAndFractions)
{
    // This object lives to the end of the test, so writing and reading both run under it. The
    // expected text has decimal points all the same.
    testsupport::CommaLocale comma;
    CTextImportParameters p;
    p.m_load_mode = 0;
    p.m_num_channels = 2;
    p.m_start_row = 3;
    p.m_start_column = 0;
    // Both speeds are exact binary fractions, so the sixteen written decimals lose nothing and the
    // values can be compared with EXPECT_EQ.
    p.m_speed = 0.5f;
    p.m_file_speed = 0.25f;
    // The first delimiter is itself a blank. The writer puts one blank after the caret, which
    // makes two in the file, and the reader may remove just one of them or the blank delimiter is
    // lost.
    p.m_delimiters = wxT(" \t,");
    // Each title takes one line of its block, so the line break inside a title is written as a
    // caret: "Pressure^left".
    p.m_titles = {wxT("Pressure\nleft"), wxT("Flow")};
    // The empty unit becomes an empty line. Unlike the aim and notes blocks, this list must keep
    // empty lines on reading, or two units would come back as one.
    p.m_unit_names = {wxT("mmHg"), wxT("")};
    const std::string text = Written([&](wxOutputStream& out) { EXPECT_EQ(p.WriteFile(out), 0); });
    EXPECT_EQ(text, "BEGIN_TEXT_IMPORT_PARAMETERS\n"
                    "TEXT_IMPORT_SETTING1^ 0^ 2^ 3^ 0^ 0.5000000000000000^ 0.2500000000000000^ \n"
                    "TEXT_IMPORT_SETTING_DELIMITERS^  \t,\n"
                    "BEGIN_TEXT_IMPORT_TITLE_STRING_VCTR\nPressure^left\nFlow\nEND_TEXT_IMPORT_TITLE_STRING_VCTR\n"
                    "BEGIN_TEXT_IMPORT_UNITS_STRING_VCTR\nmmHg\n\nEND_TEXT_IMPORT_UNITS_STRING_VCTR\n"
                    "END_TEXT_IMPORT_PARAMETERS\n");
    CTextImportParameters back;
    TextInput in(text);
    EXPECT_EQ(back.ReadFile(in), 0);
    EXPECT_EQ(back.m_load_mode, 0);
    EXPECT_EQ(back.m_num_channels, 2);
    EXPECT_EQ(back.m_start_row, 3);
    EXPECT_EQ(back.m_start_column, 0);
    EXPECT_EQ(back.m_speed, 0.5f);
    EXPECT_EQ(back.m_file_speed, 0.25f);
    EXPECT_EQ(back.m_delimiters, wxT(" \t,"));
    EXPECT_EQ(back.m_titles, p.m_titles);
    EXPECT_EQ(back.m_unit_names, p.m_unit_names);
}

TEST(TextImportParameters, NoTitleBlocksWhenEmptyAndACaretComesBackAsALineBreak)
{
    CTextImportParameters p;
    const std::string text = Written([&](wxOutputStream& out) { p.WriteFile(out); });
    EXPECT_EQ(text.find("VCTR"), std::string::npos);

    CTextImportParameters back;
    back.m_titles = {wxT("stale")};
    // Neither the title block nor the section is closed here; the title read up to the end of the
    // input is kept, and the stale one is replaced instead of being added to.
    TextInput in("BEGIN_TEXT_IMPORT_PARAMETERS\nBEGIN_TEXT_IMPORT_TITLE_STRING_VCTR\na^b\n");
    back.ReadFile(in);
    ASSERT_EQ(back.m_titles.size(), 1u);
    EXPECT_EQ(back.m_titles[0], wxT("a\nb"));

    // A missing section leaves the reset values.
    CTextImportParameters missing;
    // Starts away from the default, so the 1 checked below can only come from the reset.
    missing.m_num_channels = 9;
    TextInput none("nothing\n");
    missing.ReadFile(none);
    EXPECT_EQ(missing.m_num_channels, 1);
    EXPECT_EQ(missing.m_load_mode, 2);
    EXPECT_EQ(missing.m_speed, 100.0f);
}

TEST(SweepGroup, AddsSweepsOnceInAscendingOrder)
{
    CSweepGroup g;
    EXPECT_EQ(g.AddSweep(5), 0);
    EXPECT_EQ(g.AddSweep(1), 0);
    // A repeated sweep is refused with 48 and the group stays as it was, whereas removing a sweep
    // that is not in the group returns 0.
    EXPECT_EQ(g.AddSweep(5), 48);
    EXPECT_EQ(g.RemoveSweep(7), 0);
    EXPECT_EQ(std::vector<int>(g.GetSweeps().begin(), g.GetSweeps().end()), (std::vector<int>{1, 5}));
    sweepdata payload(4);
    EXPECT_EQ(payload.GetData(), 4);
}

TEST(SweepGroup, PresetMarksAndGroupsSectionRoundTrip)
{
    wxArrayString marks;
    marks.push_back(U8("Zugabe µM"));
    // An empty mark is written as an empty line and has to survive, otherwise the marks behind it
    // would move up.
    marks.push_back(wxT(""));
    marks.push_back(wxT("wash"));
    std::vector<CSweepGroup> groups(2);
    groups[0].SetName(wxT("control"));
    // Added as 3 then 0 but written as "0: 3:", since the group keeps its sweeps in ascending
    // order.
    groups[0].AddSweep(3);
    groups[0].AddSweep(0);
    groups[1].SetName(wxT("empty"));
    const std::string text = Written([&](wxOutputStream& out) {
        EXPECT_EQ(WritePresetMarksAndSweepGroups(out, marks, groups), 0);
    });
    EXPECT_EQ(text, "BEGIN_MARKS\nZugabe \xC2\xB5M\n\nwash\nEND_MARKS\nBEGIN_SWEEP_GROUPS\n"
                    "SWEEP_GROUP_SETTING: control: 0: 3: \nSWEEP_GROUP_SETTING: empty: \nEND_SWEEP_GROUPS\n");
    wxArrayString marksBack;
    // Both output arguments start with content, to show that reading replaces it and does not
    // append.
    marksBack.push_back(wxT("stale"));
    std::vector<CSweepGroup> groupsBack(1);
    TextInput in(text + "NEXT");
    EXPECT_EQ(ReadPresetMarksAndSweepGroups(in, marksBack, groupsBack), 0);
    EXPECT_EQ(marksBack, marks);
    EXPECT_EQ(groupsBack, groups);
    EXPECT_EQ(in.Rest(), "NEXT");
}

// A line written before colons were escaped: the name ends at its first colon and keeps its own
// blanks after the one the writer puts.
TEST(SweepGroup, ReadingAnUnescapedLineAndStoppingAtAForeignLine)
{
    wxArrayString marks;
    std::vector<CSweepGroup> groups;
    // The foreign line ends the reading although no END_SWEEP_GROUPS was met, so the group "late"
    // behind it is not picked up.
    TextInput in("BEGIN_MARKS\nEND_MARKS\nBEGIN_SWEEP_GROUPS\nSWEEP_GROUP_SETTING:   a:b: 4: 2:: 4: \n"
                 "something else\nSWEEP_GROUP_SETTING: late: \n");
    ReadPresetMarksAndSweepGroups(in, marks, groups);
    EXPECT_TRUE(marks.empty());
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].GetName(), wxT("  a"));
    // "b" reads as no number (0); empty pieces are skipped; repeats collapse.
    EXPECT_EQ(std::vector<int>(groups[0].GetSweeps().begin(), groups[0].GetSweeps().end()),
              (std::vector<int>{0, 2, 4}));
}

// Fields holding names: what the writer escapes splits back whole, a backslash before any other
// character is a plain backslash (so lines written before escaping read as they did), and only a
// line's first word is its keyword.
TEST(SectionFields, EscapedNamesSplitBackWholeAndOldLinesReadAsBefore)
{
    for (const wxString name : {wxT("Drug A: 10 uM"), wxT("a\\b"), wxT("end\\"), wxT("\\:"), wxT("\\\\x"),
                                wxT(""), wxT("::")}) {
        // The line splits into the keyword, the name, " 5" and the blank after the last colon,
        // hence four fields. The name `end\` is the hard one: unless its backslash is escaped, it
        // would join up with the separator behind it and swallow it.
        const wxString line = wxT("KEY: ") + sectiontext::EscapeField(name, wxT(":")) + wxT(": 5: ");
        const std::vector<wxString> fields = sectiontext::SplitFields(line, wxT(":"));
        ASSERT_EQ(fields.size(), 4u) << line;
        EXPECT_EQ(sectiontext::DropWrittenBlank(fields[1]), name) << line;
        EXPECT_EQ(fields[2], wxT(" 5"));
    }
    // Just the colon gains a backslash; those in front of ordinary letters stay single, because
    // splitting reads them as plain characters anyway.
    EXPECT_EQ(sectiontext::EscapeField(wxT("C:\\data\\x"), wxT(":")), wxT("C\\:\\data\\x"));
    EXPECT_EQ(sectiontext::SplitFields(wxT("a\\b^C:\\x^"), wxT("^")),
              (std::vector<wxString>{wxT("a\\b"), wxT("C:\\x"), wxT("")}));

    // Leading blanks are skipped, and a caret or a colon ends the word. The whole word must match,
    // so BEGIN_EVENT_VECTOR is not taken for BEGIN_EVENT, and a keyword further along the line
    // does not count.
    EXPECT_TRUE(sectiontext::IsKeyword(wxT("  END_MARKS"), wxT("END_MARKS")));
    EXPECT_TRUE(sectiontext::IsKeyword(wxT("AUTHOR^ x"), wxT("AUTHOR")));
    EXPECT_TRUE(sectiontext::IsKeyword(wxT("BEGIN_EVENT:1, 2"), wxT("BEGIN_EVENT")));
    EXPECT_FALSE(sectiontext::IsKeyword(wxT("BEGIN_EVENT_VECTOR"), wxT("BEGIN_EVENT")));
    EXPECT_FALSE(sectiontext::IsKeyword(wxT("BEGIN_EVENT:0, 1, END_EVENT_VECTOR,  "), wxT("END_EVENT_VECTOR")));
    EXPECT_FALSE(sectiontext::IsKeyword(wxT(""), wxT("END_MARKS")));
}
