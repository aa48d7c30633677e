// An input stream over the views entry that ends after the line "END_FILE": whatever stands
// behind it in the entry is never handed to a reader. The entry is taken in blocks; the bytes of
// a block that were not handed out, and bytes a reader pushed back, are returned to the entry when
// the stream goes away. A line longer than the limit ends the stream with a read error.
#pragma once

#include <memory>
#include <string>

#include <wx/stream.h>

class CEndFileLimitStream : public wxFilterInputStream
{
public:
    explicit CEndFileLimitStream(wxInputStream& entry, size_t max_line = 1 << 20)
        : wxFilterInputStream(entry), m_max_line(max_line), m_block(new char[BLOCK])
    {
    }
    ~CEndFileLimitStream() override
    {
        // Returned in front of the entry: the block's rest first, then what readers pushed back,
        // which came before it.
        if (m_pos < m_len)
            m_parent_i_stream->Ungetch(m_block.get() + m_pos, m_len - m_pos);
        const size_t unread = m_wbacksize - m_wbackcur;
        if (m_wback && unread > 0)
            m_parent_i_stream->Ungetch(m_wback + m_wbackcur, unread);
    }

    bool ReachedEndFile() const { return m_ended; }
    bool LineTooLong() const { return m_too_long; }

protected:
    size_t OnSysRead(void* buffer, size_t size) override
    {
        char* out = static_cast<char*>(buffer);
        size_t done = 0;
        while (done < size && !m_ended && !m_too_long) {
            if (m_pos == m_len && !Refill())
                break;
            const char c = m_block[m_pos++];
            out[done++] = c;
            if (c == '\n' || c == '\r') {
                if (!m_longLine && IsEndFileLine())
                    m_ended = true;
                m_line.clear();
                m_longLine = false;
                m_line_length = 0;
            } else if (++m_line_length > m_max_line) {
                m_too_long = true;
            } else if (m_line.size() < 64) {
                m_line += c;
            } else {
                m_longLine = true;
            }
        }
        if (m_too_long)
            m_lasterror = wxSTREAM_READ_ERROR;
        else if (done == 0 && m_ended)
            m_lasterror = wxSTREAM_EOF;
        return done;
    }

private:
    static constexpr size_t BLOCK = 1 << 16;

    bool Refill()
    {
        m_pos = 0;
        m_len = m_parent_i_stream->Read(m_block.get(), BLOCK).LastRead();
        if (m_len > 0)
            return true;
        m_lasterror = m_parent_i_stream->GetLastError() == wxSTREAM_READ_ERROR ? wxSTREAM_READ_ERROR : wxSTREAM_EOF;
        return false;
    }

    bool IsEndFileLine() const
    {
        const size_t first = m_line.find_first_not_of(" \t");
        if (first == std::string::npos)
            return false;
        const size_t last = m_line.find_last_not_of(" \t");
        return m_line.compare(first, last - first + 1, "END_FILE") == 0;
    }

    const size_t m_max_line;
    std::unique_ptr<char[]> m_block;
    size_t m_pos = 0;
    size_t m_len = 0;
    std::string m_line;
    size_t m_line_length = 0;
    bool m_longLine = false;
    bool m_ended = false;
    bool m_too_long = false;
};
