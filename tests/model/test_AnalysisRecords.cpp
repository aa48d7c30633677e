// Analysis settings records, dose-response records and files, occlusion files.
#include "model/CDoseResponseData.h"
#include "model/COcclusionData.h"
#include "model/COfflineCalcData.h"
#include "common/EntryLimits.h"
#include "common/SafeSave.h"
#include "model/SectionTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

using sectiontest::TextInput;
using sectiontest::Written;

namespace {

// Binary mode keeps line ends and zero bytes exactly as given, which the damaged files and the CR
// tests depend on.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

} // namespace

// Pins the line format. The four 4294967295 values are the 128 column bits of a new record, all
// set, with the analysis type as the third number between them. A selection is written as its
// length followed by words with entry 0 in the lowest bit: true, false, true gives 1 + 4 = 5.
TEST(OfflineCalcData, WorkedExampleWritesExactlyItsFiveLines)
{
    COfflineCalcData r;
    r.m_analysis_type = 2;
    r.m_channels = {0, 3};
    r.m_params = {1.5, 0.25};
    r.m_sweep_selection = {true, false, true};
    const std::string text = Written([&](wxOutputStream& out) { EXPECT_EQ(r.WriteHeader(out), 1); });
    EXPECT_EQ(text, "    BEGIN_OFFLINE_CALCULATION_DATA: 4294967295: 0: 2: 4294967295: 4294967295: 4294967295: : \n"
                    "OFFLINE_CALCULATION_CH_VCTR, 0, 3, \n"
                    "OFFLINE_CALCULATION_PARAM_DOUBLE_VCTR, 1.5000000000000000, 0.2500000000000000, \n"
                    "BEGIN_OFFLINE_CALCULATION_SWEEP_SELECTION_VCTR, 3, 5, \n"
                    "END_OFFLINE_CALCULATION_DATA \n");

    // Empty vectors write no line at all, so a new record consists of its first and last line.
    const std::string reset = Written([](wxOutputStream& out) { COfflineCalcData().WriteHeader(out); });
    EXPECT_EQ(reset, "    BEGIN_OFFLINE_CALCULATION_DATA: 4294967295: 0: 0: 4294967295: 4294967295: 4294967295: : \n"
                     "END_OFFLINE_CALCULATION_DATA \n");
}

// Guards the word count of a selection, which is n / 32 + 1: 32 entries already take a second
// word, then 0, and 33 entries put their last bit there, giving 1. The length in front tells the
// reader which bits are padding.
TEST(OfflineCalcData, SelectionsOf32And33EntriesTakeTwoWords)
{
    for (size_t n : {32u, 33u}) {
        COfflineCalcData r;
        r.m_group_selection.assign(n, true);
        const std::string text = Written([&](wxOutputStream& out) { r.WriteHeader(out); });
        const std::string expected = "BEGIN_OFFLINE_CALCULATION_GROUP_SELECTION_VCTR, " + std::to_string(n) +
                                     ", 4294967295, " + (n == 32 ? "0" : "1") + ", \n";
        EXPECT_NE(text.find(expected), std::string::npos) << text;
        COfflineCalcData back;
        TextInput in(text);
        ASSERT_TRUE(back.ReadHeader(in));
        EXPECT_EQ(back.m_group_selection, r.m_group_selection);
    }
}

