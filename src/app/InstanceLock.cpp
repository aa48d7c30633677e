#include "app/InstanceLock.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "common/FileNames.h"

namespace {

const char LOCK_FILE[] = "instance.lock";
// What a later start sends, and what the holder answers once it has handed the request on.
const char REQUEST[] = "come forward\n";
const char ANSWER[] = "ok\n";

std::string Bytes(const wxString& text)
{
    return std::string(text.fn_str());
}

// The socket of a user folder: a name in the abstract namespace (no file, gone with its holder),
// made of a hash of the folder's real path so that every start on the folder finds the same one.
bool SocketAddress(const wxString& folder, sockaddr_un& address, socklen_t& length)
{
    char real[PATH_MAX];
    if (!::realpath(Bytes(folder).c_str(), real))
        return false;
    // FNV-1a, 64 bits: the same in every build.
    std::uint64_t hash = 14695981039346656037ull;
    for (const char* c = real; *c; ++c) {
        hash ^= static_cast<unsigned char>(*c);
        hash *= 1099511628211ull;
    }
    char name[64];
    const int size = std::snprintf(name, sizeof name, "plotrella-instance-%016llx", static_cast<unsigned long long>(hash));
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The first byte stays 0: the abstract namespace.
    std::memcpy(address.sun_path + 1, name, static_cast<size_t>(size));
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(size));
    return true;
}

