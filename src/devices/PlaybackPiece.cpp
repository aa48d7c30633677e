#include "devices/PlaybackPiece.h"

#include "common/NumberText.h"

#include <climits>
#include <cmath>
#include <wx/intl.h>

namespace {

bool IsPieceBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// True when the word starts like a decimal number: optional sign, then a digit, or a point
// followed by a digit.
bool BeginsWithNumber(std::string_view w)
{
    size_t i = 0;
    if (i < w.size() && (w[i] == '+' || w[i] == '-'))
        ++i;
    if (i < w.size() && w[i] >= '0' && w[i] <= '9')
        return true;
    return i + 1 < w.size() && w[i] == '.' && w[i + 1] >= '0' && w[i + 1] <= '9';
}

// The second space-separated word of a header line with leading blanks removed, read as a
// whole number (a fraction is dropped). Digits beyond the range of long saturate.
long long HeaderNumber(std::string_view line, bool& ok)
{
    ok = false;
    size_t p = line.find_first_not_of(' ');
    if (p == std::string_view::npos)
        return 0;
    p = line.find(' ', p);
    if (p == std::string_view::npos)
        return 0;
    p = line.find_first_not_of(' ', p);
    if (p == std::string_view::npos)
        return 0;
    size_t end = line.find(' ', p);
    std::string_view word = line.substr(p, end == std::string_view::npos ? std::string_view::npos : end - p);
    size_t i = 0;
    while (i < word.size() && IsPieceBlank(word[i]))
        ++i;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-'))
        negative = word[i++] == '-';
    long long value = 0;
    bool digits = false;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        digits = true;
        if (value < LLONG_MAX / 10 - 10)
            value = value * 10 + (word[i] - '0');
    }
    ok = digits;
    return negative ? -value : value;
}

} // namespace

bool ComputePlaybackPacing(long speed, int& rows_per_tick, int& tick_ms)
{
    if (speed <= 0 || speed / 100 > INT_MAX)
        return false;
    rows_per_tick = 1;
    if (speed > 100) {
        rows_per_tick = static_cast<int>(speed / 100);
        tick_ms = 10;
    } else {
        tick_ms = static_cast<int>(1000 / speed);
    }
    return true;
}

int ParsePlaybackPiece(std::string_view text, CPlaybackPiece& piece, wxString& error)
{
    piece = CPlaybackPiece();
    const auto refuse = [&]() {
        piece.m_samples.clear();
        error = _("Error reading playback file");
        return 7;
    };

    long long speed = 100;
    long long channels = 4;
    size_t pos = 0;
    bool ended = false;
    while (pos < text.size() && !ended) {
        size_t eol = text.find('\n', pos);
        if (eol == std::string_view::npos)
            eol = text.size();
        const std::string_view line = text.substr(pos, eol - pos);
        pos = eol + 1;
        bool ok = false;
        if (line.find("END_HEADER") != std::string_view::npos) {
            ended = true;
        } else if (line.find("SPEED") != std::string_view::npos) {
            const long long v = HeaderNumber(line, ok);
            speed = ok ? v : 0;
        } else if (line.find("REPEAT_COUNT") != std::string_view::npos) {
            // Read by older files' writers; it has no effect on playback.
        } else if (line.find("NUM_CHANNELS") != std::string_view::npos) {
            const long long v = HeaderNumber(line, ok);
            channels = ok ? v : 0;
        }
    }
    if (!ended || speed <= 0 || speed > LONG_MAX || channels < 1 || channels > kPlaybackMaxChannels)
        return refuse();
    piece.m_speed = static_cast<long>(speed);
    piece.m_channels = static_cast<int>(channels);
    if (!ComputePlaybackPacing(piece.m_speed, piece.m_rows_per_tick, piece.m_tick_ms))
        return refuse();

    // Samples: one pass over the words, appended to one vector.
    piece.m_samples.reserve((text.size() - std::min(pos, text.size())) / 2);
    while (pos < text.size()) {
        while (pos < text.size() && IsPieceBlank(text[pos]))
            ++pos;
        const size_t start = pos;
        while (pos < text.size() && !IsPieceBlank(text[pos]))
            ++pos;
        if (pos == start)
            break;
        const std::string_view word = text.substr(start, pos - start);
        float value = 0.0f;
        if (BeginsWithNumber(word)) {
            const double v = numtext::ParseDouble(word);
            if (std::fabs(v) <= kPlaybackMaxValue)
                value = static_cast<float>(v);
        }
        piece.m_samples.push_back(value);
    }
    piece.m_samples.resize(piece.m_samples.size() - piece.m_samples.size() % static_cast<size_t>(piece.m_channels));
    if (piece.m_samples.empty())
        return refuse();
    return 0;
}
