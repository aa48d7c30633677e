// The one way the program writes a file of its own working folders (a recording's buffer files,
// a block folder's settings, marks and samples, the working folder's settings copy) and the bytes
// of every safe save.
//
// Writes are gathered in memory and handed to the system in large pieces; every piece, the close
// and the sync are checked. The first failure is kept (with the system's error number and one
// trace line), every later write is dropped without a word, and Close closes the file exactly
// once whatever the system answers: a failing close neither ends the program nor is reported
// twice. `Written()` counts the bytes the system took, so a caller can tell how much of what it
// wrote reached the disk.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <wx/stream.h>
#include <wx/string.h>

class CWorkingFile
{
public:
    CWorkingFile() = default;
    // Closes the file when it is still open (the result is in Failed()/Error() before that).
    ~CWorkingFile();
    CWorkingFile(const CWorkingFile&) = delete;
    CWorkingFile& operator=(const CWorkingFile&) = delete;

    // Creates `path`, or empties it (or, with `append`, writes on at its end), for writing. False
    // when it cannot be opened; Error() tells why. A file still open is closed first.
    bool Open(const wxString& path, bool append = false);
    // Takes over a descriptor opened for writing (the safe save's temporary file); Close closes it.
    void Adopt(int descriptor, const wxString& path);
    bool IsOpen() const { return m_fd >= 0; }

    // False once any write of this file failed; the bytes are then dropped.
    bool Write(const void* bytes, std::size_t size);
    bool Write(const std::string& text) { return Write(text.data(), text.size()); }
    // Hands the gathered bytes to the system. False once any write failed.
    bool Flush();
    // Flushes and waits until the content is on the disk.
    bool Sync();
    // Flushes, then cuts the file to `size` bytes and writes on from there (a caller that keeps
    // only whole rows cuts off the part of a row that did not fit). False when that fails.
    bool Truncate(long long size);
    // Flushes and closes the file, once. True when every write, the flush and the close
    // succeeded; false (with the first error kept) otherwise. Closing a closed file returns the
    // result of the earlier writes.
    bool Close();

    bool Failed() const { return m_error != 0; }
    // The system's error number of the first failure; 0 when none.
    int Error() const { return m_error; }
    // The first failure was a full disk (or a full quota).
    bool DiskFull() const;
    // Bytes the system took (after a Truncate: the size it left plus what came after).
    long long Written() const { return m_written; }
    // Position of the next byte: what the system took and what is gathered.
    long long Tell() const { return m_written + static_cast<long long>(m_buffer.size()); }
    // Flushes and moves the position (for writers that patch what they wrote before).
    long long Seek(long long offset, int whence);
    int Descriptor() const { return m_fd; }

    // For the safe save's test hook: at most `bytes` bytes go to this file; a write beyond fails
    // as on a full disk. Negative for no limit.
    void SetByteLimit(long long bytes) { m_byte_limit = bytes; }

private:
    void Fail(int error);
    // Hands the gathered bytes to the system.
    bool WriteOut();
    // Hands `count` bytes to the system, in as many writes as it takes; a failure is kept.
    void WriteBytes(const char* bytes, std::size_t count);

    int m_fd = -1;
    wxString m_path;
    std::string m_buffer;
    long long m_written = 0;
    long long m_byte_limit = -1;
    int m_error = 0;
};

// An output stream into a working file, for the writers that take one. It takes every byte, also
// after a failed write (an archive writer must not meet a failing stream in the middle of an
// entry); the file tells the failure.
class CWorkingFileStream : public wxOutputStream
{
public:
    explicit CWorkingFileStream(CWorkingFile& file) : m_file(file) {}
    bool IsSeekable() const override { return true; }

protected:
    size_t OnSysWrite(const void* buffer, size_t size) override;
    wxFileOffset OnSysSeek(wxFileOffset pos, wxSeekMode mode) override;
    wxFileOffset OnSysTell() const override;

private:
    CWorkingFile& m_file;
};

// True when `error` (a system error number) means that the disk or the user's quota is full.
bool IsDiskFullError(int error);
// Whether the system's error number `error` says the place cannot be written at all: a read-only
// disk, or a folder the user may not write in.
bool IsNotWritableError(int error);

// Writes `text` into a new or emptied working file at `path` (or, with `append`, at its end) and
// closes it. 0, or the system's error number of the failure.
int WriteWorkingFile(const wxString& path, const std::string& text, bool append = false);

// For tests: while an object of this class lives, all working files together take at most
// `bytes` more bytes; a write beyond that fails as on a full disk (ENOSPC), as it would on a small
// file system that fills up.
class CWorkingFileSpaceLimit
{
public:
    explicit CWorkingFileSpaceLimit(long long bytes);
    ~CWorkingFileSpaceLimit();
    CWorkingFileSpaceLimit(const CWorkingFileSpaceLimit&) = delete;
    CWorkingFileSpaceLimit& operator=(const CWorkingFileSpaceLimit&) = delete;

private:
    long long m_previous;
};

// Makes working folders and writes small working files whole on a thread of its own, in the order
// asked, while the caller goes on (an open writes three files into a folder for each of its
// blocks). What waits for the thread is bounded: asking for more first waits until it has written
// enough. The first failure is kept with the name the caller gave its file, and everything asked
// after it is dropped. Whoever reads, moves or writes those files in another way calls Wait first.
class CWorkingFileWriter
{
public:
    CWorkingFileWriter();
    // Waits for what was asked to be written.
    ~CWorkingFileWriter();
    CWorkingFileWriter(const CWorkingFileWriter&) = delete;
    CWorkingFileWriter& operator=(const CWorkingFileWriter&) = delete;

    // The folder `path` is made (a folder already there is kept).
    void MakeFolder(const wxString& path, const wxString& name);
    // The file `path` is written with `bytes` (made, or emptied first) and closed.
    void WriteFile(const wxString& path, std::string bytes, const wxString& name);
    // Waits until everything asked so far was done. True when all of it succeeded; otherwise
    // Failed() names what failed.
    bool Wait();
    // The name given with the first folder or file that could not be made or written; empty when
    // none failed (so far).
    wxString Failed() const;

private:
    struct Job
    {
        wxString path;
        wxString name;
        std::string bytes;
        bool folder = false;
    };
    void Add(Job job);
    void Loop();

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<Job> m_jobs;
    std::size_t m_pending_bytes = 0;
    bool m_busy = false;
    // The thread waits for a job (and is woken for the next one).
    bool m_sleeping = false;
    bool m_stop = false;
    wxString m_failed;
    wxString m_last_folder;
    std::thread m_thread;
};
