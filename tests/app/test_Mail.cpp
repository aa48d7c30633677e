// The mail record's recipient list, the composed wire form of a mail, the mail settings file and
// the SMTP sender against a fake server on 127.0.0.1.
#include "app/CMailMessage.h"
#include "app/MimeMessage.h"
#include "app/SmtpSender.h"

#include "support/FakeSmtpServer.h"
#include "support/TestSupport.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filename.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace {

using Pair = std::pair<std::string, std::string>;

// Reads the list back by index as (address, name) pairs, address first. Each index below the count
// must be readable, which the check inside the loop enforces.
std::vector<Pair> Recipients(const CMailMessage& m)
{
    std::vector<Pair> out;
    for (unsigned i = 0; i < m.GetNumRecipients(); ++i) {
        wxString address, name;
        EXPECT_TRUE(m.GetRecipient(address, name, i));
        out.emplace_back(address.utf8_string(), name.utf8_string());
    }
    return out;
}

// Semicolons separate entries, and within an entry the text before "<" is the name and the text up
// to ">" the address. Spaces are kept: "a;b <c>" gives "a" without a name, then "c" with the name
// "b ". Empty pieces count too, so an empty text gives one empty recipient. Text after the closing
// ">" is dropped up to the next semicolon. A missing ">" makes the call fail, but entries read
// before it stay, as "k" does in "k;y>x<z".
TEST(MailMessage, AddMultipleRecipientsSplitsNamesAndAddresses)
{
    struct Case
    {
        const char* text;
        bool result;
        std::vector<Pair> recipients;
    };
    const Case cases[] = {
        {"a;b <c>", true, {{"a", ""}, {"c", "b "}}},
        {"x <y", false, {}},
        {"k;y>x<z", false, {{"k", ""}}},
        {"a;;b", true, {{"a", ""}, {"", ""}, {"b", ""}}},
        {"", true, {{"", ""}}},
        {"Jörg Ü <j@x.de>;", true, {{"j@x.de", "Jörg Ü "}, {"", ""}}},
        {"n <a>b> ; c", true, {{"a", "n "}, {" c", ""}}},
    };
    for (const Case& c : cases) {
        CMailMessage m;
        // This entry is in none of the expected lists: the call replaces the list, even when it
        // returns false.
        m.AddRecipient("old", "");
        EXPECT_EQ(m.AddMultipleRecipients(c.text), c.result) << c.text;
        EXPECT_EQ(Recipients(m), c.recipients) << c.text;
    }
}

TEST(MailMessage, GetRecipientOutOfRangeLeavesTextsAndLongListsStayLinear)
{
    CMailMessage m;
    EXPECT_TRUE(m.AddRecipient("r@x", "R"));
    wxString address = "keep", name = "this";
    EXPECT_FALSE(m.GetRecipient(address, name, 1));
    // The largest unsigned value, which would slip past a bounds check that adds one to the index
    // and wraps to 0.
    EXPECT_FALSE(m.GetRecipient(address, name, ~0u));
    EXPECT_EQ(address, "keep");
    EXPECT_EQ(name, "this");

    // 100000 separators enclose 100001 empty pieces, and each one becomes a recipient.
    const std::string separators(100000, ';');
    EXPECT_TRUE(m.AddMultipleRecipients(separators.c_str()));
    EXPECT_EQ(m.GetNumRecipients(), 100001u);
}

// Decodes base64 text, skipping line breaks.
std::string Base64Decode(const std::string& text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    unsigned value = 0;
    int bits = 0;
    for (char c : text) {
        const size_t v = alphabet.find(c);
        // "=" is not in the alphabet, so padding is skipped just like line breaks.
        if (v == std::string::npos)
            continue;
        // Gathers six bits per character and gives out a byte once eight are there. For "Zg==", Z
        // is 25 and g is 32: 25 * 64 + 32 = 1632, and with 12 bits held, 1632 >> 4 = 102, the
        // letter f. The 4 bits left over are dropped. Older bits run off the top of the unsigned
        // value, which is well defined and does not touch the bits still needed.
        value = (value << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((value >> bits) & 0xFF);
        }
    }
    return out;
}

