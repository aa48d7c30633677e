// A small SMTP server on 127.0.0.1 for the mail tests: it answers the commands a client sends for
// one message (EHLO/HELO, MAIL, RCPT, DATA, RSET, NOOP, QUIT), offers no TLS, and records the
// envelope and the message of every session. With `refuse` set it greets with 554 and hangs up.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

class FakeSmtpServer
{
public:
    struct Session
    {
        std::string helo;
        std::string mail_from;
        std::vector<std::string> rcpt_to;
        std::string message;
        bool complete = false;
    };

    explicit FakeSmtpServer(bool refuse = false) : m_refuse(refuse)
    {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        const int yes = 1;
        ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(m_listen, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_listen, 4) == 0) {
            socklen_t length = sizeof address;
            ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&address), &length);
            m_port = ntohs(address.sin_port);
        }
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeSmtpServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }
    FakeSmtpServer(const FakeSmtpServer&) = delete;
    FakeSmtpServer& operator=(const FakeSmtpServer&) = delete;

    int Port() const { return m_port; }
    std::vector<Session> Sessions() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sessions;
    }

    // A port on 127.0.0.1 that nothing listens on (connections to it are refused).
    static int ClosedPort()
    {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
        socklen_t length = sizeof address;
        ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
        ::close(s);
        return ntohs(address.sin_port);
    }

private:
    bool WaitReadable(int fd)
    {
        while (!m_stop) {
            pollfd p{fd, POLLIN, 0};
            const int r = ::poll(&p, 1, 50);
            if (r > 0)
                return true;
            if (r < 0)
                return false;
        }
        return false;
    }
    static void Send(int fd, const std::string& text) { (void)!::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

    // The next CR LF line (without it) from the connection; false when it closed.
    bool ReadLine(int fd, std::string& buffer, std::string& line)
    {
        for (;;) {
            const size_t end = buffer.find("\r\n");
            if (end != std::string::npos) {
                line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                return true;
            }
            if (!WaitReadable(fd))
                return false;
            char chunk[4096];
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0)
                return false;
            buffer.append(chunk, static_cast<size_t>(n));
        }
    }

    void Serve()
    {
        while (!m_stop) {
            if (!WaitReadable(m_listen))
                continue;
            const int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            if (m_refuse) {
                Send(fd, "554 5.7.1 no service\r\n");
                ::close(fd);
                continue;
            }
            Session session;
            Converse(fd, session);
            ::close(fd);
            // A complete session was recorded before its message was accepted.
            if (!session.complete) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_sessions.push_back(session);
            }
        }
    }

    // "<address>" of a MAIL or RCPT argument, without any parameters after it.
    static std::string Bracketed(const std::string& argument)
    {
        const size_t end = argument.find('>');
        return end == std::string::npos ? argument : argument.substr(0, end + 1);
    }

    void Converse(int fd, Session& session)
    {
        std::string buffer;
        std::string line;
        Send(fd, "220 fake ESMTP\r\n");
        while (ReadLine(fd, buffer, line)) {
            const std::string verb = line.substr(0, 4);
            if (verb == "EHLO") {
                session.helo = line.substr(5);
                Send(fd, "250-fake\r\n250 8BITMIME\r\n");
            } else if (verb == "HELO") {
                session.helo = line.substr(5);
                Send(fd, "250 fake\r\n");
            } else if (verb == "MAIL") {
                session.mail_from = Bracketed(line.substr(10));
                Send(fd, "250 OK\r\n");
            } else if (verb == "RCPT") {
                session.rcpt_to.push_back(Bracketed(line.substr(8)));
                Send(fd, "250 OK\r\n");
            } else if (verb == "DATA") {
                Send(fd, "354 go ahead\r\n");
                std::string message;
                while (ReadLine(fd, buffer, line) && line != ".") {
                    if (!line.empty() && line[0] == '.')
                        line.erase(0, 1);
                    message += line + "\r\n";
                }
                session.message = message;
                session.complete = true;
                {
                    // Recorded before the client hears that the message was taken, so a test
                    // that waits for the client's report finds the session.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_sessions.push_back(session);
                }
                Send(fd, "250 OK queued\r\n");
            } else if (verb == "QUIT") {
                Send(fd, "221 bye\r\n");
                return;
            } else if (verb == "RSET" || verb == "NOOP") {
                Send(fd, "250 OK\r\n");
            } else {
                Send(fd, "502 not implemented\r\n");
            }
        }
    }

    bool m_refuse;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Session> m_sessions;
};

} // namespace testsupport
