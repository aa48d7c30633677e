// MAT-file writer: the exact bytes of each element, the mends (name lengths, counts above 255,
// mark numbers from 1000, oversized matrices, failed writes), and an outside reader.
#include "datamodule/CMatlab.h"
#include "MatCheck.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using testsupport::TempDir;

namespace {

using testsupport::ReadAll;

// The bytes that `write` puts into a fresh file.
std::string Written(const std::function<void(FILE*)>& write)
{
    // The folder lives until the function returns, so the file is read back while it still exists.
    TempDir dir;
    const std::string path = dir.File("out.mat");
    FILE* f = std::fopen(path.c_str(), "wb");
    // An ASSERT can't be used here, because gtest allows it only in functions that return void.
    EXPECT_NE(f, nullptr);
    write(f);
    // Closing flushes the buffered bytes; reading before this could return a shortened file.
    std::fclose(f);
    return ReadAll(path);
}

// Reads four bytes as a little-endian number, whatever the host's byte order: 70 11 01 00 in hex
// gives 70000. The cast to unsigned char stops bytes from 0x80 up being sign-extended, and at()
// throws if the file is too short.
std::uint32_t U32(const std::string& b, size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b.at(at + static_cast<size_t>(i)));
    return v;
}

double F64(const std::string& b, size_t at)
{
    double d;
    // Copying avoids an unaligned read. Unlike U32 there is no range check, so callers must be
    // sure that 8 bytes exist at the offset.
    std::memcpy(&d, b.data() + at, 8);
    return d;
}

} // namespace

TEST(CMatlab, HeaderAndCountVariable)
{
    const std::string b = Written([](FILE* f) { EXPECT_EQ(CMatlab().WriteHeader(f, 3), 0); });
    // A 128-byte file header, then one element with an 8-byte tag and a 48-byte body.
    ASSERT_EQ(b.size(), 128u + 56u);
    EXPECT_EQ(b.substr(0, 56), std::string("MatLab Mat-File : Platform PCWIN: Created by Plotrella:") + '\0');
    EXPECT_EQ(b.substr(56, 68), std::string(68, '\0'));
    // The explicit length is needed because the literal starts with a zero byte, which would
    // otherwise end the string at once.
    EXPECT_EQ(b.substr(124, 4), std::string("\x00\x01IM", 4));
    EXPECT_EQ(U32(b, 128), 14u);
    EXPECT_EQ(U32(b, 132), 48u);
    EXPECT_EQ(U32(b, 136), 6u);
    EXPECT_EQ(U32(b, 144), 6u); // double class
    EXPECT_EQ(U32(b, 160), 1u); // 1 x 1
    EXPECT_EQ(U32(b, 164), 1u);
    // A small element packs the byte count into the upper half of the word and the type into the
    // lower half, and its data fills the next four bytes.
    EXPECT_EQ(U32(b, 168), (1u << 16) | 1u);
    EXPECT_EQ(b.substr(172, 4), std::string("n\0\0\0", 4));
    EXPECT_EQ(U32(b, 176), (1u << 16) | 2u); // one miUINT8 byte
    EXPECT_EQ(b.substr(180, 4), std::string("\x03\0\0\0", 4));
}

// The count grows from one to two to four bytes, and each width still fits the four data bytes of
// a small element. The file therefore stays at 128 + 56 = 184 bytes, and only the packed word and
// the data change.
TEST(CMatlab, CountsAbove255UseAWiderTypeInTheSameElement)
{
    struct Case
    {
        unsigned count;
        std::uint32_t word;
        std::string data;
    };
    const Case cases[] = {
        {255, (1u << 16) | 2u, std::string("\xFF\0\0\0", 4)},
        {256, (2u << 16) | 4u, std::string("\x00\x01\0\0", 4)},
        {70000, (4u << 16) | 6u, std::string("\x70\x11\x01\x00", 4)},
    };
    for (const Case& c : cases) {
        const std::string b = Written([&](FILE* f) { CMatlab().WriteHeader(f, c.count); });
        ASSERT_EQ(b.size(), 184u) << c.count;
        EXPECT_EQ(U32(b, 176), c.word) << c.count;
        EXPECT_EQ(b.substr(180, 4), c.data) << c.count;
    }
}

