// Sending a composed mail by SMTP with libcurl on a worker thread.
//
// The server and the recipient come from the small settings file "mail.ini" in the user data
// folder; the program stores no password (a server that wants a login may find one in the user's
// own ~/.netrc). TLS is used whenever the server offers it, with certificate checks on.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <wx/string.h>

class CMimeMessage;

// Where bug reports go. Keys of "mail.ini": Server (a host name, or an "smtp://" or "smtps://"
// address), Port (0: the scheme's usual port), Recipient, and Sender (optional: a fixed envelope
// sender for servers that refuse foreign ones; the typed address then goes into Reply-To).
struct CMailSettings
{
    wxString m_server;
    long m_port = 0;
    wxString m_recipient;
    wxString m_sender;
    // Addresses of the help commands, empty by default (keys HomePage, UpdatePage, WebVideos and
    // BugMailbox): the maker's home page, the software-update page, the web-video page and the
    // mailbox of crash and bug reports.
    wxString m_home_page;
    wxString m_update_page;
    wxString m_web_videos;
    wxString m_bug_mailbox;

    // True when a server and a recipient are set.
    bool IsComplete() const;
    // The libcurl address: "smtp://host:port"; "smtps://" when given so or when the port is 465.
    std::string GetUrl() const;
    // Reads `path`; a missing or empty file leaves every value empty.
    static CMailSettings Load(const wxString& path);
    // Writes the values to `path`; false on a write error.
    bool Save(const wxString& path) const;
};

// The reactions a sender reports back, the first two before the third. The sender calls them on
// its worker thread; a window brings them over to the GUI thread itself (CallAfter).
class CMailSendListener
{
public:
    virtual ~CMailSendListener() = default;
    // The connection or the transfer failed; `code` is the transfer library's code.
    virtual void OnSocketError(int code) = 0;
    // The server accepted `address` as a recipient (status 0).
    virtual void OnRecipientAdded(const wxString& address, int status) = 0;
    // The server took the message (status 0).
    virtual void OnDataSent(int status) = 0;
};

class CSmtpSender
{
public:
    CSmtpSender() = default;
    // Aborts a transfer that still runs and waits for its thread.
    ~CSmtpSender();
    CSmtpSender(const CSmtpSender&) = delete;
    CSmtpSender& operator=(const CSmtpSender&) = delete;

    // Starts sending `message` from `envelope_from` to `recipient` through the server of
    // `settings`. False (nothing started) when a send still runs or the settings are incomplete.
    bool Start(const CMailSettings& settings, const wxString& envelope_from, const wxString& recipient,
               std::unique_ptr<CMimeMessage> message, CMailSendListener* listener);
    bool IsRunning() const { return m_running; }
    // Asks a running transfer to stop and waits for it.
    void Abort();
    // Seconds allowed for connecting and for the whole transfer.
    long m_connect_timeout = 20;
    long m_transfer_timeout = 600;

private:
    void Run(std::string url, std::string from, std::string to, std::unique_ptr<CMimeMessage> message,
             CMailSendListener* listener);

    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<bool> m_abort{false};
};
