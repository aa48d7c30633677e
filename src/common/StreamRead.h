// Reading what a stream still holds, in pieces or into one string, with an optional bound; and
// writing a stream into a string.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/stream.h>

namespace streamread {

// The size of the first read of a stream; later reads double up to the piece size. (A stream
// clears all that a read asks for before filling it, so a short entry is read in short reads.)
inline constexpr std::size_t FIRST_READ = 1 << 12;

// No bound on what ReadAll takes.
inline constexpr std::size_t NO_LIMIT = static_cast<std::size_t>(-1);

// Hands what the stream still holds to `take` in pieces of up to 64 KiB, in order, until the
// stream gives nothing more or `take` returns false (then nothing further is read).
void ReadPieces(wxInputStream& in, const std::function<bool(const char* data, std::size_t size)>& take);

// Reads what the stream still holds into `bytes`. False when the stream holds more than `limit`
// bytes: `bytes` then keeps the first `limit` and the stream is read no further.
bool ReadAll(wxInputStream& in, std::string& bytes, std::size_t limit = NO_LIMIT);

// Reads a stream in large pieces and hands out its lines (ended by CR, LF or CR LF).
class LineReader
{
public:
    explicit LineReader(wxInputStream& in, std::size_t piece = 1 << 20);

    // The next line without its line end; false when nothing is left.
    bool NextLine(std::string& line);

private:
    // Reads the next piece over the buffer.
    bool Refill();

    wxInputStream& m_in;
    // Not cleared: a reader of a small stream touches only what it reads.
    std::unique_ptr<char[]> m_buffer;
    std::size_t m_size;
    // What the next read asks for.
    std::size_t m_ask;
    std::size_t m_pos = 0;
    std::size_t m_len = 0;
    bool m_eof = false;
};

// A stream whose bytes are appended to a string.
class StringOutputStream : public wxOutputStream
{
public:
    explicit StringOutputStream(std::string& text) : m_text(text) {}

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override
    {
        m_text.append(static_cast<const char*>(buffer), size);
        return size;
    }

private:
    std::string& m_text;
};

} // namespace streamread