// Each read must stop right behind its own END line, or the next record would be lost. The three
// records fill different fields, so a value left over from a neighbour would show.
TEST(OfflineCalcData, ThreeRecordsReadBackInTurnFromOneStream)
{
    std::vector<COfflineCalcData> records(3);
    records[0].m_analysis_type = 1;
    records[0].m_columns.reset();
    // Bit 127 is the top bit of the last column word and bit 5 lies in the first, so a mix-up in
    // the order of the words is noticed.
    records[0].m_columns.set(127);
    records[0].m_columns.set(5);
    records[0].m_reserved = 77;
    records[1].m_analysis_type = 5;
    // A line feed inside a text would break the line format if written as it is, and an empty text
    // must still count as an entry.
    records[1].m_texts = {wxT("drug\nname"), wxT("")};
    records[1].m_channels = {-1, 200};
    records[2].m_analysis_type = 9;
    records[2].m_sweep_selection.assign(70, false);
    // Entry 69 falls into the third word as bit 69 - 64 = 5; the two words before it are zero.
    records[2].m_sweep_selection[69] = true;
    records[2].m_params = {-3.0, 1e-3};
    const std::string text = Written([&](wxOutputStream& out) {
        for (const COfflineCalcData& r : records)
            r.WriteHeader(out);
    });
    TextInput in(text);
    for (const COfflineCalcData& r : records) {
        COfflineCalcData back;
        ASSERT_TRUE(back.ReadHeader(in));
        EXPECT_EQ(back.m_analysis_type, r.m_analysis_type);
        EXPECT_EQ(back.m_columns, r.m_columns);
        EXPECT_EQ(back.m_reserved, r.m_reserved);
        EXPECT_EQ(back.m_texts, r.m_texts);
        EXPECT_EQ(back.m_channels, r.m_channels);
        EXPECT_EQ(back.m_sweep_selection, r.m_sweep_selection);
        ASSERT_EQ(back.m_params.size(), r.m_params.size());
        // The parameters pass through decimal text, so they may differ in the last digits; the
        // tolerance grows with the size of the value.
        for (size_t i = 0; i < r.m_params.size(); ++i)
            EXPECT_NEAR(back.m_params[i], r.m_params[i], 1e-15 * std::max(1.0, std::abs(r.m_params[i])));
    }
    COfflineCalcData after;
    // A fourth read finds no opening line, answers false and leaves the type at -1.
    EXPECT_FALSE(after.ReadHeader(in));
    EXPECT_EQ(after.m_analysis_type, -1);
}

// Damage inside a record does not make the read fail; the unreadable part is replaced and the
// sizes stay tied to the data present.
TEST(OfflineCalcData, DamagedHeadsAndHugeCountsStayBounded)
{
    COfflineCalcData r;
    TextInput typeText("BEGIN_OFFLINE_CALCULATION_DATA: 1: 0: 2x: 0: 0: 0: : \nEND_OFFLINE_CALCULATION_DATA \n");
    ASSERT_TRUE(r.ReadHeader(typeText));
    // "2x" is not read as 2 but rejected whole, which gives -1, while the column word 1 on the
    // same line is still used.
    EXPECT_EQ(r.m_analysis_type, -1);
    EXPECT_EQ(r.m_columns.count(), 1u);

    // A count of four billion sweeps with one word present keeps at most the bits of the words.
    TextInput huge("BEGIN_OFFLINE_CALCULATION_DATA: 0: 0: 3: 0: 0: 0: : \n"
                   "BEGIN_OFFLINE_CALCULATION_SWEEP_SELECTION_VCTR, 4294967295, 7, \n");
    // The text also ends without its END line, and the record is accepted nevertheless.
    ASSERT_TRUE(r.ReadHeader(huge));
    EXPECT_EQ(r.m_analysis_type, 3);
    EXPECT_LE(r.m_sweep_selection.size(), 64u);
    ASSERT_GE(r.m_sweep_selection.size(), 3u);
    // The single word 7 is 1 + 2 + 4, so the first three entries are set.
    EXPECT_TRUE(r.m_sweep_selection[0] && r.m_sweep_selection[1] && r.m_sweep_selection[2]);
}

// A template is read back equal to what was saved, and files that hold no complete opening line
// are turned down.
TEST(OfflineCalcData, TemplateFileHoldsOneRecord)
{
    testsupport::TempDir dir;
    const wxString path = wxString::FromUTF8(dir.File("ecg.tvxatf"));
    COfflineCalcData r;
    r.m_analysis_type = 2;
    r.m_params = {0.5};
    ASSERT_TRUE(WriteAnalysisTemplate(path, r));
    COfflineCalcData back;
    ASSERT_TRUE(ReadAnalysisTemplate(path, back));
    EXPECT_EQ(back, r);

    // The explicit length keeps the zero byte in the second text; without it the string would end
    // there. The third text breaks off within the opening line.
    for (const std::string& bad : {std::string(), std::string("\x01\x02\x00\xff", 4), std::string("    BEGIN_OFF")}) {
        WriteFile(dir.File("bad.tvxatf"), bad);
        EXPECT_FALSE(ReadAnalysisTemplate(wxString::FromUTF8(dir.File("bad.tvxatf")), back));
    }
    EXPECT_FALSE(ReadAnalysisTemplate(wxString::FromUTF8(dir.File("missing.tvxatf")), back));

    // A folder opens as a stream that fails every read without an error state: the reader ends
    // instead of reading empty lines for ever.
    const wxString folder = wxString::FromUTF8(dir.File("folder.tvxatf"));
    ASSERT_TRUE(wxFileName::Mkdir(folder));
    EXPECT_FALSE(ReadAnalysisTemplate(folder, back));
    wxLogNull quiet;
    wxFFileInputStream in(folder, wxT("rb"));
    // Makes sure that the folder really opened, so the false below comes from reading and not from
    // a stream that was bad from the start.
    ASSERT_TRUE(in.IsOk());
    EXPECT_FALSE(back.ReadHeader(in));
}

