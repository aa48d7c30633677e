#include "graphs/GlyphLayout.h"
#include "graphs/GraphCoords.h"
#include "model/CMark.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fstream>

TEST(GlyphLayout, NextPowerOfTwo)
{
    const int cases[][2] = {{-3, 1}, {0, 1}, {1, 1}, {2, 2}, {5, 8}, {8, 8}, {9, 16}, {1000, 1024}};
    for (const auto& c : cases)
        EXPECT_EQ(glyphs::next_p2(c[0]), c[1]) << c[0];
}

TEST(GlyphLayout, TexelBufferPadsWithZero)
{
    // A 7 x 11 bitmap with a pitch of 8 bytes; coverage = 10 * row + column + 1.
    std::vector<std::uint8_t> bitmap(8 * 11, 0xEE);
    for (int j = 0; j < 11; ++j)
        for (int i = 0; i < 7; ++i)
            bitmap[static_cast<size_t>(j * 8 + i)] = static_cast<std::uint8_t>(10 * j + i + 1);
    const glyphs::TexelBuffer t = glyphs::BuildTexels(bitmap.data(), 7, 11, 8);
    ASSERT_EQ(t.width, 8);
    ASSERT_EQ(t.height, 16);
    ASSERT_EQ(t.bytes.size(), 8u * 16u * 2u);
    for (int j = 0; j < 16; ++j)
        for (int i = 0; i < 8; ++i) {
            const size_t at = static_cast<size_t>(2 * (i + 8 * j));
            const int want = (i < 7 && j < 11) ? 10 * j + i + 1 : 0;
            EXPECT_EQ(t.bytes[at], want) << i << "," << j;
            EXPECT_EQ(t.bytes[at + 1], want) << i << "," << j;
        }
    // A bottom-up bitmap (negative pitch) lands the same way; an empty glyph gives one clear texel.
    std::vector<std::uint8_t> flipped(2 * 2);
    flipped = {3, 4, 1, 2};
    const glyphs::TexelBuffer f = glyphs::BuildTexels(flipped.data(), 2, 2, -2);
    EXPECT_EQ(f.bytes[0], 1);
    EXPECT_EQ(f.bytes[2 * 2], 3);
    const glyphs::TexelBuffer blank = glyphs::BuildTexels(nullptr, 0, 0, 0);
    EXPECT_EQ(blank.width, 1);
    EXPECT_EQ(blank.bytes, std::vector<std::uint8_t>(2, 0));
}

TEST(GlyphLayout, FontFileResolution)
{
    testsupport::TempDir data;
    const std::string own = data.Path() + "/own.ttf";
    std::ofstream(own) << "x";
    const wxString fallback = wxString::FromUTF8(glyphs::kFallbackFontPath);
    const wxString dir = wxString::FromUTF8(data.Path());
    // An existing path as given; a bare name in the data folder; the default name falls back to
    // the serif font; any other name found nowhere resolves to nothing.
    EXPECT_EQ(glyphs::ResolveFontFile(wxString::FromUTF8(own), wxString(), fallback), wxString::FromUTF8(own));
    EXPECT_EQ(glyphs::ResolveFontFile("own.ttf", dir, fallback), wxString::FromUTF8(own));
    EXPECT_EQ(glyphs::ResolveFontFile("/nowhere/own.ttf", dir, fallback), wxString::FromUTF8(own));
    EXPECT_EQ(glyphs::ResolveFontFile("times.ttf", dir, fallback), fallback);
    EXPECT_EQ(glyphs::ResolveFontFile("nosuchfont.ttf", dir, fallback), wxString());
    EXPECT_EQ(glyphs::ResolveFontFile(wxString(), dir, fallback), wxString());
}