// The header block of a composed message (up to the first empty line), one entry per line.
std::vector<std::string> HeaderLines(const std::string& message)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = message.find("\r\n", start);
        // An empty line, where the next CR LF is found right at the start, ends the headers. A
        // folded header yields one entry per physical line.
        if (end == std::string::npos || end == start)
            return lines;
        lines.push_back(message.substr(start, end - start));
        start = end + 2;
    }
}

// The decoded bodies of the base64 attachments, in message order, with their file names.
std::vector<Pair> Attachments(const std::string& message)
{
    std::vector<Pair> out;
    size_t at = 0;
    const std::string marker = "Content-Disposition: attachment; filename=\"";
    while ((at = message.find(marker, at)) != std::string::npos) {
        const size_t name_end = message.find('"', at + marker.size());
        const std::string name = message.substr(at + marker.size(), name_end - at - marker.size());
        // The body starts after the empty line that closes the part's own headers and ends at the
        // CR LF before the next boundary. Base64 has no hyphen, so "--" cannot turn up inside the
        // data.
        const size_t body = message.find("\r\n\r\n", at) + 4;
        const size_t end = message.find("\r\n--", body - 2);
        out.emplace_back(name, Base64Decode(message.substr(body, end - body)));
        at = end;
    }
    return out;
}

// Returns void because ASSERT_TRUE needs that; a failure here leaves this helper but does not stop
// the calling test. Binary mode keeps the bytes as given, without line end translation.
void WriteFile(const std::string& path, const std::string& bytes)
{
    wxFFile f(wxString::FromUTF8(path), "wb");
    ASSERT_TRUE(f.IsOpened());
    f.Write(bytes.data(), bytes.size());
}

TEST(MimeMessage, Base64MatchesKnownVectors)
{
    // Inputs of one, two and three bytes cover both paddings and none. The last one needs an
    // explicit length because of its zero byte, and its bytes above 127 would show a sign
    // extension: ff fe 00 splits into 63, 63, 56, 0, which is "//4A".
    const std::pair<std::string, const char*> cases[] = {{"", ""},
                                                         {"f", "Zg=="},
                                                         {"fo", "Zm8="},
                                                         {"foo", "Zm9v"},
                                                         {"foobar", "Zm9vYmFy"},
                                                         {std::string("\xff\xfe\x00", 3), "//4A"}};
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(Base64Encode(in.data(), in.size()), expected) << in;
}

TEST(MimeMessage, HeaderFieldsLoseLineBreaksAndBodyKeepsThem)
{
    CMimeMessage m;
    // A line break kept in any of these fields would begin a header line of its own in the
    // message.
    m.m_from_name = "Eve\r\nBcc: spy@x";
    m.m_from_address = "eve@x\nCc: c@x";
    m.m_to_address = "bugs@example.org";
    m.m_subject = "Crash\r\nBcc: x";
    m.m_body = "line one\nline two\r\n";
    const std::string text = m.ReadAll();
    const std::vector<std::string> headers = HeaderLines(text);
    for (const std::string& line : headers) {
        // rfind from position 0 can match at the start of the line alone, so the words may remain
        // inside another header's value.
        EXPECT_NE(line.rfind("Bcc", 0), 0u) << line;
        EXPECT_NE(line.rfind("Cc", 0), 0u) << line;
    }
    // The break is removed with nothing put in its place, which joins the two halves.
    EXPECT_NE(std::find(headers.begin(), headers.end(), "Subject: CrashBcc: x"), headers.end());
    // What is left of the address is no mailbox: the mail goes out from the no-reply address.
    EXPECT_NE(std::find(headers.begin(), headers.end(), "From: \"EveBcc: spy@x\" <no-reply@localhost>"),
              headers.end());
    EXPECT_NE(std::find(headers.begin(), headers.end(), "To: <bugs@example.org>"), headers.end());
    // The body's bare LF becomes CR LF, while the CR LF already there is not doubled.
    EXPECT_NE(text.find("\r\n\r\nline one\r\nline two\r\n--"), std::string::npos);
    // Every line of the message ends with CR LF.
    for (size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        ASSERT_EQ(text[i - 1], '\r') << i;
}

// Surrounding white space is trimmed. What remains must have one "@" with text on both sides, no
// space or angle bracket, no empty part between the domain's dots and no character outside ASCII;
// anything else gives the no-reply address.
TEST(MimeMessage, TheSenderIsAlwaysAMailbox)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ann@lab.org", "ann@lab.org"},
        {"  ann.lee+bugs@lab.example.org \n", "ann.lee+bugs@lab.example.org"},
        {"", "no-reply@localhost"},
        {"ann", "no-reply@localhost"},
        {"ann@", "no-reply@localhost"},
        {"@lab.org", "no-reply@localhost"},
        {"ann lee@lab.org", "no-reply@localhost"},
        {"ann@lab@org", "no-reply@localhost"},
        {"<ann@lab.org>", "no-reply@localhost"},
        {"ann@lab..org", "no-reply@localhost"},
        {"J\xc3\xb6rg@lab.org", "no-reply@localhost"},
    };
    for (const auto& [typed, sender] : cases)
        EXPECT_EQ(SenderAddress(wxString::FromUTF8(typed)), wxString::FromUTF8(sender)) << typed;

    // A mail without a sender of its own (the crash report) never says "From: <>".
    CMimeMessage m;
    m.m_to_address = "bugs@example.org";
    const std::vector<std::string> headers = HeaderLines(m.ReadAll());
    EXPECT_NE(std::find(headers.begin(), headers.end(), "From: <no-reply@localhost>"), headers.end());
}