TEST(CMatlab, SingleMatrixNameElementCountsOnlyTheName)
{
    const float v[6] = {1, 2, 3, 4, 5, 6};
    const std::string b = Written([&](FILE* f) { EXPECT_EQ(CMatlab().WriteFloatArray(f, "b1", 2, 3, v), 0); });
    // The body is 16 bytes of flags, 16 of dimensions, 16 of name and 8 + 24 of data, 80 in all.
    ASSERT_EQ(b.size(), 8u + 80u);
    EXPECT_EQ(U32(b, 0), 14u);
    EXPECT_EQ(U32(b, 4), 80u);
    EXPECT_EQ(U32(b, 16), 7u); // single class
    EXPECT_EQ(U32(b, 32), 2u);
    EXPECT_EQ(U32(b, 36), 3u);
    EXPECT_EQ(U32(b, 40), 1u);
    // The stored length is 2, though the name fills 8 bytes with its padding; counting the padding
    // would make the variable's name b1012345.
    EXPECT_EQ(U32(b, 44), 2u);
    EXPECT_EQ(b.substr(48, 8), "b1012345");
    EXPECT_EQ(U32(b, 56), 7u);
    EXPECT_EQ(U32(b, 60), 24u);
    EXPECT_EQ(0, std::memcmp(b.data() + 64, v, 24));
}

TEST(CMatlab, NumericPaddingUsesDigits)
{
    const float three[3] = {1, 2, 3};
    const std::string s = Written([&](FILE* f) { CMatlab().WriteFloatArray(f, "x", 3, 1, three); });
    EXPECT_EQ(U32(s, 60), 12u);
    // 12 data bytes are padded to 16 with the digits 0123, while the size word still says 12.
    EXPECT_EQ(s.substr(64 + 12), "0123");

    const double five[5] = {1, 2, 3, 4, 5};
    const std::string d = Written([&](FILE* f) { CMatlab().WriteDoubleArray(f, "Frequency", 5, 1, five); });
    EXPECT_EQ(U32(d, 4), 104u);
    EXPECT_EQ(U32(d, 16), 6u);
    EXPECT_EQ(U32(d, 44), 9u);
    // Nine name bytes are padded to 16, which moves the data tag to 64 and the first value to 72.
    EXPECT_EQ(d.substr(48, 16), "Frequency0123456");
    EXPECT_EQ(U32(d, 64), 9u);
    EXPECT_EQ(U32(d, 68), 40u);
    EXPECT_EQ(d.size(), 8u + 104u);
    EXPECT_EQ(F64(d, 72 + 32), 5.0);

    // With 0 rows the null pointer must not be read. The data tag is still written with size 0, so
    // the element ends at 64 bytes.
    const std::string empty = Written([](FILE* f) { CMatlab().WriteFloatArray(f, "b1", 0, 3, nullptr); });
    EXPECT_EQ(U32(empty, 32), 0u);
    EXPECT_EQ(U32(empty, 36), 3u);
    EXPECT_EQ(U32(empty, 56), 7u);
    EXPECT_EQ(U32(empty, 60), 0u);
    EXPECT_EQ(empty.size(), 64u);
}

TEST(CMatlab, MarkStructures)
{
    const std::string b = Written([](FILE* f) { EXPECT_EQ(CMatlab().WriteMark(f, "ab", 1.25, 7), 0); });
    ASSERT_EQ(b.size(), 8u + 248u);
    EXPECT_EQ(U32(b, 4), 248u);
    EXPECT_EQ(U32(b, 16), 2u); // struct class
    EXPECT_EQ(U32(b, 40), (4u << 16) | 1u);
    EXPECT_EQ(b.substr(44, 4), "m007");
    // Another small element: 4 bytes of type 5, holding the field name length. Its value, 32, is
    // why "time" starts at 64 and "value" at 96.
    EXPECT_EQ(U32(b, 48), 0x00040005u);
    EXPECT_EQ(U32(b, 52), 32u);
    EXPECT_EQ(b.substr(64, 5), std::string("time\0", 5));
    EXPECT_EQ(b.substr(96, 6), std::string("value\0", 6));
    EXPECT_EQ(U32(b, 132), 56u);
    EXPECT_EQ(F64(b, 184), 1.25);
    EXPECT_EQ(U32(b, 196), 56u); // value field
    EXPECT_EQ(U32(b, 224), 1u);
    EXPECT_EQ(U32(b, 228), 2u);
    EXPECT_EQ(U32(b, 240), 4u);
    // Text is stored as two bytes per character, so "ab" has size 4 and is then padded with zeros
    // to 8.
    EXPECT_EQ(U32(b, 244), 4u);
    EXPECT_EQ(b.substr(248), std::string("a\0b\0\0\0\0\0", 8));

    const std::string e = Written([](FILE* f) { CMatlab().WriteMark(f, "", 0.0, 0); });
    // Empty text becomes a 1 x 0 array without data bytes, which makes the element 8 bytes shorter
    // than with "ab".
    EXPECT_EQ(U32(e, 4), 240u);
    EXPECT_EQ(U32(e, 228), 0u);
    EXPECT_EQ(U32(e, 244), 0u);
    EXPECT_EQ(e.size(), 248u);

    // From 1000 on the name no longer fits a small element: a normal one, 8 bytes longer.
    const std::string big = Written([](FILE* f) { CMatlab().WriteMark(f, "ab", 0.0, 1000); });
    EXPECT_EQ(U32(big, 4), 256u);
    EXPECT_EQ(U32(big, 40), 1u);
    EXPECT_EQ(U32(big, 44), 5u);
    EXPECT_EQ(big.substr(48, 8), std::string("m1000\0\0\0", 8));
    EXPECT_EQ(big.size(), 8u + 256u);
}