namespace {

// The number k goes into most fields, so records that are swapped or mixed up do not compare
// equal. For k = 2 the data start with 1.0, the start index is 200, the response is 5.0 and the
// record is not included. There are two mark texts but three offsets, so the two lists must keep
// their own lengths.
CDoseResponseData DrRecord(int k)
{
    CDoseResponseData r;
    r.m_data = {0.5 * k, -1.25, 3.0};
    r.m_start_index = 100 * k;
    r.m_concentration = 1e-6 * k;
    r.m_baseline = 0.125;
    r.m_response = 2.5 * k;
    r.m_compound_name = wxString::Format(wxT("drug %d"), k);
    r.m_compound_units = wxT("nM");
    r.m_response_units = wxT("mN");
    r.m_sample_rate = 1000.0;
    r.m_max = 3.0;
    r.m_min = -1.25;
    r.m_included = k % 2;
    r.m_start_time = wxDateTime(16, wxDateTime::Dec, 2026, 10, 20, 30, 123 + k);
    r.m_mark_texts = {wxT("dose"), wxString::Format(wxT("wash %d"), k)};
    r.m_mark_offsets = {0, -5, 40 * k};
    return r;
}

// Nearly every field is compared exactly, since the values from DrRecord have short decimal texts.
// The concentration is a product with 1e-6 and may differ in its last bits.
void ExpectSameRecord(const CDoseResponseData& a, const CDoseResponseData& b)
{
    EXPECT_EQ(a.m_data, b.m_data);
    EXPECT_EQ(a.m_start_index, b.m_start_index);
    EXPECT_NEAR(a.m_concentration, b.m_concentration, 1e-20);
    EXPECT_EQ(a.m_baseline, b.m_baseline);
    EXPECT_EQ(a.m_response, b.m_response);
    EXPECT_EQ(a.m_compound_name, b.m_compound_name);
    EXPECT_EQ(a.m_compound_units, b.m_compound_units);
    EXPECT_EQ(a.m_response_units, b.m_response_units);
    EXPECT_EQ(a.m_sample_rate, b.m_sample_rate);
    EXPECT_EQ(a.m_max, b.m_max);
    EXPECT_EQ(a.m_min, b.m_min);
    EXPECT_EQ(a.m_included, b.m_included);
    EXPECT_EQ(a.m_start_time, b.m_start_time);
    EXPECT_EQ(a.m_mark_texts, b.m_mark_texts);
    EXPECT_EQ(a.m_mark_offsets, b.m_mark_offsets);
}

} // namespace

// Fixes the starting values of a new record and the handling of fields that have nothing to write.
TEST(DoseResponseData, ANewRecordStartsAtZeroAndAnInvalidTimeIsNotWritten)
{
    const CDoseResponseData fresh;
    EXPECT_EQ(fresh.m_response, 0.0);
    EXPECT_EQ(fresh.m_max, 0.0);
    EXPECT_EQ(fresh.m_min, 0.0);
    EXPECT_EQ(fresh.m_sample_rate, 100.0);
    EXPECT_EQ(fresh.m_compound_name, wxT("drug"));

    CDoseResponseData r = DrRecord(1);
    r.m_start_time = wxDateTime();
    r.m_mark_texts.clear();
    r.m_mark_offsets.clear();
    const std::string text = Written([&](wxOutputStream& out) { EXPECT_EQ(r.WriteFile(out), 1); });
    EXPECT_EQ(text.find("DRDATA_STARTTIME"), std::string::npos);
    EXPECT_NE(text.find("  DRDATA_CMPD_NAME^ drug 1^ \n"), std::string::npos);
    CDoseResponseData back;
    TextInput in(text);
    EXPECT_EQ(back.ReadFile(in), 1);
    EXPECT_TRUE(back.m_mark_texts.empty());
    EXPECT_TRUE(back.m_mark_offsets.empty());
    // The text has no start time line, yet the record read has a valid time: the reader does not
    // pass on that the time was missing.
    EXPECT_TRUE(back.m_start_time.IsValid());
}