TEST(GlyphLayout, MarkLabelPlaces)
{
    std::list<CMark> marks;
    auto add = [&](const char* text, int ch, int index, double y) {
        CMark mark(wxString::FromUTF8(text), 0, index, ch, false);
        mark.SetCh(ch);
        mark.SetDisplayIndex(index);
        mark.SetChYPos(y);
        marks.push_back(mark);
    };
    add("top", 3, 50, 0.0);
    add("low", 3, 100, 1.2);   // 1 or more is taken as half height
    add("neg", 3, 20, -0.5);   // no label
    add("other", 4, 10, 0.5);  // another channel
    add("all", -1, 10, 0.5);   // marks on all channels keep -1
    marks.back().SetCh(-1);
    add("", 3, 10, 0.5);       // nothing to show
    const auto places = glyphs::MarkLabelPlaces(marks, 3, 400.0f, 200.0f, 200.0f, 10.0f);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_EQ(places[0].text, "top");
    EXPECT_FLOAT_EQ(places[0].x, 100.0f);
    EXPECT_FLOAT_EQ(places[0].y, 210.0f);
    EXPECT_EQ(places[1].text, "low");
    EXPECT_FLOAT_EQ(places[1].x, 200.0f);
    EXPECT_FLOAT_EQ(places[1].y, 110.0f);
    EXPECT_TRUE(glyphs::MarkLabelPlaces(marks, 3, 400.0f, 200.0f, 0.0f, 10.0f).empty());

    // Marks whose labels land on one pixel print one label, the first one's; a label at another
    // height on the same point or at another point is printed too.
    marks.clear();
    add("first", 3, 60, 0.25);
    for (int i = 0; i < 300000; ++i)
        add("same", 3, 60, 0.25);
    add("lower", 3, 60, 0.75);
    add("next", 3, 61, 0.25);
    const auto shared = glyphs::MarkLabelPlaces(marks, 3, 400.0f, 200.0f, 200.0f, 10.0f);
    ASSERT_EQ(shared.size(), 3u);
    EXPECT_EQ(shared[0].text, "first");
    EXPECT_FLOAT_EQ(shared[0].x, 120.0f);
    EXPECT_FLOAT_EQ(shared[0].y, 160.0f);
    EXPECT_EQ(shared[1].text, "lower");
    EXPECT_FLOAT_EQ(shared[1].y, 60.0f);
    EXPECT_EQ(shared[2].text, "next");
    EXPECT_FLOAT_EQ(shared[2].x, 122.0f);
}

TEST(GlyphLayout, GraphLabelsAndPrintableBytes)
{
    const float x[] = {-1.0f, 0.0f, 1.0f};
    const float y[] = {0.0f, 0.5f, 1.0f};
    const std::vector<wxString> texts = {"a", "b"};
    const auto places = glyphs::GraphLabelPlaces(x, y, texts, 5, 100.0f, 300.0f, 10.0f);
    ASSERT_EQ(places.size(), 2u);
    EXPECT_FLOAT_EQ(places[0].x, 0.0f);
    EXPECT_FLOAT_EQ(places[0].y, 10.0f);
    EXPECT_FLOAT_EQ(places[1].x, 150.0f);
    EXPECT_FLOAT_EQ(places[1].y, 60.0f);
    EXPECT_TRUE(glyphs::GraphLabelPlaces(x, y, texts, -1, 100.0f, 300.0f, 10.0f).empty());
    // Latin-1 characters keep their code; others (here Greek lambda) draw nothing.
    EXPECT_EQ(glyphs::PrintableBytes(wxString::FromUTF8("a\xc3\xa9z")), (std::vector<std::uint8_t>{'a', 0xE9, 'z'}));
    EXPECT_EQ(glyphs::PrintableBytes(wxString::FromUTF8("10 \xc2\xb5V \xce\xbb")),
              (std::vector<std::uint8_t>{'1', '0', ' ', 0xB5, 'V', ' '}));
}

TEST(GraphCoords, PointerAndGraphMapping)
{
    const CGraphCoords c = CGraphCoords::FromClientSize(301, 201);
    EXPECT_FLOAT_EQ(c.m_half_width, 150.0f);
    EXPECT_FLOAT_EQ(c.m_half_height, 100.0f);
    EXPECT_FLOAT_EQ(c.ToGraphX(0), -1.0f);
    EXPECT_FLOAT_EQ(c.ToGraphX(150), 0.0f);
    EXPECT_FLOAT_EQ(c.ToGraphX(300), 1.0f);
    EXPECT_FLOAT_EQ(c.ToGraphY(0), 1.0f);
    EXPECT_FLOAT_EQ(c.ToGraphY(200), -1.0f);
    EXPECT_FLOAT_EQ(c.ToPixelX(c.ToGraphX(77)), 77.0f);
    EXPECT_FLOAT_EQ(CGraphCoords::IndexToGraphX(0, 11), -1.0f);
    EXPECT_FLOAT_EQ(CGraphCoords::IndexToGraphX(10, 11), 1.0f);
    EXPECT_FLOAT_EQ(CGraphCoords::IndexToGraphX(3, 1), -1.0f);
    EXPECT_FLOAT_EQ(CGraphCoords::ScaledToGraphY(0.75f), 0.5f);
    const CGraphCoords empty = CGraphCoords::FromClientSize(0, 1);
    EXPECT_FLOAT_EQ(empty.ToGraphX(10), -1.0f);
    EXPECT_FLOAT_EQ(empty.ToGraphY(10), 1.0f);
}