TEST(CMatlab, RefusesMatricesBeyondThe32BitSizesAndReportsFailedWrites)
{
    TempDir dir;
    const std::string path = dir.File("big.mat");
    FILE* f = std::fopen(path.c_str(), "wb");
    const float one = 1.0f;
    // 2^30 single values need 2^32 data bytes.
    EXPECT_EQ(CMatlab().WriteFloatArray(f, "b1", 1 << 15, 1 << 15, &one), 19);
    EXPECT_EQ(CMatlab().WriteDoubleArray(f, "b1", 1 << 29, 1, nullptr), 19);
    std::fclose(f);
    EXPECT_EQ(ReadAll(path).size(), 0u);
    EXPECT_FALSE(CMatlab::MatrixFits(2, 1u << 30, 1, 4));
    // 100 values fewer leave 400 bytes below the limit, enough for the flags, dimensions, name and
    // tags that count towards the element size.
    EXPECT_TRUE(CMatlab::MatrixFits(2, (1u << 30) - 100, 1, 4));

    // On Linux each write to this device fails as if the disk were full. Header and mark are small
    // enough to sit in the stream's buffer, so their failure shows only if the data is pushed out
    // before the call returns.
    FILE* full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(CMatlab().WriteHeader(full, 1), 15);
    EXPECT_EQ(CMatlab().WriteMark(full, "x", 0.0, 1), 15);
    // 400000 bytes, far more than a usual stream buffer holds, so here the failure comes while the
    // values are being written.
    std::vector<float> many(100000, 1.0f);
    EXPECT_EQ(CMatlab().WriteFloatArray(full, "b1", 100000, 1, many.data()), 15);
    std::fclose(full);
}

// Columns asked piece by piece give the bytes of the whole matrix, across several pieces and an
// odd value count that needs padding.
TEST(CMatlab, ColumnSourceWritesTheSameBytesAsTheWholeMatrix)
{
    // 150001 * 3 = 450003 values is an odd count, so 4 bytes of padding follow the data. The
    // values are all different, so a misplaced piece changes the bytes.
    const int rows = 150001;
    const int columns = 3;
    std::vector<float> whole(static_cast<size_t>(rows) * columns);
    for (size_t i = 0; i < whole.size(); ++i)
        whole[i] = static_cast<float>(i) * 0.25f - 7.0f;
    const std::string expected = Written([&](FILE* f) { EXPECT_EQ(CMatlab().WriteFloatArray(f, "b1", rows, columns, whole.data()), 0); });
    long asked = 0;
    const std::string streamed = Written([&](FILE* f) {
        const CMatlab::FloatColumnSource fill = [&](int column, long first, long n, float* out) {
            // Pieces must arrive in order and without gaps: `asked` counts the values delivered so
            // far, and its remainder by `rows` is the next row, returning to 0 when a column is
            // complete.
            EXPECT_EQ(first, asked % rows);
            std::copy_n(whole.begin() + column * rows + first, n, out);
            asked += n;
        };
        EXPECT_EQ(CMatlab().WriteFloatArray(f, "b1", rows, columns, fill), 0);
    });
    EXPECT_EQ(asked, static_cast<long>(rows) * columns);
    // Compared inside EXPECT_TRUE so that a mismatch doesn't print two strings of about 1.8 MB
    // each.
    EXPECT_TRUE(streamed == expected);
}