// A local stream socket and the address of `folder`'s socket; -1 when either cannot be had.
int SocketFor(const wxString& folder, sockaddr_un& address, socklen_t& length)
{
    if (!SocketAddress(folder, address, length))
        return -1;
    return ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

// The user and process at the other end of a connected local socket.
bool PeerOf(int fd, ucred& peer)
{
    socklen_t size = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && size == sizeof peer;
}

// Reads up to `size` bytes within `timeout` milliseconds, until a line feed; the bytes read.
std::string ReadLine(int fd, size_t size, int timeout)
{
    std::string text;
    while (text.size() < size && text.find('\n') == std::string::npos) {
        pollfd wait{fd, POLLIN, 0};
        if (::poll(&wait, 1, timeout) <= 0)
            break;
        char buffer[64];
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, size - text.size()));
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

bool WriteAll(int fd, const char* text, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, text, size, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        text += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// The record of the lock file: "pid <n>", "working_folder <name>" and "saving <path>" lines. A
// record is written between a "record <n>" line and an "end <n> <hash>" line (n counts the records
// written in the folder, the hash is of the lines from "record" to "end"): a record that a kill or
// a full disk cut short, or that a later one partly covered, has no end line of its own and is
// never read. The file holds the newest whole record, and may hold earlier ones and pieces of them
// around it; the record with the highest number counts.
struct Record
{
    long pid = 0;
    wxString working_folder;
    std::vector<wxString> saves;
};

// Where a whole record lies in the file, and its number.
struct RecordPlace
{
    size_t begin = 0;
    size_t end = 0;
    unsigned long long number = 0;
};

const char RECORD_LINE[] = "record ";
const char END_LINE[] = "end ";

std::uint64_t Hash(const char* text, size_t size)
{
    // FNV-1a, 64 bits: the same in every build.
    std::uint64_t hash = 14695981039346656037ull;
    for (size_t i = 0; i < size; ++i) {
        hash ^= static_cast<unsigned char>(text[i]);
        hash *= 1099511628211ull;
    }
    return hash;
}

bool StartsWith(const std::string& line, const char* start)
{
    return line.rfind(start, 0) == 0;
}

// A number of the record's own lines: digits only.
bool ParseNumber(const char* text, unsigned long long& value, int base = 10)
{
    if (!*text || *text == '-' || *text == '+' || *text == ' ')
        return false;
    char* stop = nullptr;
    errno = 0;
    value = std::strtoull(text, &stop, base);
    return errno == 0 && stop && *stop == '\0';
}

// The lines of a record (or of a file of a program that wrote its record without record and end
// lines); each line must end with a line feed.
void ParseLines(const std::string& text, size_t at, size_t end, Record& record)
{
    while (at < end) {
        const size_t stop = text.find('\n', at);
        if (stop == std::string::npos || stop >= end)
            break;
        const std::string line = text.substr(at, stop - at);
        at = stop + 1;
        if (StartsWith(line, "pid ")) {
            char* tail = nullptr;
            const long value = std::strtol(line.c_str() + 4, &tail, 10);
            record.pid = tail && *tail == '\0' && value > 0 ? value : 0;
        } else if (StartsWith(line, "working_folder ")) {
            record.working_folder = wxString::FromUTF8(line.c_str() + 15);
        } else if (StartsWith(line, "saving /")) {
            // Only full paths, each once.
            const wxString path = wxString::FromUTF8(line.c_str() + 7);
            if (!path.empty() && std::find(record.saves.begin(), record.saves.end(), path) == record.saves.end())
                record.saves.push_back(path);
        }
    }
}

// The newest whole record of the file's text; false when there is none. `highest` gets the
// highest number of a record line, of a whole record or not.
bool FindRecord(const std::string& text, RecordPlace& place, unsigned long long& highest)
{
    bool found = false;
    highest = 0;
    for (size_t at = 0; at < text.size();) {
        size_t line_end = text.find('\n', at);
        if (line_end == std::string::npos)
            break;
        unsigned long long number = 0;
        const size_t digits = at + sizeof RECORD_LINE - 1;
        if (text.compare(at, sizeof RECORD_LINE - 1, RECORD_LINE) != 0 ||
            !ParseNumber(text.substr(digits, line_end - digits).c_str(), number)) {
            at = line_end + 1;
            continue;
        }
        // A record begins here: its lines up to its end line, which no other record line precedes.
        highest = std::max(highest, number);
        const size_t begin = at;
        at = line_end + 1;
        while (at < text.size()) {
            line_end = text.find('\n', at);
            if (line_end == std::string::npos || text.compare(at, sizeof RECORD_LINE - 1, RECORD_LINE) == 0)
                break;
            const std::string line = text.substr(at, line_end - at);
            const size_t next = line_end + 1;
            if (StartsWith(line, END_LINE)) {
                const size_t space = line.find(' ', sizeof END_LINE - 1);
                unsigned long long end_number = 0, hash = 0;
                if (space != std::string::npos && line.size() == space + 17 &&
                    ParseNumber(line.substr(sizeof END_LINE - 1, space - sizeof END_LINE + 1).c_str(), end_number) &&
                    ParseNumber(line.c_str() + space + 1, hash, 16) && end_number == number &&
                    hash == Hash(text.data() + begin, at - begin) && (!found || number > place.number)) {
                    place = {begin, next, number};
                    found = true;
                }
                at = next;
                break;
            }
            at = next;
        }
    }
    return found;
}

// What the lock file's text records: its newest whole record; in a file without any, what a
// program that wrote no record lines left before the first record line.
Record ReadRecordText(const std::string& text, RecordPlace* where = nullptr, bool* whole = nullptr,
                      unsigned long long* highest = nullptr)
{
    Record record;
    RecordPlace place;
    unsigned long long most = 0;
    const bool found = FindRecord(text, place, most);
    if (highest)
        *highest = most;
    if (found) {
        ParseLines(text, text.find('\n', place.begin) + 1, place.end, record);
        if (where)
            *where = place;
        if (whole)
            *whole = true;
        return record;
    }
    if (whole)
        *whole = false;
    const size_t first = StartsWith(text, RECORD_LINE) ? 0 : text.find(std::string("\n") + RECORD_LINE);
    ParseLines(text, 0, first == std::string::npos ? text.size() : first + 1, record);
    return record;
}

// The longest lock file read: a few records and pieces of earlier ones.
const size_t MOST_RECORD_BYTES = 1 << 16;

std::string ReadRecord(int fd)
{
    std::string text;
    char buffer[4096];
    off_t offset = 0;
    while (text.size() < MOST_RECORD_BYTES) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
    return text;
}

std::function<size_t(size_t)>& WriteLimit()
{
    static std::function<size_t(size_t)> limit;
    return limit;
}

// How much of a change of `size` bytes of the lock file (1 for a cut) may be done.
size_t Allowed(size_t size)
{
    const std::function<size_t(size_t)>& limit = WriteLimit();
    return limit ? std::min(size, limit(size)) : size;
}

} // namespace

const char* CInstanceLock::FileName()
{
    return LOCK_FILE;
}

CInstanceLock::~CInstanceLock()
{
    StopAnswering();
    if (m_fd >= 0)
        ::close(m_fd);
}

CInstanceLock::State CInstanceLock::Acquire(const wxString& folder)
{
    if (m_state == State::Held)
        return m_state;
    const std::string path = Bytes(PathInFolder(folder, LOCK_FILE));
    m_error = 0;
    // Not inherited by the programs this one starts: a child that outlived the program would keep
    // the lock. A link in its place is never followed (nor made, when it points nowhere): another
    // program would lock a file elsewhere. Nor is anything but a plain file opened for writing
    // (O_NONBLOCK keeps a named pipe from waiting for its other end).
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0666);
    if (fd < 0) {
        m_error = errno == EISDIR ? EINVAL : errno;
        m_state = State::Unavailable;
        return m_state;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        m_error = EINVAL;
        ::close(fd);
        m_state = State::Unavailable;
        return m_state;
    }
    int locked = -1;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool elsewhere = errno == EWOULDBLOCK;
        m_error = elsewhere ? 0 : errno;
        if (elsewhere)
            m_holder_pid = ReadRecordText(ReadRecord(fd)).pid;
        ::close(fd);
        m_state = elsewhere ? State::HeldElsewhere : State::Unavailable;
        return m_state;
    }
    m_fd = fd;
    m_folder = folder;
    m_state = State::Held;
    const std::string text = ReadRecord(fd);
    RecordPlace place;
    bool whole = false;
    unsigned long long highest = 0;
    Record previous = ReadRecordText(text, &place, &whole, &highest);
    m_previous_working_folder = previous.working_folder;
    m_previous_saves = std::move(previous.saves);
    // The record stays where it is until a newer one is whole. Without one, what the file holds
    // stays too (a record of a program that wrote no record lines), unless it is more than a
    // record of it could be.
    // Each record written gets a number of its own, above every one in the file (whole or not):
    // no piece of a record cut short can pass for a part of a later one.
    m_record_number = highest;
    m_record_begin = whole ? place.begin : 0;
    m_record_end = whole ? place.end : text.size() <= 4096 ? text.size() : 0;
    // Only a plain name inside the user folder is taken from the file.
    if (m_previous_working_folder.Contains(wxT("/")) || m_previous_working_folder == wxT(".") ||
        m_previous_working_folder == wxT(".."))
        m_previous_working_folder.clear();
    // The previous session's folder stays on record until this one records its own.
    RecordWorkingFolder(m_previous_working_folder);
    return m_state;
}