// The order of the records in the archive must be that of the vector, as the pairwise comparison
// requires.
TEST(DoseResponseData, FileOfThreeRecordsReadsBackEqual)
{
    testsupport::TempDir dir;
    const wxString path = wxString::FromUTF8(dir.File("doses.tvxdrd"));
    const std::vector<CDoseResponseData> records = {DrRecord(1), DrRecord(2), DrRecord(3)};
    ASSERT_TRUE(WriteDoseResponseFile(path, records));
    std::vector<CDoseResponseData> back;
    ASSERT_TRUE(ReadDoseResponseFile(path, back));
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        ExpectSameRecord(back[i], records[i]);
}

// The archive's bytes with one record's field rewritten in its local header and its directory
// record alike ("crc", "size"), so that the two agree and only the bytes tell.
std::string Redeclared(std::string bytes, const std::string& name, bool crc, std::uint32_t value)
{
    // Stores the value with its lowest byte first, as ZIP does for all its numbers.
    const auto put = [&bytes, value](size_t at) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const size_t local = bytes.find(std::string("PK\x03\x04", 4));
    // Walks over every "PK" in the bytes, including chance hits in packed data; the full signature
    // and the entry name are compared before anything is changed.
    for (size_t at = local; at != std::string::npos; at = bytes.find("PK", at + 1)) {
        // In a local header the CRC stands at byte 14, the unpacked size at 22 and the name at 30.
        // The directory record below has them at 16, 24 and 46. The name is compared by its
        // beginning, so "drdata,1" would also match an entry called "drdata,10".
        if (bytes.compare(at, 4, std::string("PK\x03\x04", 4)) == 0 && bytes.compare(at + 30, name.size(), name) == 0)
            put(at + (crc ? 14 : 22));
        if (bytes.compare(at, 4, std::string("PK\x01\x02", 4)) == 0 && bytes.compare(at + 46, name.size(), name) == 0)
            put(at + (crc ? 16 : 24));
    }
    return bytes;
}

// One broken entry makes the whole file fail; the sound records before it do not turn the answer
// into true. Each case damages a different part of the same sound archive.
TEST(DoseResponseData, ADamagedArchiveReadsNothingPastItsLimitAndFailsAsDamaged)
{
    testsupport::TempDir dir;
    const std::string sound = dir.File("sound.tvxdrd");
    ASSERT_TRUE(WriteDoseResponseFile(wxString::FromUTF8(sound), {DrRecord(1), DrRecord(2), DrRecord(3)}));
    const std::string bytes = testsupport::ReadAll(sound);
    // The first local header is at position 0, so a search from 4 on finds that of the second
    // entry.
    const size_t second = bytes.find(std::string("PK\x03\x04", 4), 4);
    const size_t directory = bytes.find(std::string("PK\x01\x02", 4));
    const size_t end = bytes.find(std::string("PK\x05\x06", 4));
    ASSERT_NE(second, std::string::npos);
    ASSERT_NE(end, std::string::npos);
    // The end record counting two of the three entries.
    std::string counted = bytes;
    // Bytes 8 and 10 of the end record are the low bytes of the entry count on this disk and of
    // the total count. Both are changed so that they agree with each other and contradict only the
    // directory.
    counted[end + 8] = counted[end + 10] = 2;
    struct Case
    {
        const char* name;
        std::string archive;
        // Zero stands for a file that must be refused; any other value is the number of records
        // expected.
        size_t records;
    };
    // The cut inside the second entry lies 60 bytes after its start, beyond the 30 bytes of fixed
    // header and the 8 of its name, so the header itself is whole. The sizes 40 and 1048576 lie on
    // either side of the true one. A stray byte at the very end is tolerated.
    const Case cases[] = {
        {"sound", bytes, 3},
        {"a byte appended", bytes + "x", 3},
        {"cut inside its second entry", bytes.substr(0, second + 60), 0},
        {"cut before its directory", bytes.substr(0, directory), 0},
        {"cut inside its directory", bytes.substr(0, end - 10), 0},
        {"the second entry's CRC wrong", Redeclared(bytes, "drdata,2", true, 7), 0},
        {"the second entry's size too small", Redeclared(bytes, "drdata,2", false, 40), 0},
        {"the second entry's size too large", Redeclared(bytes, "drdata,2", false, 1u << 20), 0},
        {"its end record counting fewer entries", counted, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File("damaged.tvxdrd");
        WriteFile(path, c.archive);
        std::vector<CDoseResponseData> back;
        EXPECT_EQ(ReadDoseResponseFile(wxString::FromUTF8(path), back), c.records > 0);
        if (c.records > 0) {
            ASSERT_EQ(back.size(), c.records);
            ExpectSameRecord(back[2], DrRecord(3));
        }
    }

    // A record past the settings limit, whether its size says so or hides it, is refused within
    // the limit.
    CDoseResponseData big = DrRecord(1);
    // 200000 numbers written as text need far more than the 65536 bytes allowed below.
    big.m_data.assign(200000, 0.25);
    const std::string large = dir.File("large.tvxdrd");
    ASSERT_TRUE(WriteDoseResponseFile(wxString::FromUTF8(large), {big}));
    std::vector<CDoseResponseData> back;
    // Read once under the ordinary limits first, so that the refusals below can be put down to the
    // limit and not to the file.
    ASSERT_TRUE(ReadDoseResponseFile(wxString::FromUTF8(large), back));
    CEntryLimits small;
    small.settings = 64 << 10;
    // The small limits hold until the end of the test.
    CEntryLimitsOverride use(small);
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "size hidden" : "size declared");
        // Declares 100 bytes for the large entry. A check of the declared size alone would let it
        // through, so the bytes actually unpacked have to be counted.
        if (hidden)
            WriteFile(large, Redeclared(testsupport::ReadAll(large), "drdata,1", false, 100));
        back.clear();
        EXPECT_FALSE(ReadDoseResponseFile(wxString::FromUTF8(large), back));
        EXPECT_TRUE(back.empty());
    }
}

