// The samples of a playback archive's "playback.txt" entry and the pacing that plays them at
// the file's own speed. A header (up to the line holding "END_HEADER") gives the speed in rows
// per second ("SPEED", default 100) and the values per row ("NUM_CHANNELS", default 4); the
// samples follow, separated by blanks or line ends, row after row.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <wx/stream.h>
#include <wx/string.h>

struct CPlaybackPiece
{
    long m_speed = 100;
    int m_channels = 4;
    // Every sample value, row after row; only whole rows are kept.
    std::vector<float> m_samples;
    // Rows made available per pacing period and the period in milliseconds.
    int m_rows_per_tick = 1;
    int m_tick_ms = 10;

    int GetNumRows() const { return m_channels > 0 ? static_cast<int>(m_samples.size() / static_cast<size_t>(m_channels)) : 0; }
};

// Largest values per row a playback file may declare.
constexpr int kPlaybackMaxChannels = 64;
// Sample values beyond this magnitude are not samples: they play as 0 in their column.
constexpr double kPlaybackMaxValue = 100000.0;

// Parses the entry text as it arrives, part by part, keeping only the samples (never the text).
// The result is that of ParsePlaybackPiece below; a text with more than `max_values` sample values
// is refused as well, as soon as the value too many arrives.
class CPlaybackPieceParser
{
public:
    explicit CPlaybackPieceParser(size_t max_values);
    // The next bytes of the text. False once the text is refused: further bytes change nothing.
    bool Feed(std::string_view bytes);
    // After the last bytes: 0 with `piece` filled, or 7 with `error` set.
    int Finish(CPlaybackPiece& piece, wxString& error);

private:
    void HeaderLine(std::string_view line);
    void EndOfHeader();
    void Word(std::string_view word);

    const size_t m_max_values;
    bool m_in_header = true;
    bool m_refused = false;
    long long m_speed = 100;
    long long m_channels = 4;
    // The line or word that the last bytes left unfinished.
    std::string m_pending;
    std::vector<float> m_samples;
};

// Parses the entry text into `piece`. Returns 0, or 7 with `error` set to "Error reading
// playback file" when the header has no end, the speed is not above 0 or too large to pace, the
// values per row lie outside 1..64, or no whole row of samples follows. A word that is not a
// number, or a value beyond +-100000, keeps its column and plays as 0; a truncated last row is
// dropped.
int ParsePlaybackPiece(std::string_view text, CPlaybackPiece& piece, wxString& error);
// The same for the text that `in` holds, read in blocks, with at most `max_values` values.
int ReadPlaybackPiece(wxInputStream& in, size_t max_values, CPlaybackPiece& piece, wxString& error);

// Pacing for `speed` rows per second: above 100, speed / 100 rows every 10 ms; otherwise one
// row every 1000 / speed ms (both truncated). False when the speed cannot be paced.
bool ComputePlaybackPacing(long speed, int& rows_per_tick, int& tick_ms);