bool CInstanceLock::RecordWorkingFolder(const wxString& name)
{
    if (m_state != State::Held || name.Contains(wxT("\n")))
        return false;
    std::lock_guard<std::mutex> lock(m_record_lock);
    m_working_folder = name;
    return WriteRecord();
}

void CInstanceLock::RecordSaveBegins(const wxString& path)
{
    if (m_state != State::Held || path.empty() || path.Contains(wxT("\n")))
        return;
    std::lock_guard<std::mutex> lock(m_record_lock);
    m_saves.push_back(path);
    WriteRecord();
}

void CInstanceLock::RecordSaveEnded(const wxString& path)
{
    if (m_state != State::Held)
        return;
    std::lock_guard<std::mutex> lock(m_record_lock);
    const auto found = std::find(m_saves.begin(), m_saves.end(), path);
    if (found == m_saves.end())
        return;
    m_saves.erase(found);
    WriteRecord();
}

std::vector<wxString> CInstanceLock::GetPreviousSaves() const
{
    std::lock_guard<std::mutex> lock(m_record_lock);
    return m_previous_saves;
}

void CInstanceLock::ForgetPreviousSave(const wxString& path)
{
    if (m_state != State::Held)
        return;
    std::lock_guard<std::mutex> lock(m_record_lock);
    std::erase(m_previous_saves, path);
    WriteRecord();
}

