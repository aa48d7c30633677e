// An input stream over the views entry that ends after the line "END_FILE": whatever stands
// behind it in the entry is never handed to a reader. Bytes are taken from the entry one at a
// time, so nothing beyond what the readers took is consumed; bytes a reader pushed back are
// returned to the entry when the stream goes away.
#pragma once

#include <string>

#include <wx/stream.h>

class CEndFileLimitStream : public wxFilterInputStream
{
public:
    explicit CEndFileLimitStream(wxInputStream& entry) : wxFilterInputStream(entry) {}
    ~CEndFileLimitStream() override
    {
        const size_t unread = m_wbacksize - m_wbackcur;
        if (m_wback && unread > 0)
            m_parent_i_stream->Ungetch(m_wback + m_wbackcur, unread);
    }

    bool ReachedEndFile() const { return m_ended; }

protected:
    size_t OnSysRead(void* buffer, size_t size) override
    {
        char* out = static_cast<char*>(buffer);
        size_t done = 0;
        while (done < size && !m_ended) {
            const int c = m_parent_i_stream->GetC();
            if (c == wxEOF || m_parent_i_stream->LastRead() == 0) {
                m_lasterror = m_parent_i_stream->GetLastError() == wxSTREAM_READ_ERROR ? wxSTREAM_READ_ERROR
                                                                                      : wxSTREAM_EOF;
                break;
            }
            out[done++] = static_cast<char>(c);
            if (c == '\n' || c == '\r') {
                if (!m_longLine && IsEndFileLine())
                    m_ended = true;
                m_line.clear();
                m_longLine = false;
            } else if (m_line.size() < 64) {
                m_line += static_cast<char>(c);
            } else {
                m_longLine = true;
            }
        }
        if (done == 0 && m_ended)
            m_lasterror = wxSTREAM_EOF;
        return done;
    }

private:
    bool IsEndFileLine() const
    {
        const size_t first = m_line.find_first_not_of(" \t");
        if (first == std::string::npos)
            return false;
        const size_t last = m_line.find_last_not_of(" \t");
        return m_line.compare(first, last - first + 1, "END_FILE") == 0;
    }

    std::string m_line;
    bool m_longLine = false;
    bool m_ended = false;
};