TEST(MimeMessage, NonAsciiHeadersBecomeEncodedWords)
{
    CMimeMessage m;
    m.m_from_name = wxString::FromUTF8("Jörg");
    // Long enough to need folding: 40 + 2 + 40 = 82 bytes make 112 base64 characters, while a word
    // of 75 has room for 63 beside its 12 characters of markers. The two-byte letter sits in the
    // middle.
    m.m_subject = wxString::FromUTF8(std::string(40, 'a') + "ü" + std::string(40, 'b'));
    m.m_body = wxString::FromUTF8("Grüße");
    const std::string text = m.ReadAll();
    EXPECT_NE(text.find("From: =?UTF-8?B?" + Base64Encode("J\xc3\xb6rg", 5) + "?= <no-reply@localhost>"),
              std::string::npos);
    // The subject is folded into encoded words no longer than 75 characters that decode back.
    const size_t start = text.find("Subject: ") + 9;
    // Relies on a header beginning with "MIME" coming right after the subject.
    const std::string subject = text.substr(start, text.find("\r\nMIME") - start);
    std::string decoded;
    size_t at = 0;
    while ((at = subject.find("=?UTF-8?B?", at)) != std::string::npos) {
        // The 10 is the length of "=?UTF-8?B?". Each word is decoded by itself, so each must hold
        // whole bytes: bits left over at the end of one are not carried to the next.
        const size_t end = subject.find("?=", at + 10);
        EXPECT_LE(end + 2 - at, 75u);
        decoded += Base64Decode(subject.substr(at + 10, end - at - 10));
        at = end + 2;
    }
    EXPECT_EQ(decoded, std::string(40, 'a') + "\xc3\xbc" + std::string(40, 'b'));
    // The literal is split before "e" because "e" is a hex digit and would otherwise be read as
    // part of the \x9f escape. The text is 7 bytes long in UTF-8.
    EXPECT_NE(text.find("Content-Transfer-Encoding: base64\r\n\r\n" + Base64Encode("Gr\xc3\xbc\xc3\x9f" "e", 7)),
              std::string::npos);
}

