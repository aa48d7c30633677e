/*
 * Reads a wxInputStream in blocks and hands the bytes on as pieces, one string or single lines.
 * ReadAll collects through ReadPieces and stops it by returning false from the callback.
 * LineReader instead keeps a buffer between calls, so the stream may already be ahead of the line
 * returned.
 */
#include "common/StreamRead.h"

#include <algorithm>
#include <memory>

namespace streamread {

void ReadPieces(wxInputStream& in, const std::function<bool(const char* data, std::size_t size)>& take)
{
    constexpr std::size_t PIECE = 1 << 16;
    std::unique_ptr<char[]> buffer(new char[PIECE]);
    // The streams clear what a read asks for before they fill it: a short entry is asked for in
    // short reads, growing to the full piece.
    std::size_t ask = FIRST_READ;
    while (in.IsOk()) {
        in.Read(buffer.get(), ask);
        ask = std::min(ask * 2, PIECE);
        const std::size_t got = in.LastRead();
        // Zero bytes end the loop, so `take` never gets an empty piece.
        if (got == 0 || !take(buffer.get(), got))
            break;
    }
}

bool ReadAll(wxInputStream& in, std::string& bytes, std::size_t limit)
{
    bytes.clear();
    bool within = true;
    ReadPieces(in, [&](const char* data, std::size_t size) {
        // The string never grows past `limit`, so this cannot wrap: with limit 10 and 8 bytes
        // held, a piece of 5 adds 2 and stops.
        const std::size_t room = limit - bytes.size();
        if (size > room) {
            bytes.append(data, room);
            within = false;
            return false;
        }
        bytes.append(data, size);
        return true;
    });
    return within;
}

LineReader::LineReader(wxInputStream& in, std::size_t piece)
    : m_in(in), m_buffer(new char[std::max<std::size_t>(piece, 1)]), m_size(std::max<std::size_t>(piece, 1)),
      m_ask(std::min(m_size, FIRST_READ))
{
}

bool LineReader::NextLine(std::string& line)
{
    line.clear();
    bool any = false;
    for (;;) {
        // After a final line without an ending this still returns true; the next call then returns
        // false.
        if (m_pos >= m_len && !Refill())
            return any;
        any = true;
        const char* start = m_buffer.get() + m_pos;
        const char* stop = m_buffer.get() + m_len;
        const char* hit = start;
        while (hit < stop && *hit != '\n' && *hit != '\r')
            ++hit;
        line.append(start, hit);
        m_pos = static_cast<std::size_t>(hit - m_buffer.get());
        if (hit == stop)
            continue;
        const char c = *hit;
        ++m_pos;
        // A CR LF pair may straddle two blocks, so a CR at the buffer's end needs a refill before
        // the LF can be skipped.
        if (c == '\r') {
            if (m_pos >= m_len)
                Refill();
            if (m_pos < m_len && m_buffer[m_pos] == '\n')
                ++m_pos;
        }
        return true;
    }
}

bool LineReader::Refill()
{
    if (m_eof)
        return false;
    // Short reads first, as ReadPieces makes them.
    m_in.Read(m_buffer.get(), m_ask);
    m_ask = std::min(m_ask * 2, m_size);
    const std::size_t got = m_in.LastRead();
    m_pos = 0;
    m_len = got;
    if (got == 0)
        m_eof = true;
    return got > 0;
}

} // namespace streamread