TEST(CMatlab, OutsideReaderLoadsEveryElement)
{
    TempDir dir;
    const std::string path = dir.File("all.mat");
    FILE* f = std::fopen(path.c_str(), "wb");
    CMatlab mat;
    const float m[6] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f};
    const double d[5] = {0.1, 0.2, 0.3, 0.4, 0.5};
    // 300 is only the stored count and needn't match the variables that follow; it is above 255 so
    // that the reader also meets the wider type.
    ASSERT_EQ(mat.WriteHeader(f, 300), 0);
    ASSERT_EQ(mat.WriteFloatArray(f, "b1", 2, 3, m), 0);
    ASSERT_EQ(mat.WriteDoubleArray(f, "Frequency", 5, 1, d), 0);
    ASSERT_EQ(mat.WriteFloatArray(f, "b2", 0, 2, nullptr), 0);
    for (int k = 0; k <= 1000; ++k)
        ASSERT_EQ(mat.WriteMark(f, k == 1000 ? wxString("last") : wxString::Format("m%d", k), k * 0.5, k), 0);
    ASSERT_EQ(mat.WriteMark(f, wxString::FromUTF8("\xC3\xA9t\xC3\xA9"), 2.0, 1001), 0);
    // Closing is checked as well, since the last buffered bytes may be written only here.
    ASSERT_EQ(std::fclose(f), 0);

    const auto vars = matcheck::Load(path);
    // n, b1, Frequency and b2 make 4, and marks 0 to 1001 make 1002. As variables are looked up by
    // name, two marks with the same name would lower the total.
    ASSERT_EQ(vars.size(), 4u + 1002u);
    EXPECT_EQ(vars.at("n").rest, "300.0");
    EXPECT_EQ(vars.at("b1").dtype, "float32");
    EXPECT_EQ(vars.at("b1").shape, "2x3");
    EXPECT_EQ(vars.at("b1").rest, "1.5 2.5 3.5 4.5 5.5 6.5");
    EXPECT_EQ(vars.at("Frequency").dtype, "float64");
    EXPECT_EQ(vars.at("Frequency").rest, "0.1 0.2 0.3 0.4 0.5");
    EXPECT_EQ(vars.at("b2").shape, "0x2");
    EXPECT_EQ(vars.at("m000").rest, "time=0.0 value=m0");
    EXPECT_EQ(vars.at("m999").rest, "time=499.5 value=m999");
    EXPECT_EQ(vars.at("m1000").rest, "time=500.0 value=last");
    // The accented letters go in as UTF-8, are stored as two-byte characters and must come back as
    // the same UTF-8 bytes.
    EXPECT_EQ(vars.at("m1001").rest, "time=2.0 value=\xC3\xA9t\xC3\xA9");
}

TEST(CMatlab, Level4MatrixAndSampleFile)
{
    TempDir dir;
    const std::string v4 = dir.File("v4.mat");
    FILE* f = std::fopen(v4.c_str(), "wb");
    const float m[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_EQ(CMatlab().Writev4_FloatArray(f, "xy", 3, 2, m), 0);
    std::fclose(f);
    const std::string bytes = ReadAll(v4);
    // A 20-byte header, the name with its closing zero and six floats follow each other without
    // padding, 47 bytes in all. The length word is therefore 3 for "xy", while the newer format
    // above counts the letters alone.
    EXPECT_EQ(bytes.size(), 20u + 3u + 24u);
    EXPECT_EQ(U32(bytes, 0), 10u);
    EXPECT_EQ(U32(bytes, 16), 3u);
    const auto vars = matcheck::Load(v4);
    ASSERT_EQ(vars.count("xy"), 1u);
    EXPECT_EQ(vars.at("xy").shape, "3x2");
    EXPECT_EQ(vars.at("xy").rest, "1.0 2.0 3.0 4.0 5.0 6.0");

    const std::string sample = dir.File("test.mat");
    ASSERT_EQ(CMatlab().WriteTestArray(wxString::FromUTF8(sample)), 0);
    const auto test = matcheck::Load(sample);
    EXPECT_EQ(test.at("a").shape, "1x9");
    EXPECT_EQ(test.at("b").shape, "2x5");
    EXPECT_EQ(test.at("c").shape, "3x2");
    // WriteTestArray opens the file itself, so a missing folder must come back as code 15, like a
    // failed write.
    EXPECT_EQ(CMatlab().WriteTestArray(wxString::FromUTF8(dir.File("no/such/folder/test.mat"))), 15);
}