// A missing or empty file is an error for the file reader, while the record reader returns 1 even
// for text it cannot use.
TEST(DoseResponseData, DamagedFilesGiveFalseOrResetRecords)
{
    testsupport::TempDir dir;
    std::vector<CDoseResponseData> back;
    EXPECT_FALSE(ReadDoseResponseFile(wxString::FromUTF8(dir.File("missing.tvxdrd")), back));
    WriteFile(dir.File("empty.tvxdrd"), "");
    EXPECT_FALSE(ReadDoseResponseFile(wxString::FromUTF8(dir.File("empty.tvxdrd")), back));
    EXPECT_TRUE(back.empty());

    // A text without its opening line reads as a reset record.
    CDoseResponseData r = DrRecord(2);
    TextInput garbage(std::string("\x00\x01binary\xff\n", 10));
    EXPECT_EQ(r.ReadFile(garbage), 1);
    // The record was filled by DrRecord before the call; none of that may survive a text without a
    // record in it.
    EXPECT_TRUE(r.m_data.empty());
    EXPECT_EQ(r.m_compound_name, wxT("drug"));
}

// Reads the lines at the head, then both point lists, and checks that the name comes from the file
// name without its extension.
TEST(OcclusionData, ReadsHeadLinesPointsAndDisplayText)
{
    testsupport::TempDir dir;
    const std::string head = "BEGIN_PVLOOP_OCCULUSION_SETTING\n  ESPVR: t: \n  EDPVR: u: \n"
                             "  V0_intercept: 12.5000000000000000: \n  ESV_MAX_VALUE: 40.0000000000000000: \n"
                             "  EDV_MAX_VALUE: 1x: \n  ED_ES_DSPL_STR: a^b: \n";
    WriteFile(dir.File("head.tvxocc"), head + "END_PVLOOP_OCCULUSION_SETTING\n");
    COcclusionData occ;
    ASSERT_TRUE(occ.ReadFile(wxString::FromUTF8(dir.File("head.tvxocc"))));
    EXPECT_EQ(occ.m_name, wxT("head"));
    EXPECT_EQ(occ.m_espvr, wxT("t"));
    EXPECT_EQ(occ.m_edpvr, wxT("u"));
    EXPECT_EQ(occ.m_v0_intercept, 12.5);
    EXPECT_EQ(occ.m_esv_max, 40.0);
    // A number is taken as far as it can be read, so "1x" gives 1.0.
    EXPECT_EQ(occ.m_edv_max, 1.0);
    // A line of the display text ends with ^ in the file, because a real line end would finish the
    // entry.
    EXPECT_EQ(occ.m_display_text, wxT("a\nb"));
    EXPECT_TRUE(occ.m_raw_x.empty());
    EXPECT_TRUE(occ.m_average_x.empty());

    WriteFile(dir.File("points.tvxocc"),
              head + "BEGIN_PVLOOP_RAW_OCCULUSION_DATA\n1.5:2.5\n3.0:\nx:1\n4:5e1\nEND_PVLOOP_RAW_OCCULUSION_DATA\n"
                     "BEGIN_PVLOOP_AVERAGE_OCCULUSION_DATA\n-1:-2\nEND_PVLOOP_AVERAGE_OCCULUSION_DATA\n"
                     "END_PVLOOP_OCCULUSION_SETTING\n  ESPVR: after the end: \n");
    ASSERT_TRUE(occ.ReadFile(wxString::FromUTF8(dir.File("points.tvxocc"))));
    // "3.0:" and "x:1" each lack one readable number and are left out as pairs, so x and y keep
    // the same length. The text 5e1 is read as 50.
    EXPECT_EQ(occ.m_raw_x, (std::vector<double>{1.5, 4.0}));
    EXPECT_EQ(occ.m_raw_y, (std::vector<double>{2.5, 50.0}));
    EXPECT_EQ(occ.m_average_x, (std::vector<double>{-1.0}));
    EXPECT_EQ(occ.m_average_y, (std::vector<double>{-2.0}));
    // The ESPVR line behind the closing line is not read; the value from the head stays.
    EXPECT_EQ(occ.m_espvr, wxT("t"));
}