bool CInstanceLock::WriteRecord()
{
    const unsigned long long number = ++m_record_number;
    std::string text = RECORD_LINE + std::to_string(number) + "\n";
    text += "pid " + std::to_string(static_cast<long>(::getpid())) + "\n";
    if (!m_working_folder.empty())
        text += "working_folder " + m_working_folder.utf8_string() + "\n";
    for (const std::vector<wxString>* saves : {&m_previous_saves, &m_saves})
        for (const wxString& path : *saves)
            text += "saving " + path.utf8_string() + "\n";
    char end[64];
    std::snprintf(end, sizeof end, "%s%llu %016llx\n", END_LINE, number,
                  static_cast<unsigned long long>(Hash(text.data(), text.size())));
    text += end;
    // The record on file is never written over: the new one goes before it where it fits there,
    // else after it. Only once the new one is whole is the file cut after it.
    const size_t at = text.size() <= m_record_begin ? 0 : m_record_end;
    size_t done = 0;
    while (done < text.size()) {
        const size_t allowed = Allowed(text.size() - done);
        if (allowed == 0)
            return false;
        const ssize_t n = ::pwrite(m_fd, text.data() + done, allowed, static_cast<off_t>(at + done));
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    m_record_begin = at;
    m_record_end = at + text.size();
    // What lies after it are earlier records and pieces of them: a file left longer is read the
    // same.
    if (Allowed(1) == 1)
        (void)::ftruncate(m_fd, static_cast<off_t>(m_record_end));
    return true;
}

void CInstanceLock::SetWriteLimitForTests(std::function<size_t(size_t)> limit)
{
    WriteLimit() = std::move(limit);
}

void CInstanceLock::SetRequestHandler(std::function<void()> handler)
{
    std::lock_guard<std::mutex> lock(m_handler_lock);
    m_handler = std::move(handler);
}

bool CInstanceLock::Answer()
{
    if (m_state != State::Held || m_thread.joinable())
        return m_thread.joinable();
    sockaddr_un address;
    socklen_t length = 0;
    const int fd = SocketFor(m_folder, address, length);
    if (fd < 0)
        return false;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), length) != 0 || ::listen(fd, 4) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC) != 0) {
        ::close(fd);
        return false;
    }
    m_listen_fd = fd;
    m_thread = std::thread([this] { Listen(); });
    return true;
}

void CInstanceLock::Listen()
{
    for (;;) {
        pollfd waits[2] = {{m_listen_fd, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(waits, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waits[1].revents != 0)
            return;
        if ((waits[0].revents & POLLIN) == 0)
            continue;
        const int client = ::accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        ServeOne(client);
        ::close(client);
    }
}

void CInstanceLock::ServeOne(int client)
{
    // Only the same user's programs may ask.
    ucred peer{};
    if (!PeerOf(client, peer) || peer.uid != ::geteuid())
        return;
    if (ReadLine(client, sizeof REQUEST, 1000) != REQUEST)
        return;
    {
        std::lock_guard<std::mutex> lock(m_handler_lock);
        if (m_handler)
            m_handler();
    }
    WriteAll(client, ANSWER, sizeof ANSWER - 1);
}

void CInstanceLock::StopAnswering()
{
    if (m_thread.joinable()) {
        const char stop = 1;
        while (::write(m_wake[1], &stop, 1) < 0 && errno == EINTR) {
        }
        m_thread.join();
    }
    for (int* fd : {&m_listen_fd, &m_wake[0], &m_wake[1]}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

bool CInstanceLock::AskHolderToComeForward(const wxString& folder, long holder_pid, std::chrono::milliseconds timeout)
{
    sockaddr_un address;
    socklen_t length = 0;
    const int fd = SocketFor(folder, address, length);
    if (fd < 0)
        return false;
    bool answered = false;
    ucred peer{};
    // The one that answers must be the same user's program, and the holder when it is known.
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), length) == 0 && PeerOf(fd, peer) &&
        peer.uid == ::geteuid() && (holder_pid <= 0 || peer.pid == holder_pid) &&
        WriteAll(fd, REQUEST, sizeof REQUEST - 1)) {
        answered = ReadLine(fd, sizeof ANSWER, static_cast<int>(timeout.count())) == ANSWER;
    }
    ::close(fd);
    return answered;
}
