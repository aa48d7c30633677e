/*
 * Turns mail settings and a composed message into one libcurl transfer on a thread of its own.
 * Start builds the URL and the bracketed addresses on the calling thread and hands them, with
 * ownership of the message, to Run, where libcurl pulls the text through ReadMessage. Two atomic
 * flags link the threads: m_running bars a second Start, and m_abort is polled by CheckAbort. The
 * listener is called on the worker thread, so it has to outlive that thread.
 */
#include "app/SmtpSender.h"

#include <cstring>
#include <mutex>

#include <curl/curl.h>

#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/sstream.h>

#include "app/MimeMessage.h"
#include "common/SafeSave.h"
#include "common/Utf8Text.h"

namespace {

// An address as the SMTP envelope carries it: "<address>" without breaks or brackets.
std::string EnvelopeAddress(const wxString& address)
{
    std::string out = "<";
    for (char c : Utf8(StripHeaderBreaks(address)))
        if (c != '<' && c != '>')
            out += c;
    return out + ">";
}

size_t ReadMessage(char* buffer, size_t size, size_t count, void* user)
{
    // libcurl offers room for size * count bytes and takes a return of 0 as the end of the upload,
    // which is what Read gives at the end of the message.
    return static_cast<CMimeMessage*>(user)->Read(buffer, size * count);
}

int CheckAbort(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A nonzero return makes libcurl break off, so curl_easy_perform comes back early with an
    // error.
    return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

} // namespace

bool CMailSettings::IsComplete() const
{
    return !m_server.Strip(wxString::both).empty() && !m_recipient.Strip(wxString::both).empty();
}

std::string CMailSettings::GetUrl() const
{
    std::string server = Utf8(StripHeaderBreaks(m_server.Strip(wxString::both)));
    std::string scheme = "smtp://";
    for (const char* prefix : {"smtp://", "smtps://"}) {
        if (server.rfind(prefix, 0) == 0) {
            scheme = prefix;
            server.erase(0, std::strlen(prefix));
        }
    }
    if (scheme == "smtp://" && m_port == 465)
        scheme = "smtps://";
    while (!server.empty() && server.back() == '/')
        server.pop_back();
    std::string url = scheme + server;
    // Port 0 adds nothing, so a port written in the server text itself, as in "host:587", still
    // counts.
    if (m_port > 0 && m_port < 65536)
        url += ":" + std::to_string(m_port);
    return url;
}

CMailSettings CMailSettings::Load(const wxString& path)
{
    CMailSettings s;
    if (!wxFileName::FileExists(path))
        return s;
    wxLogNull quiet;
    wxFileConfig config(wxEmptyString, wxEmptyString, path, wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    s.m_server = config.Read(wxT("Server"), wxString());
    s.m_port = config.ReadLong(wxT("Port"), 0);
    if (s.m_port < 0 || s.m_port > 65535)
        s.m_port = 0;
    s.m_recipient = config.Read(wxT("Recipient"), wxString());
    s.m_sender = config.Read(wxT("Sender"), wxString());
    s.m_home_page = config.Read(wxT("HomePage"), wxString());
    s.m_update_page = config.Read(wxT("UpdatePage"), wxString());
    s.m_web_videos = config.Read(wxT("WebVideos"), wxString());
    s.m_bug_mailbox = config.Read(wxT("BugMailbox"), wxString());
    return s;
}

bool CMailSettings::Save(const wxString& path) const
{
    // Starting from an empty stream instead of the old file means that keys other than the ones
    // written below are not carried over.
    wxStringInputStream empty(wxString{});
    wxFileConfig config(empty);
    config.Write(wxT("Server"), m_server);
    config.Write(wxT("Port"), m_port);
    config.Write(wxT("Recipient"), m_recipient);
    config.Write(wxT("Sender"), m_sender);
    config.Write(wxT("HomePage"), m_home_page);
    config.Write(wxT("UpdatePage"), m_update_page);
    config.Write(wxT("WebVideos"), m_web_videos);
    config.Write(wxT("BugMailbox"), m_bug_mailbox);
    return SafeSaveFile(path, [&config](wxOutputStream& out) { return config.Save(out); });
}

CSmtpSender::~CSmtpSender()
{
    Abort();
}

void CSmtpSender::Abort()
{
    // The flag goes up before the join, or the join would last as long as the transfer. A listener
    // method must not call this, since the worker would then wait for itself.
    m_abort = true;
    if (m_thread.joinable())
        m_thread.join();
    m_abort = false;
}

bool CSmtpSender::Start(const CMailSettings& settings, const wxString& envelope_from, const wxString& recipient,
                        std::unique_ptr<CMimeMessage> message, CMailSendListener* listener)
{
    if (m_running || !settings.IsComplete() || !message)
        return false;
    // A finished worker stays joinable, and assigning a new thread over a joinable one ends the
    // program.
    if (m_thread.joinable())
        m_thread.join();
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    m_running = true;
    m_abort = false;
    // The strings are copied and the message is moved into the thread, so nothing here depends on
    // the caller's objects except the listener.
    m_thread = std::thread(&CSmtpSender::Run, this, settings.GetUrl(), EnvelopeAddress(envelope_from),
                           EnvelopeAddress(recipient), std::move(message), listener);
    return true;
}

void CSmtpSender::Run(std::string url, std::string from, std::string to, std::unique_ptr<CMimeMessage> message,
                      CMailSendListener* listener)
{
    // This code is what the listener gets when no curl handle can be made.
    CURLcode result = CURLE_FAILED_INIT;
    if (CURL* curl = curl_easy_init()) {
        curl_slist* recipients = curl_slist_append(nullptr, to.c_str());
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.c_str());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, recipients);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &ReadMessage);
        curl_easy_setopt(curl, CURLOPT_READDATA, message.get());
        curl_easy_setopt(curl, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(curl, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, m_connect_timeout);
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, m_transfer_timeout);
        // Keeps libcurl from using signals for its timeouts, which does not go with several
        // threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // The progress callback, and with it Abort, works only while progress is switched on.
        curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CheckAbort);
        curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &m_abort);
        result = curl_easy_perform(curl);
        curl_slist_free_all(recipients);
        curl_easy_cleanup(curl);
    }
    // Destroying the message closes its attachment files before the listener hears of the result.
    message.reset();
    const bool aborted = m_abort;
    m_running = false;
    // After an abort nobody is told, since the listener may be in the middle of its own
    // destruction.
    if (!listener || aborted)
        return;
    if (result != CURLE_OK) {
        listener->OnSocketError(static_cast<int>(result));
        return;
    }
    listener->OnRecipientAdded(wxString::FromUTF8(to.substr(1, to.size() - 2)), 0);
    listener->OnDataSent(0);
}