// Values contain the same colon and blank that end a line. The text "a:b" is written as "  ESPVR:
// a:b: ", so the reader has to remove the key in front and one ending behind, and must not split
// at the first colon or trim blanks.
TEST(OcclusionData, TextsReadBackAsWritten)
{
    // Blanks at either end, colons inside and a display text ending in a colon or a line end.
    struct Case {
        const wchar_t* espvr;
        const wchar_t* edpvr;
        const wchar_t* display;
    };
    const Case cases[] = {
        {L"V", L"V", L""},
        {L" 2*V", L"1.5*exp(0.01*V) ", L"Emax: 2\nV0: -10:"},
        {L"a:b", L": ", L"ends\n"},
    };
    testsupport::TempDir dir;
    const wxString path = wxString::FromUTF8(dir.File("texts.tvxocc"));
    for (const Case& c : cases) {
        COcclusionData occ;
        occ.m_espvr = c.espvr;
        occ.m_edpvr = c.edpvr;
        occ.m_display_text = c.display;
        ASSERT_TRUE(occ.WriteFile(path));
        COcclusionData back;
        ASSERT_TRUE(back.ReadFile(path));
        EXPECT_EQ(back.m_espvr, occ.m_espvr);
        EXPECT_EQ(back.m_edpvr, occ.m_edpvr);
        EXPECT_EQ(back.m_display_text, occ.m_display_text);
    }
}

// An opening line is not enough for success. The last text breaks off within its ESPVR line and is
// refused, whereas the CR and CRLF test gets along without the closing line.
TEST(OcclusionData, EmptyBinaryTruncatedAndMissingFilesGiveFalse)
{
    testsupport::TempDir dir;
    COcclusionData occ;
    EXPECT_FALSE(occ.ReadFile(wxString::FromUTF8(dir.File("missing.tvxocc"))));
    const std::vector<std::string> bad = {"", std::string("\x00\xff\x10\x04zz", 6),
                                          "BEGIN_PVLOOP_OCCULUSION_SETTING\n  EDPVR: u: \n  ESP"};
    for (const std::string& bytes : bad) {
        WriteFile(dir.File("bad.tvxocc"), bytes);
        EXPECT_FALSE(occ.ReadFile(wxString::FromUTF8(dir.File("bad.tvxocc"))));
    }
}

