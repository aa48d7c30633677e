// The metabolic subject file: its bytes in any locale, reading it back, and the files it refuses
// or reads only in part.
#include "analysis/CSubjectFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

// Checks the subject file in both directions: a known subject is turned into text and compared
// byte for byte, and altered texts are parsed and compared field by field. The constant below is
// the expected text, and Jane() gives the same subject as values, so the two must change together.
// Read() parses a string in memory, while the tests of locale and size go through real files in a
// temporary folder.
const char kJane[] = "BEGIN_SUBJECT_METABOLIC_DATA:\nNAME: Jane Doe\nAGE: 30\nSEX: 1\n"
                     "WEIGHT: 1: 176.0000000000000000\nHEIGHT: 1: 63.0000000000000000\n"
                     "END_SUBJECT_METABOLIC_DATA:\n";

CSubject Jane()
{
    CSubject s;
    s.name = wxT("Jane Doe");
    s.age = 30;
    s.sex = 1;
    s.weight_units = 1;
    s.weight = 176;
    s.height_units = 1;
    s.height = 63;
    return s;
}

// Each call parses into a fresh CSubject, so a field the text does not set shows its default, such
// as age 30.
CSubject Read(const std::string& text, CSubjectFile::ReadResult expected = CSubjectFile::ReadResult::OK)
{
    CSubject s;
    EXPECT_EQ(CSubjectFile::ReadText(text, s), expected) << text;
    return s;
}

} // namespace

TEST(SubjectFile, WritesTheSevenLinesInAnyLocaleAndReadsThemBack)
{
    testsupport::TempDir dir;
    const std::string path = dir.File("jane.tvxsub");
    {
        testsupport::CommaLocale comma;
        EXPECT_EQ(CSubjectFile::Text(Jane()), kJane);
        ASSERT_TRUE(CSubjectFile::Write(testsupport::U(path), Jane()));
    }
    EXPECT_EQ(testsupport::ReadAll(path), kJane);
    CSubject back;
    {
        testsupport::CommaLocale comma;
        ASSERT_EQ(CSubjectFile::Read(testsupport::U(path), back), CSubjectFile::ReadResult::OK);
    }
    EXPECT_EQ(back.name, wxT("Jane Doe"));
    EXPECT_EQ(back.weight_units, 1);
    EXPECT_EQ(back.weight, 176);
    EXPECT_EQ(back.height_units, 1);
    EXPECT_EQ(back.height, 63);
    EXPECT_EQ(back.sex, 1);
    EXPECT_EQ(back.age, 30);

    // A folder that cannot take the file: false, nothing written.
    EXPECT_FALSE(CSubjectFile::Write(testsupport::U(dir.File("missing/x.tvxsub")), Jane()));
    CSubject untouched;
    EXPECT_EQ(CSubjectFile::Read(testsupport::U(dir.File("none.tvxsub")), untouched),
              CSubjectFile::ReadResult::CANNOT_OPEN);
}

TEST(SubjectFile, AFileLargerThanSixteenMebibytesIsNoSubjectFile)
{
    testsupport::TempDir dir;
    const size_t limit = 16 * 1024 * 1024;
    // The limit itself is still accepted: 16777216 bytes read OK, and one byte more gives
    // TOO_LARGE.
    for (const size_t size : {limit, limit + 1}) {
        const std::string path = dir.File("big.tvxsub");
        {
            std::string text(kJane);
            // The padding comes after the end key, so only the size differs between the two
            // passes.
            text.resize(size, '\n');
            // Binary mode keeps each newline one byte; a text stream on Windows would write two
            // and push the first file over the limit.
            std::ofstream out(path, std::ios::binary);
            out << text;
        }
        CSubject back;
        const CSubjectFile::ReadResult result = CSubjectFile::Read(testsupport::U(path), back);
        if (size == limit) {
            EXPECT_EQ(result, CSubjectFile::ReadResult::OK);
            EXPECT_EQ(back.name, wxT("Jane Doe"));
        } else {
            EXPECT_EQ(result, CSubjectFile::ReadResult::TOO_LARGE);
            EXPECT_EQ(CSubjectFile::ErrorText(result, wxT("f")), wxT("f is not a subject file."));
            // A refused file must leave the subject unfilled, although its first lines are valid.
            EXPECT_TRUE(back.name.empty());
        }
    }
}

TEST(SubjectFile, LineEndsLeadingAndExtraLinesAndNames)
{
    std::string crlf, cr;
    for (const char c : std::string(kJane)) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
    }
    // Offset 30 is the length of the start line with its newline, so the unknown COMMENT line
    // lands just before NAME.
    for (const std::string& text : {crlf, cr, "junk\nmore junk\n" + std::string(kJane),
                                    std::string(kJane).insert(30, "COMMENT: x\n")}) {
        const CSubject s = Read(text);
        EXPECT_EQ(s.name, wxT("Jane Doe"));
        EXPECT_EQ(s.weight, 176);
        EXPECT_EQ(s.height, 63);
    }
    // Blanks around the name go; a colon and key words inside it stay, and leave the age alone.
    const std::string begin = "BEGIN_SUBJECT_METABOLIC_DATA:\n";
    EXPECT_EQ(Read(begin + "NAME:    Jane Doe  \t\n").name, wxT("Jane Doe"));
    const CSubject magee = Read(begin + "NAME: MAGEE: SEX\nAGE: 44\n");
    EXPECT_EQ(magee.name, wxT("MAGEE: SEX"));
    EXPECT_EQ(magee.age, 44);
    // The value AGE must not be taken for the age key; with no age line the default 30 stays.
    EXPECT_EQ(Read(begin + "NAME: AGE\n").age, 30);
}

TEST(SubjectFile, BadFilesNeverSetAValueOutOfRange)
{
    CSubject s = Read("NAME: x\nAGE: 3\n", CSubjectFile::ReadResult::NO_START_KEY);
    // Without the start key the AGE line is ignored: 30 stays, not 3.
    EXPECT_EQ(s.age, 30);
    const std::string begin = "BEGIN_SUBJECT_METABOLIC_DATA:\n";
    // No end key, numbers out of range, sex and units 7, fields that are not numbers.
    s = Read(begin + "AGE: 900\nSEX: 7\nWEIGHT: 7: -5\nHEIGHT: x: y\n");
    // Numbers go to the nearest bound (900 to 150, -5 to 1), unknown sex and unit codes become 0,
    // and a height that is no number leaves 160.
    EXPECT_EQ(s.age, 150);
    EXPECT_EQ(s.sex, 0);
    EXPECT_EQ(s.weight_units, 0);
    EXPECT_EQ(s.weight, 1);
    EXPECT_EQ(s.height_units, 0);
    EXPECT_EQ(s.height, 160);
    // The two parts of a line are taken separately: HEIGHT without a value still sets its unit to
    // 1.
    s = Read(begin + "AGE:\nWEIGHT: 1: 1e99\nHEIGHT: 1\n");
    EXPECT_EQ(s.age, 30);
    EXPECT_EQ(s.weight, 10000);
    EXPECT_EQ(s.weight_units, 1);
    EXPECT_EQ(s.height_units, 1);
    EXPECT_EQ(s.height, 160);
    // A 10 MB line and binary bytes.
    std::string binary = begin + std::string(10 * 1024 * 1024, 'A') + "\n";
    // The explicit length carries the zero byte into the string; building it from the bare literal
    // would stop there.
    binary += std::string("NAME: \x01\xff\xfe\0z", 10) + "\nAGE: 12\n";
    s = Read(binary);
    EXPECT_EQ(s.age, 12);
    EXPECT_FALSE(s.name.empty());
}
