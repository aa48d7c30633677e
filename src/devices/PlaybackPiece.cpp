/*
 * Turns playback text that arrives in blocks of any size into whole rows of samples with their
 * pacing. Feed collects header lines until one holds END_HEADER, then splits the rest into words,
 * carrying an unfinished line or word over in m_pending. A refusal is final: Feed stops consuming
 * and Finish reports the error. Finish must come once, after the last Feed, since it handles the
 * leftover text and moves the samples out of the parser.
 */
#include "devices/PlaybackPiece.h"

#include "common/NumberText.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <wx/intl.h>

namespace {

bool IsPieceBlank(char c)
{
    // Listed by hand so that the locale has no influence and bytes above 127 count as part of a
    // word.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// True when the word starts like a decimal number: optional sign, then a digit, or a point
// followed by a digit.
bool BeginsWithNumber(std::string_view w)
{
    // "-.5" and "3abc" pass, while "nan", "inf", "-" and "." do not, so those never reach the
    // number parser.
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
    // Words are split at spaces only, so a tab can still stand in front of the digits.
    while (i < word.size() && IsPieceBlank(word[i]))
        ++i;
    bool negative = false;
    if (i < word.size() && (word[i] == '+' || word[i] == '-'))
        negative = word[i++] == '-';
    long long value = 0;
    bool digits = false;
    for (; i < word.size() && word[i] >= '0' && word[i] <= '9'; ++i) {
        digits = true;
        // Digits are ignored once another could overflow. The value kept is still far too large
        // for ComputePlaybackPacing, so such a speed is refused.
        if (value < LLONG_MAX / 10 - 10)
            value = value * 10 + (word[i] - '0');
    }
    ok = digits;
    return negative ? -value : value;
}

} // namespace

bool ComputePlaybackPacing(long speed, int& rows_per_tick, int& tick_ms)
{
    // On failure both outputs are left as they were.
    if (speed <= 0 || speed / 100 > INT_MAX)
        return false;
    rows_per_tick = 1;
    if (speed > 100) {
        rows_per_tick = static_cast<int>(speed / 100);
        tick_ms = 10;
    } else {
        // The speed is 1 to 100 here, so the period runs from 1000 ms down to 10 ms; a speed of 30
        // gives 33 ms. Above that, 250 gives 2 rows every 10 ms.
        tick_ms = static_cast<int>(1000 / speed);
    }
    return true;
}

namespace {

// Header lines and sample words longer than these are not part of any playback file: a header
// line is cut there, a word becomes a value that plays as 0.
constexpr size_t kPlaybackMaxHeaderLine = 1 << 16;
constexpr size_t kPlaybackMaxWord = 128;

} // namespace

CPlaybackPieceParser::CPlaybackPieceParser(size_t max_values) : m_max_values(max_values) {}

bool CPlaybackPieceParser::Feed(std::string_view bytes)
{
    size_t pos = 0;
    while (pos < bytes.size() && !m_refused) {
        if (m_in_header) {
            const size_t eol = bytes.find('\n', pos);
            const std::string_view part = bytes.substr(pos, eol == std::string_view::npos ? std::string_view::npos : eol - pos);
            // The rest of an overlong line is dropped, but its line end is still looked for, so
            // the next line starts in the right place.
            if (m_pending.size() < kPlaybackMaxHeaderLine)
                m_pending.append(part.substr(0, kPlaybackMaxHeaderLine - m_pending.size()));
            if (eol == std::string_view::npos)
                return true;
            pos = eol + 1;
            // m_pending is emptied before the line is handled, because this line may end the
            // header and the next text collected there is a sample word.
            const std::string line = std::move(m_pending);
            m_pending.clear();
            HeaderLine(line);
            continue;
        }
        // Samples: words between blanks; a word may run on into the next bytes.
        while (pos < bytes.size() && IsPieceBlank(bytes[pos])) {
            // A blank completes the word, even one begun in an earlier call: "12" followed by "5 7
            // " yields 125 and 7.
            if (!m_pending.empty()) {
                Word(m_pending);
                m_pending.clear();
            }
            ++pos;
        }
        const size_t start = pos;
        while (pos < bytes.size() && !IsPieceBlank(bytes[pos]))
            ++pos;
        // One character more than the limit is kept, so that Word can tell an overlong word from
        // one that just fits and does not play its cut-off start as a number.
        if (m_pending.size() <= kPlaybackMaxWord)
            m_pending.append(bytes.substr(start, std::min(pos - start, kPlaybackMaxWord + 1 - m_pending.size())));
    }
    return !m_refused;
}

void CPlaybackPieceParser::HeaderLine(std::string_view line)
{
    bool ok = false;
    // Keywords match anywhere in the line and the first match wins; a repeated SPEED or
    // NUM_CHANNELS line replaces the earlier value.
    if (line.find("END_HEADER") != std::string_view::npos) {
        EndOfHeader();
    } else if (line.find("SPEED") != std::string_view::npos) {
        const long long v = HeaderNumber(line, ok);
        // An unreadable number becomes 0, not the default, so EndOfHeader refuses the text.
        m_speed = ok ? v : 0;
    } else if (line.find("REPEAT_COUNT") != std::string_view::npos) {
        // Read by older files' writers; it has no effect on playback.
    } else if (line.find("NUM_CHANNELS") != std::string_view::npos) {
        const long long v = HeaderNumber(line, ok);
        m_channels = ok ? v : 0;
    }
}

void CPlaybackPieceParser::EndOfHeader()
{
    m_in_header = false;
    // A header that cannot be played refuses the text at once: its samples are never read.
    if (m_speed <= 0 || m_speed > LONG_MAX || m_channels < 1 || m_channels > kPlaybackMaxChannels) {
        m_refused = true;
        return;
    }
    int rows = 0;
    int tick = 0;
    // Only the verdict counts here; Finish computes the pacing again for the piece. The LONG_MAX
    // test above keeps the cast exact where long has 32 bits.
    if (!ComputePlaybackPacing(static_cast<long>(m_speed), rows, tick))
        m_refused = true;
}

void CPlaybackPieceParser::Word(std::string_view word)
{
    // Tested before adding, so exactly m_max_values values are accepted, those that play as 0
    // included.
    if (m_samples.size() >= m_max_values) {
        m_refused = true;
        return;
    }
    float value = 0.0f;
    if (word.size() <= kPlaybackMaxWord && BeginsWithNumber(word)) {
        const double v = numtext::ParseDouble(word);
        // A NaN fails this comparison and stays 0.
        if (std::fabs(v) <= kPlaybackMaxValue)
            value = static_cast<float>(v);
    }
    m_samples.push_back(value);
}

int CPlaybackPieceParser::Finish(CPlaybackPiece& piece, wxString& error)
{
    // The text may end without a blank or line end. This last word can still exceed the limit, so
    // the refusal is tested again below.
    if (!m_refused && !m_pending.empty()) {
        const std::string last = std::move(m_pending);
        m_pending.clear();
        if (m_in_header)
            HeaderLine(last);
        else
            Word(last);
    }
    // Reset first, so a failed parse leaves the default piece and no old samples.
    piece = CPlaybackPiece();
    if (!m_refused && !m_in_header) {
        const size_t channels = static_cast<size_t>(m_channels);
        // Ten values in 4 channels are cut to 8. EndOfHeader has ensured at least one channel, so
        // the remainder is defined.
        m_samples.resize(m_samples.size() - m_samples.size() % channels);
        if (!m_samples.empty()) {
            piece.m_speed = static_cast<long>(m_speed);
            piece.m_channels = static_cast<int>(m_channels);
            ComputePlaybackPacing(piece.m_speed, piece.m_rows_per_tick, piece.m_tick_ms);
            // Moving a vector keeps its capacity, so the spare room from growing is given up
            // first.
            m_samples.shrink_to_fit();
            piece.m_samples = std::move(m_samples);
            return 0;
        }
    }
    m_samples.clear();
    error = _("Error reading playback file");
    return 7;
}

int ParsePlaybackPiece(std::string_view text, CPlaybackPiece& piece, wxString& error)
{
    CPlaybackPieceParser parser(static_cast<size_t>(-1));
    // The result can be ignored because Finish reports a refusal too.
    parser.Feed(text);
    return parser.Finish(piece, error);
}

int ReadPlaybackPiece(wxInputStream& in, size_t max_values, CPlaybackPiece& piece, wxString& error)
{
    CPlaybackPieceParser parser(max_values);
    std::vector<char> buffer(1 << 16);
    while (in.IsOk()) {
        const size_t got = in.Read(buffer.data(), buffer.size()).LastRead();
        // The last, shorter block is parsed before the stream state is tested again; a refused
        // text is not read any further.
        if (got == 0 || !parser.Feed(std::string_view(buffer.data(), got)))
            break;
    }
    return parser.Finish(piece, error);
}