// Fixes the format of the file while a locale with a decimal comma is asked for, so the numbers
// must keep their point in writing and in reading.
TEST(OcclusionData, WriterGivesTheFileByteForByteAndReadsBack)
{
    testsupport::CommaLocale decimal_comma;
    testsupport::TempDir dir;
    COcclusionData occ;
    occ.m_espvr = wxT("2.000000*V + -10.000000");
    occ.m_edpvr = wxT("1.500000*exp(0.010000*V)");
    occ.m_v0_intercept = 5.0;
    occ.m_esv_max = 80.25;
    occ.m_edv_max = -0.5;
    // Both kinds of line end become a single ^ in the file, so CR LF comes back as LF and the text
    // read is not identical to the one set here.
    occ.m_display_text = wxT("ESPVR:\n  a: b\r\nEDPVR:\n");
    occ.m_raw_x = {12.5, 13.0};
    occ.m_raw_y = {104.25, 99.0};
    occ.m_average_x = {1.0};
    occ.m_average_y = {2.0};
    const std::string path = dir.File("occ.tvxocc");
    ASSERT_TRUE(occ.WriteFile(wxString::FromUTF8(path)));
    const std::string golden = "BEGIN_PVLOOP_OCCULUSION_SETTING\n"
                               "  ESPVR: 2.000000*V + -10.000000: \n"
                               "  EDPVR: 1.500000*exp(0.010000*V): \n"
                               "  V0_intercept: 5.0000000000000000: \n"
                               "  ESV_MAX_VALUE: 80.2500000000000000: \n"
                               "  EDV_MAX_VALUE: -0.5000000000000000: \n"
                               "  ED_ES_DSPL_STR: ESPVR:^  a: b^EDPVR:^: \n"
                               "BEGIN_PVLOOP_RAW_OCCULUSION_DATA\n"
                               "12.5000000000000000:104.2500000000000000\n"
                               "13.0000000000000000:99.0000000000000000\n"
                               "END_PVLOOP_RAW_OCCULUSION_DATA\n"
                               "BEGIN_PVLOOP_AVERAGE_OCCULUSION_DATA\n"
                               "1.0000000000000000:2.0000000000000000\n"
                               "END_PVLOOP_AVERAGE_OCCULUSION_DATA\n"
                               "END_PVLOOP_OCCULUSION_SETTING\n";
    EXPECT_EQ(testsupport::ReadAll(path), golden);

    COcclusionData back;
    ASSERT_TRUE(back.ReadFile(wxString::FromUTF8(path)));
    // What is read is what was written (a line end of the display text reads back as LF).
    EXPECT_EQ(back.m_espvr, occ.m_espvr);
    EXPECT_EQ(back.m_edpvr, occ.m_edpvr);
    EXPECT_EQ(back.m_v0_intercept, 5.0);
    EXPECT_EQ(back.m_esv_max, 80.25);
    EXPECT_EQ(back.m_edv_max, -0.5);
    EXPECT_EQ(back.m_display_text, wxT("ESPVR:\n  a: b\nEDPVR:\n"));
    EXPECT_EQ(back.m_raw_x, occ.m_raw_x);
    EXPECT_EQ(back.m_raw_y, occ.m_raw_y);
    EXPECT_EQ(back.m_average_x, occ.m_average_x);
    EXPECT_EQ(back.m_average_y, occ.m_average_y);
    // The name was never set on the record that was written; reading derives it from the path.
    EXPECT_EQ(back.m_name, wxT("occ"));
}

// Saving must not touch the existing file before the new content is complete.
TEST(OcclusionData, WriterThatCannotWriteAnswersFalseAndKeepsTheOldFile)
{
    testsupport::TempDir dir;
    const std::string path = dir.File("old.tvxocc");
    WriteFile(path, "old bytes");
    COcclusionData occ;
    // A pair such as 1.0 and 2.0 takes 38 bytes with its separator and line end, so 20000 of them
    // come to 760000 bytes, far beyond the limit of 1000 set below.
    occ.m_raw_x.assign(20000, 1.0);
    occ.m_raw_y.assign(20000, 2.0);
    {
        // Makes writing fail after 1000 bytes, as a full disk would. The block ends the limit
        // before the old file is read again.
        CSafeSaveWriteLimit full_disk(1000);
        EXPECT_FALSE(occ.WriteFile(wxString::FromUTF8(path)));
    }
    EXPECT_EQ(testsupport::ReadAll(path), "old bytes");
    // The folder does not exist and is not created on the way.
    EXPECT_FALSE(occ.WriteFile(wxString::FromUTF8(dir.File("missing/folder.tvxocc"))));
}