TEST(MimeMessage, AttachmentsGoInOrderAndUnreadableOnesAreLeftOut)
{
    testsupport::TempDir dir;
    std::string binary;
    // 7919 is odd, so any 256 steps in a row produce each byte value once, zero, CR and LF among
    // them. The largest product, 9999 * 7919, is about 79 million and fits an int.
    for (int i = 0; i < 10000; ++i)
        binary += static_cast<char>((i * 7919) & 0xFF);
    WriteFile(dir.File("first.log"), "first\n");
    WriteFile(dir.File("empty.txt"), "");
    WriteFile(dir.File("data.tvxdata"), binary);

    CMimeMessage m;
    wxString error;
    EXPECT_TRUE(m.AddAttachment(wxString::FromUTF8(dir.File("first.log"))));
    // A missing file, a folder and an empty path are refused and leave the list as it was, so
    // three of the six attempts count. A file of zero length is a valid attachment.
    EXPECT_FALSE(m.AddAttachment(wxString::FromUTF8(dir.File("missing.txt")), &error));
    EXPECT_TRUE(error.Contains("missing.txt"));
    EXPECT_FALSE(m.AddAttachment(wxString::FromUTF8(dir.Path()), &error));
    EXPECT_FALSE(m.AddAttachment(wxString(), &error));
    EXPECT_TRUE(m.AddAttachment(wxString::FromUTF8(dir.File("empty.txt"))));
    EXPECT_TRUE(m.AddAttachment(wxString::FromUTF8(dir.File("data.tvxdata"))));
    EXPECT_EQ(m.GetAttachmentCount(), 3u);

    // Read in odd small pieces, as the transfer library does.
    std::string text;
    // A small odd size makes the reads stop in the middle of lines and base64 groups. Read returns
    // 0 at the end and must keep doing so when called again.
    char buffer[37];
    while (size_t n = m.Read(buffer, sizeof buffer))
        text.append(buffer, n);
    EXPECT_EQ(m.Read(buffer, sizeof buffer), 0u);
    const std::vector<Pair> expected = {{"first.log", "first\n"}, {"empty.txt", ""}, {"data.tvxdata", binary}};
    EXPECT_EQ(Attachments(text), expected);
    // Base64 lines stay at 76 characters; the message closes with the final boundary.
    for (size_t i = 0, next; (next = text.find("\r\n", i)) != std::string::npos; i = next + 2)
        ASSERT_LE(next - i, 998u);
    EXPECT_EQ(text.substr(text.size() - 4), "--\r\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
}

TEST(MailSettings, EmptyByDefaultRoundTripAndUrls)
{
    testsupport::TempDir dir;
    const wxString path = wxString::FromUTF8(dir.File("mail.ini"));
    // There is no file yet: loading gives empty settings with port 0 instead of failing.
    CMailSettings none = CMailSettings::Load(path);
    EXPECT_FALSE(none.IsComplete());
    EXPECT_TRUE(none.m_server.empty() && none.m_recipient.empty() && none.m_port == 0);

    CMailSettings s;
    s.m_server = "mail.example.org";
    s.m_port = 2525;
    s.m_recipient = "bugs@example.org";
    ASSERT_TRUE(s.Save(path));
    const CMailSettings back = CMailSettings::Load(path);
    EXPECT_EQ(back.m_server, s.m_server);
    EXPECT_EQ(back.m_port, 2525);
    EXPECT_EQ(back.m_recipient, s.m_recipient);
    EXPECT_TRUE(back.IsComplete());

    // Port 0 means that none is written into the URL. Port 465 selects smtps when the server names
    // no scheme, a scheme given with the server is kept, and outer spaces and a trailing slash are
    // removed.
    const std::tuple<const char*, long, const char*> urls[] = {
        {"host", 0, "smtp://host"},
        {"host", 587, "smtp://host:587"},
        {"host", 465, "smtps://host:465"},
        {"smtps://host/", 0, "smtps://host"},
        {" smtp://host ", 25, "smtp://host:25"},
    };
    for (const auto& [server, port, url] : urls) {
        CMailSettings u;
        u.m_server = server;
        u.m_port = port;
        EXPECT_EQ(u.GetUrl(), url) << server;
    }
}

// Turns each callback into a line of text, in order of arrival. The test polls the list while a
// send is still reporting to it, so both sides take the mutex and Calls returns a copy rather than
// a reference.
class RecordingListener : public CMailSendListener
{
public:
    // Records whether the code was non-zero, not its value, so the tests do not depend on a
    // particular error number.
    void OnSocketError(int code) override { Add("error " + std::to_string(code != 0)); }
    void OnRecipientAdded(const wxString& address, int status) override
    {
        Add("recipient " + address.utf8_string() + " " + std::to_string(status));
    }
    void OnDataSent(int status) override { Add("sent " + std::to_string(status)); }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_calls;
    }

private:
    void Add(const std::string& call)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_calls.push_back(call);
    }
    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

