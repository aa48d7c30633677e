/*
 * Checks that playback text, a header up to END_HEADER followed by samples, becomes a piece with
 * speed, channel count, pacing and whole rows, or is refused with code 7 and an error text. The
 * text takes three routes: as one string, in parts fed to a parser that is then finished, and from
 * a stream with a limit on the number of values. The whole-string result is the reference for the
 * parts.
 */
#include "devices/PlaybackPiece.h"

#include <gtest/gtest.h>

#include <wx/mstream.h>

#include <string>
#include <vector>

TEST(PlaybackPiece, HeaderGivesSpeedChannelsAndPacing)
{
    struct Case {
        std::string header;
        long speed;
        int channels, rows_per_tick, tick_ms;
    };
    // The last case shows the defaults, speed 100 and 4 channels, and that unknown header lines
    // are skipped. Pacing follows from the speed: 1000 gives ten rows per 10 ms, 30 gives one row
    // per 33 ms, which is 1000 / 30 without its fraction.
    const std::vector<Case> cases = {
        {"SPEED 1000\nNUM_CHANNELS 2\nEND_HEADER\n", 1000, 2, 10, 10},
        {"SPEED \t30\nEND_HEADER\n", 30, 4, 1, 33},
        {"SPEED 150.7\nEND_HEADER\n", 150, 4, 1, 10},
        {"some title\nREPEAT_COUNT 3\nEND_HEADER\n", 100, 4, 1, 10},
    };
    for (const Case& c : cases) {
        CPlaybackPiece piece;
        wxString error;
        // Eight samples make whole rows with 2 channels as well as with 4, so one body suits these
        // headers.
        ASSERT_EQ(ParsePlaybackPiece(c.header + "1 2 3 4 5 6 7 8\n", piece, error), 0) << c.header;
        EXPECT_EQ(piece.m_speed, c.speed) << c.header;
        EXPECT_EQ(piece.m_channels, c.channels) << c.header;
        EXPECT_EQ(piece.m_rows_per_tick, c.rows_per_tick) << c.header;
        EXPECT_EQ(piece.m_tick_ms, c.tick_ms) << c.header;
    }
}

TEST(PlaybackPiece, BadWordsKeepTheirColumnAndTruncatedRowsAreDropped)
{
    CPlaybackPiece piece;
    wxString error;
    // A bad word becomes 0 in its own column, so later values do not shift. So does 200000, while
    // -100000 is kept. The closing 9 9 fills two of four columns and is dropped.
    ASSERT_EQ(ParsePlaybackPiece("NUM_CHANNELS 4\nEND_HEADER\n1.5 abc\t200000 -2\r\n0.25 -100000 .5 x\n9 9\n",
                                 piece, error),
              0);
    EXPECT_EQ(piece.m_samples, (std::vector<float>{1.5f, 0.0f, 0.0f, -2.0f, 0.25f, -100000.0f, 0.5f, 0.0f}));
    EXPECT_EQ(piece.GetNumRows(), 2);
}

TEST(PlaybackPiece, RefusedPieces)
{
    const std::vector<std::string> texts = {
        "SPEED 100\n1 2 3 4\n",                       // no end of header
        "END_HEADER\n",                               // no samples
        "NUM_CHANNELS 2\nEND_HEADER\n7\n",            // only a truncated row
        "SPEED 0\nEND_HEADER\n1 2 3 4\n",
        "SPEED -5\nEND_HEADER\n1 2 3 4\n",
        "SPEED abc\nEND_HEADER\n1 2 3 4\n",
        "SPEED 99999999999999999999\nEND_HEADER\n1 2 3 4\n",
        "NUM_CHANNELS 0\nEND_HEADER\n1 2 3 4\n",
        "NUM_CHANNELS 65\nEND_HEADER\n1 2 3 4\n",
        "",
    };
    for (const std::string& text : texts) {
        CPlaybackPiece piece;
        wxString error;
        EXPECT_EQ(ParsePlaybackPiece(text, piece, error), 7) << text;
        EXPECT_EQ(error, "Error reading playback file") << text;
        EXPECT_TRUE(piece.m_samples.empty()) << text;
    }
}

TEST(PlaybackPiece, TheTextIsParsedAsItArrivesInPartsOfAnySize)
{
    const std::vector<std::string> texts = {
        "SPEED 1000\nNUM_CHANNELS 2\nEND_HEADER\n1 2 3 4 5 6 7 8\n",
        "NUM_CHANNELS 4\nEND_HEADER\n1.5 abc\t200000 -2\r\n0.25 -100000 .5 x\n9 9\n",
        "SPEED 30\r\nEND_HEADER\n1 2 3 4",
        "END_HEADER\n" + std::string(300, '7') + " 1 2 3\n",
        "SPEED 0\nEND_HEADER\n1 2 3 4\n",
        "SPEED 100\n1 2 3 4\n",
        "END_HEADER",
    };
    for (const std::string& text : texts) {
        CPlaybackPiece whole;
        wxString wholeError;
        const int expected = ParsePlaybackPiece(text, whole, wholeError);
        // The small steps cut through keywords, numbers and line ends, and the 300-digit word
        // spans several parts even at 64. Finish must follow the last Feed, since a text may end
        // without a line break.
        for (const size_t step : {size_t{1}, size_t{2}, size_t{5}, size_t{64}}) {
            CPlaybackPieceParser parser(1000);
            for (size_t at = 0; at < text.size(); at += step)
                parser.Feed(std::string_view(text).substr(at, step));
            CPlaybackPiece piece;
            wxString error;
            EXPECT_EQ(parser.Finish(piece, error), expected) << text << " in parts of " << step;
            EXPECT_EQ(piece.m_samples, whole.m_samples) << text << " in parts of " << step;
            EXPECT_EQ(piece.m_speed, whole.m_speed) << text;
            EXPECT_EQ(piece.m_channels, whole.m_channels) << text;
            EXPECT_EQ(error, wholeError) << text;
        }
    }
}

TEST(PlaybackPiece, AStreamWithMoreValuesThanAllowedIsRefusedWithoutReadingOn)
{
    std::string text = "NUM_CHANNELS 2\nEND_HEADER\n";
    for (int i = 0; i < 100000; ++i)
        text += "1 2\n";
    wxMemoryInputStream in(text.data(), text.size());
    CPlaybackPiece piece;
    wxString error;
    EXPECT_EQ(ReadPlaybackPiece(in, 1000, piece, error), 7);
    EXPECT_EQ(error, "Error reading playback file");
    EXPECT_TRUE(piece.m_samples.empty());
    EXPECT_LT(in.TellI(), static_cast<wxFileOffset>(text.size())) << "the rest of the text is never read";

    // 100000 rows of 2 are exactly 200000 values, so a count equal to the limit is still accepted.
    wxMemoryInputStream again(text.data(), text.size());
    ASSERT_EQ(ReadPlaybackPiece(again, 200000, piece, error), 0);
    EXPECT_EQ(piece.GetNumRows(), 100000);
}