// Line ends of either kind must give the same result, and one huge line must not stop the reader
// or spoil the points around it.
TEST(OcclusionData, ReaderTakesCrAndCrlfLinesAndSurvivesAMegabyteLine)
{
    testsupport::TempDir dir;
    const std::string path = dir.File("ends.tvxocc");
    for (const std::string eol : {"\r", "\r\n"}) {
        // The long line has 1048576 digits before its colon and an x behind it, so it is no valid
        // pair and the list keeps its one point. The closing line of the file is left out on
        // purpose.
        WriteFile(path, "BEGIN_PVLOOP_OCCULUSION_SETTING" + eol + "  ESPVR: V: " + eol + "  ED_ES_DSPL_STR: a^b: " +
                            eol + "BEGIN_PVLOOP_RAW_OCCULUSION_DATA" + eol + "1:2" + eol + std::string(1 << 20, '7') +
                            ":x" + eol + "END_PVLOOP_RAW_OCCULUSION_DATA" + eol);
        COcclusionData occ;
        ASSERT_TRUE(occ.ReadFile(wxString::FromUTF8(path)));
        // The file has no EDPVR line, so this is the value the record falls back to.
        EXPECT_EQ(occ.m_edpvr, wxT("V"));
        EXPECT_EQ(occ.m_raw_x, (std::vector<double>{1.0}));
        EXPECT_EQ(occ.m_display_text, wxT("a\nb"));
    }
}

// An entry counts when both its name and its opening line fit. The first has the right name but no
// opening line, "notes" has sound content under a foreign name, and the third meets both
// conditions. The unusable entries are passed over and do not make the file fail.
TEST(DoseResponseData, EntriesWithoutAnOpeningLineOrNamedOtherwiseAddNothing)
{
    testsupport::TempDir dir;
    const wxString path = wxString::FromUTF8(dir.File("mixed.tvxdrd"));
    const std::string good = Written([](wxOutputStream& out) { DrRecord(4).WriteFile(out); });
    {
        // The inner block matters: the streams are destroyed in reverse order, the archive before
        // the file beneath it, and the file is closed before it is read.
        wxFFileOutputStream file(path);
        wxZipOutputStream zip(file);
        const auto entry = [&zip](const char* name, const std::string& text) {
            zip.PutNextEntry(wxString::FromUTF8(name));
            zip.Write(text.data(), text.size());
        };
        entry("drdata,1", "  DRDATA_PARAM^ 5^ 1^ 2^ 100^ 0^ 1^ 0^ 0^ \n");
        entry("notes", good);
        entry("drdata,2", good);
        // Closing writes the directory of the archive, without which it could not be read back.
        ASSERT_TRUE(zip.Close());
    }
    std::vector<CDoseResponseData> back;
    ASSERT_TRUE(ReadDoseResponseFile(path, back));
    ASSERT_EQ(back.size(), 1u);
    ExpectSameRecord(back[0], DrRecord(4));

    bool found = true;
    CDoseResponseData r;
    TextInput headless(std::string("  DRDATA_PARAM^ 5^ 1^ 2^ 100^ 0^ 1^ 0^ 0^ \n"));
    // The return value is 1 with or without a record in the text, so the second argument is what
    // tells the two apart.
    EXPECT_EQ(r.ReadFile(headless, &found), 1);
    EXPECT_FALSE(found);
}

TEST(DoseResponseData, WrittenNumbersReadBackExactly)
{
    // Selections are matched to their concentration rows exactly: 0.1 must come back as 0.1.
    CDoseResponseData r = DrRecord(1);
    r.m_concentration = 0.1;
    r.m_baseline = 1.0 / 3.0;
    r.m_response = 2.0 / 3.0;
    r.m_max = 1e-7;
    const std::string text = Written([&](wxOutputStream& out) { r.WriteFile(out); });
    CDoseResponseData back;
    TextInput in(text);
    back.ReadFile(in);
    EXPECT_EQ(back.m_concentration, 0.1);
    // Thirds have no finite decimal form, so these values may be off by a rounding in the last
    // written digit, while 0.1 above must match exactly.
    EXPECT_NEAR(back.m_baseline, r.m_baseline, 1e-16);
    EXPECT_NEAR(back.m_response, r.m_response, 1e-16);
    EXPECT_NEAR(back.m_max, 1e-7, 1e-16);
}