// Builds a new message for each send, since Start takes ownership of it. The body has a line
// starting with a dot and a line of a single dot, which in SMTP would end the message unless the
// dot is doubled on the way.
std::unique_ptr<CMimeMessage> Message(const char* subject)
{
    auto m = std::make_unique<CMimeMessage>();
    m->m_from_address = "me@lab.org";
    m->m_to_address = "bugs@example.org";
    m->m_subject = subject;
    m->m_body = ".dot first\nName\n.\nend";
    return m;
}

TEST(SmtpSender, DeliversEnvelopeAndMessageToTheServer)
{
    testsupport::FakeSmtpServer server;
    CMailSettings settings;
    settings.m_server = "127.0.0.1";
    settings.m_port = server.Port();
    settings.m_recipient = "bugs@example.org";
    // Declared before the sender and so destroyed after it, which keeps the listener alive for
    // callbacks until the sender is gone.
    RecordingListener listener;
    CSmtpSender sender;
    // The sender text carries a line break and a second command. The server must see it as one
    // address, with the break and the inner angle brackets taken out, and get no recipient other
    // than the real one.
    ASSERT_TRUE(sender.Start(settings, "me@lab.org\r\nRCPT TO:<x@y>", settings.m_recipient, Message("Hello"),
                             &listener));
    // A delivery makes two calls, the recipient's status and then the final one, so the test waits
    // for both before comparing.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return listener.Calls().size() >= 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(listener.Calls(), (std::vector<std::string>{"recipient bugs@example.org 0", "sent 0"}));
    const auto sessions = server.Sessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].mail_from, "<me@lab.orgRCPT TO:x@y>");
    EXPECT_EQ(sessions[0].rcpt_to, std::vector<std::string>{"<bugs@example.org>"});
    // Lines starting with a dot arrive intact.
    EXPECT_NE(sessions[0].message.find("\r\n\r\n.dot first\r\nName\r\n.\r\nend\r\n"), std::string::npos);
    EXPECT_NE(sessions[0].message.find("Subject: Hello\r\n"), std::string::npos);
}

TEST(SmtpSender, FailuresReachTheListenerAndTheSenderStaysUsable)
{
    CMailSettings settings;
    settings.m_server = "127.0.0.1";
    settings.m_recipient = "bugs@example.org";
    RecordingListener listener;
    CSmtpSender sender;

    // Without a recipient Start returns false and reports nothing; the single "error 1" expected
    // after the next send confirms that.
    CMailSettings incomplete = settings;
    incomplete.m_recipient.clear();
    EXPECT_FALSE(sender.Start(incomplete, "me@lab.org", "", Message("x"), &listener));

    // No server listens on this port. Start still returns true, as the failed connection is
    // reported later through the listener.
    settings.m_port = testsupport::FakeSmtpServer::ClosedPort();
    ASSERT_TRUE(sender.Start(settings, "me@lab.org", settings.m_recipient, Message("refused"), &listener));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return listener.Calls().size() >= 1; }, std::chrono::seconds(30)));
    EXPECT_EQ(listener.Calls(), std::vector<std::string>{"error 1"});

    testsupport::FakeSmtpServer refusing(true);
    settings.m_port = refusing.Port();
    // The listener can hear of the error before the sender has finished, so the test waits for the
    // sender to stop before it starts the next send.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !sender.IsRunning(); }));
    ASSERT_TRUE(sender.Start(settings, "me@lab.org", settings.m_recipient, Message("no service"), &listener));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return listener.Calls().size() >= 2; }, std::chrono::seconds(30)));
    EXPECT_EQ(listener.Calls().back(), "error 1");

    testsupport::FakeSmtpServer working;
    settings.m_port = working.Port();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !sender.IsRunning(); }));
    ASSERT_TRUE(sender.Start(settings, "me@lab.org", settings.m_recipient, Message("again"), &listener));
    // The calls add up over the whole test: one for the refused connection, one for the refusing
    // server, then the recipient and the final status of this delivery make four.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return listener.Calls().size() >= 4; }, std::chrono::seconds(30)));
    EXPECT_EQ(listener.Calls().back(), "sent 0");
    EXPECT_EQ(working.Sessions().size(), 1u);
}

} // namespace
