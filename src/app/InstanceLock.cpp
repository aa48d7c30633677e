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

// The record of the lock file: "pid <n>", "working_folder <name>" and "saving <path>" lines.
void ParseRecord(const std::string& text, long& pid, wxString& working_folder, std::vector<wxString>* saves = nullptr)
{
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.rfind("pid ", 0) == 0) {
            char* stop = nullptr;
            const long value = std::strtol(line.c_str() + 4, &stop, 10);
            pid = stop && *stop == '\0' && value > 0 ? value : 0;
        } else if (line.rfind("working_folder ", 0) == 0) {
            working_folder = wxString::FromUTF8(line.c_str() + 15);
        } else if (saves && line.rfind("saving /", 0) == 0) {
            // Only full paths, each once.
            const wxString path = wxString::FromUTF8(line.c_str() + 7);
            if (!path.empty() && std::find(saves->begin(), saves->end(), path) == saves->end())
                saves->push_back(path);
        }
    }
}

std::string ReadRecord(int fd)
{
    std::string text;
    char buffer[512];
    off_t offset = 0;
    // A record is a few lines; anything longer is no record of this program.
    while (text.size() < 4096) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
    return text;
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
        if (elsewhere) {
            wxString ignored;
            ParseRecord(ReadRecord(fd), m_holder_pid, ignored);
        }
        ::close(fd);
        m_state = elsewhere ? State::HeldElsewhere : State::Unavailable;
        return m_state;
    }
    m_fd = fd;
    m_folder = folder;
    m_state = State::Held;
    long previous_pid = 0;
    ParseRecord(ReadRecord(fd), previous_pid, m_previous_working_folder, &m_previous_saves);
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
    if (m_state != State::Held)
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
    std::string text = "pid " + std::to_string(static_cast<long>(::getpid())) + "\n";
    if (!m_working_folder.empty())
        text += "working_folder " + m_working_folder.utf8_string() + "\n";
    for (const std::vector<wxString>* saves : {&m_previous_saves, &m_saves})
        for (const wxString& path : *saves)
            text += "saving " + path.utf8_string() + "\n";
    if (::ftruncate(m_fd, 0) != 0)
        return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::pwrite(m_fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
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
