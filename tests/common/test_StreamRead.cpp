// Reading what a stream holds: in pieces, whole, and bounded.
#include "common/StreamRead.h"

#include <gtest/gtest.h>

#include <string>

#include <wx/mstream.h>

TEST(StreamRead, WholeStreamInPiecesAndAtOnce)
{
    // More than one piece, with every byte value.
    std::string text;
    // Since 7 and 256 share no factor, the low byte of i * 7 runs through all 256 values before it
    // repeats, zero and line ends included.
    for (int i = 0; i < 200000; ++i)
        text += static_cast<char>(i * 7);
    wxMemoryInputStream pieces_in(text.data(), text.size());
    std::string joined;
    int calls = 0;
    streamread::ReadPieces(pieces_in, [&](const char* data, size_t size) {
        joined.append(data, size);
        ++calls;
        return true;
    });
    EXPECT_EQ(joined, text);
    EXPECT_GT(calls, 1);

    // A taker that has enough stops the reading.
    wxMemoryInputStream stop_in(text.data(), text.size());
    size_t taken = 0;
    streamread::ReadPieces(stop_in, [&](const char*, size_t size) {
        taken += size;
        return false;
    });
    EXPECT_LT(taken, text.size());
    // The stream stands exactly behind the bytes handed over, so a caller that stops early can go
    // on reading from there.
    EXPECT_EQ(stop_in.TellI(), static_cast<wxFileOffset>(taken));

    wxMemoryInputStream all_in(text.data(), text.size());
    // The old text shows that ReadAll replaces what the string holds and does not append to it.
    std::string all = "old";
    EXPECT_TRUE(streamread::ReadAll(all_in, all));
    EXPECT_EQ(all, text);

    wxMemoryInputStream empty_in(nullptr, 0);
    // The string still holds the 200000 bytes read before; an empty stream must clear it and still
    // count as success.
    EXPECT_TRUE(streamread::ReadAll(empty_in, all));
    EXPECT_TRUE(all.empty());
}

TEST(StreamRead, LimitIsRefusedOnlyPastIt)
{
    const std::string text(100000, 'x');
    struct Case {
        size_t limit;
        bool within;
    };
    for (const Case c : {Case{100000, true}, Case{99999, false}, Case{1, false}, Case{0, false}, Case{200000, true}}) {
        wxMemoryInputStream in(text.data(), text.size());
        std::string bytes;
        EXPECT_EQ(streamread::ReadAll(in, bytes, c.limit), c.within) << c.limit;
        // A refused read still leaves the bytes up to the limit: 99999 of them for limit 99999,
        // none for limit 0.
        EXPECT_EQ(bytes.size(), std::min(c.limit, text.size())) << c.limit;
    }
}
