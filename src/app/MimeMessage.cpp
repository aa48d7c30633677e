/*
 * Builds a mail as MIME multipart text and hands it out in pieces, so that attachments are read
 * from disk as the reader asks for more instead of being loaded whole. Read copies from a pending
 * buffer and calls FillPending when that runs dry; FillPending goes through the headers and text
 * body, the attachments in order, and the closing boundary. Address, subject and body must be set
 * before the first Read, which turns them into text. A message can be read only once, because each
 * attachment is closed when it is used up. The free functions make the encoded and cleaned values
 * that the headers need.
 */
#include "app/MimeMessage.h"

#include "common/Utf8Text.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include <wx/ffile.h>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// 57 input bytes make one base64 line of 76 characters.
constexpr size_t kLineBytes = 57;
// Lines encoded per read of an attachment: 64 * 57 = 3648 bytes of the file, which become 64 * 78
// = 4992 characters with their CR LF.
constexpr size_t kChunkLines = 64;
// Longest line a mail may carry, without its CR LF.
constexpr size_t kMaxLine = 998;

// Control characters, tabs and line breaks fail the test as well as bytes from 0x7F up; an empty
// text passes.
bool IsPlainAscii(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u >= 0x20 && u < 0x7F;
    });
}

// Base64 in lines of 76 characters, each followed by CR LF.
std::string Base64Lines(const std::string& data)
{
    std::string out;
    // 57 is a multiple of 3, so "=" padding can appear only in the last line. Data passed in
    // several calls joins up correctly as long as each call but the last has a multiple of 57
    // bytes.
    for (size_t i = 0; i < data.size(); i += kLineBytes) {
        out += Base64Encode(data.data() + i, std::min(kLineBytes, data.size() - i));
        out += "\r\n";
    }
    return out;
}

// Line ends of any kind become CR LF.
std::string CrLfLines(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            // A CR LF pair counts as one line end, so text that already has CR LF comes out
            // unchanged; a lone CR or LF gets its partner.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
            out += "\r\n";
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

bool HasLongLine(const std::string& crlf_text)
{
    size_t start = 0;
    while (start <= crlf_text.size()) {
        size_t end = crlf_text.find("\r\n", start);
        if (end == std::string::npos)
            end = crlf_text.size();
        if (end - start > kMaxLine)
            return true;
        // After the last piece `end` is the text's size, so `start` passes it and the loop ends; a
        // text that ends in CR LF gets one more round with a line of length 0.
        start = end + 2;
    }
    return false;
}

// An address as it may stand between angle brackets.
std::string CleanAddress(const wxString& address)
{
    std::string out;
    for (char c : Utf8(StripHeaderBreaks(address)))
        if (c != '<' && c != '>')
            out += c;
    return out;
}

// A parameter value (file name) in double quotes.
std::string QuotedParameter(const wxString& text)
{
    std::string value = EncodeHeaderValue(text);
    std::string out = "\"";
    for (char c : value) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + "\"";
}

// The time is in milliseconds, so two messages made within the same one differ only by the
// counter, which is atomic because they may be made on different threads.
std::string MakeBoundary()
{
    static std::atomic<unsigned> counter{0};
    const unsigned long long stamp = static_cast<unsigned long long>(wxDateTime::UNow().GetValue().GetValue());
    return "=_plotrella_" + std::to_string(stamp) + "_" + std::to_string(++counter);
}

} // namespace

// A line break left in a value would end its header line and let the rest be read as another
// header.
wxString StripHeaderBreaks(const wxString& text)
{
    wxString out;
    out.reserve(text.length());
    for (wxUniChar c : text)
        if (c != '\r' && c != '\n')
            out += c;
    return out;
}

std::string Base64Encode(const void* data, size_t size)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string out;
    out.reserve((size + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= size; i += 3) {
        // Three bytes make one 24-bit number, cut into four 6-bit indexes: "Man" is 0x4D616E,
        // giving 19, 22, 5, 46 and so "TWFu".
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += kBase64[v & 63];
    }
    // One or two bytes left over are filled up with zero bits and "=" to four characters: "M"
    // gives "TQ==", "Ma" gives "TWE=".
    if (size - i == 1) {
        const unsigned v = bytes[i] << 16;
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += "==";
    } else if (size - i == 2) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += kBase64[(v >> 18) & 63];
        out += kBase64[(v >> 12) & 63];
        out += kBase64[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

std::string EncodeHeaderValue(const wxString& text)
{
    const std::string utf8 = Utf8(StripHeaderBreaks(text));
    // Longer ASCII text is encoded too, since only encoded words are folded here; the limit leaves
    // room for the header's name within the 998 characters of a line.
    if (IsPlainAscii(utf8) && utf8.size() <= 900)
        return utf8;
    // Encoded words of at most 45 bytes each (75 characters with their frame), cut between
    // characters, folded onto continuation lines.
    std::string out;
    size_t i = 0;
    while (i < utf8.size()) {
        size_t end = std::min(i + 45, utf8.size());
        // Steps back while the cut would fall on a UTF-8 continuation byte. With a two-byte
        // character at bytes 44 and 45, the first word ends at 44 and the next begins with the
        // whole character. Stopping at i + 1 keeps every word non-empty, so the loop advances.
        while (end < utf8.size() && end > i + 1 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
            --end;
        if (!out.empty())
            out += "\r\n ";
        out += "=?UTF-8?B?" + Base64Encode(utf8.data() + i, end - i) + "?=";
        i = end;
    }
    return out;
}

wxString SenderAddress(const wxString& address)
{
    // Each side of the "@" is a dot-atom: printable ASCII without blanks and specials, in
    // non-empty pieces between single dots.
    const wxString specials = wxT("()<>[]:;@\\,\"");
    const auto dotAtom = [&specials](const wxString& part) {
        if (part.empty() || part.StartsWith(wxT(".")) || part.EndsWith(wxT(".")) || part.Contains(wxT("..")))
            return false;
        for (const wxUniChar c : part)
            if (c.GetValue() <= 0x20 || c.GetValue() >= 0x7F || specials.Find(c) != wxNOT_FOUND)
                return false;
        return true;
    };
    const wxString text = StripHeaderBreaks(address).Strip(wxString::both);
    // This is the first "@"; a second one lands in the right-hand part, where it is among the
    // specials, so "a@b@c" gets the fallback address.
    const int at = text.Find(wxT('@'));
    if (at == wxNOT_FOUND || !dotAtom(text.Left(static_cast<size_t>(at))) ||
        !dotAtom(text.Mid(static_cast<size_t>(at) + 1)))
        return wxString::FromUTF8(NO_REPLY_ADDRESS);
    return text;
}

std::string FormatMailDate(const wxDateTime& when)
{
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Both the fields and the weekday are taken in UTC to match the fixed "+0000"; the names come
    // from the tables above because mail dates use English ones whatever the locale.
    const wxDateTime::Tm tm = when.GetTm(wxDateTime::UTC);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[when.GetWeekDay(wxDateTime::UTC)],
                  tm.mday, months[tm.mon], tm.year, tm.hour, tm.min, tm.sec);
    return text;
}

CMimeMessage::CMimeMessage() : m_date(wxDateTime::Now()), m_boundary(MakeBoundary()) {}

CMimeMessage::~CMimeMessage() = default;

bool CMimeMessage::AddAttachment(const wxString& path, wxString* error)
{
    if (path.empty() || !wxFileName::FileExists(path)) {
        if (error)
            *error = wxString::Format(wxT("Attachment not found: %s"), path);
        return false;
    }
    wxLogNull quiet;
    // The file is opened now and stays open until its part has been read, so one that cannot be
    // opened is reported here and not halfway through the message.
    auto file = std::make_unique<wxFFile>(path, wxT("rb"));
    if (!file->IsOpened()) {
        if (error)
            *error = wxString::Format(wxT("Attachment cannot be read: %s"), path);
        return false;
    }
    m_attachments.push_back({wxFileName(path).GetFullName(), std::move(file)});
    return true;
}

std::string CMimeMessage::Headers() const
{
    std::string h;
    h += "Date: " + FormatMailDate(m_date.IsValid() ? m_date : wxDateTime::Now()) + "\r\n";
    const std::string name = EncodeHeaderValue(m_from_name);
    std::string quoted_name;
    if (!name.empty()) {
        // Encoded words must stand outside quotes, or mail readers would show them undecoded; a
        // plain name is quoted so that commas and similar characters in it are harmless.
        if (name.rfind("=?", 0) == 0) {
            quoted_name = name;
        } else {
            quoted_name = "\"";
            for (char c : name) {
                if (c == '"' || c == '\\')
                    quoted_name += '\\';
                quoted_name += c;
            }
            quoted_name += "\"";
        }
        quoted_name += " ";
    }
    h += "From: " + quoted_name + "<" + Utf8(SenderAddress(m_from_address)) + ">\r\n";
    h += "To: <" + CleanAddress(m_to_address) + ">\r\n";
    if (!StripHeaderBreaks(m_reply_to).empty())
        h += "Reply-To: <" + CleanAddress(m_reply_to) + ">\r\n";
    h += "Subject: " + EncodeHeaderValue(m_subject) + "\r\n";
    h += "MIME-Version: 1.0\r\n";
    // The boundary contains "=", so it has to be quoted here.
    h += "Content-Type: multipart/mixed; boundary=\"" + m_boundary + "\"\r\n";
    h += "\r\n";
    h += "This is a multi-part message in MIME format.\r\n";
    return h;
}

std::string CMimeMessage::BodyPart() const
{
    const std::string utf8 = Utf8(m_body);
    std::string text = CrLfLines(utf8);
    bool ascii = true;
    // A zero byte is not allowed in 7bit text either, so it also sends the body to base64.
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0')
            ascii = false;
    std::string part = "--" + m_boundary + "\r\nContent-Type: text/plain; charset=UTF-8\r\n";
    if (ascii && !HasLongLine(text)) {
        part += "Content-Transfer-Encoding: 7bit\r\n\r\n" + text;
        // The next boundary must begin on a line of its own; an empty body gets its line break
        // here too.
        if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0)
            part += "\r\n";
    } else {
        part += "Content-Transfer-Encoding: base64\r\n\r\n" + Base64Lines(text);
    }
    return part;
}

bool CMimeMessage::FillPending()
{
    m_pending.clear();
    m_pending_pos = 0;
    if (m_done)
        return false;
    if (m_stage == 0) {
        m_pending = Headers() + BodyPart();
        m_stage = 1;
        return true;
    }
    // Stage 0 is the headers and body, stage n is attachment n - 1, and a stage past the last
    // attachment writes the closing boundary.
    if (m_stage <= m_attachments.size()) {
        Attachment& a = m_attachments[m_stage - 1];
        if (!m_in_file) {
            m_pending = "--" + m_boundary + "\r\nContent-Type: application/octet-stream; name=" +
                        QuotedParameter(a.name) +
                        "\r\nContent-Transfer-Encoding: base64\r\nContent-Disposition: attachment; filename=" +
                        QuotedParameter(a.name) + "\r\n\r\n";
            m_in_file = true;
            m_file_had_data = false;
            return true;
        }
        std::string chunk(kLineBytes * kChunkLines, '\0');
        const size_t got = a.file->Read(chunk.data(), chunk.size());
        if (got > 0) {
            chunk.resize(got);
            m_pending = Base64Lines(chunk);
            m_file_had_data = true;
        }
        // A file of exactly 3648 bytes fills the first read, so its end shows only on the next
        // one, which gets 0 bytes and leaves the pending text empty. The result is still true:
        // Read copies nothing and asks again.
        if (got < kLineBytes * kChunkLines) {
            // The line break before the next boundary belongs to the boundary, so an empty part
            // still needs one of its own.
            if (!m_file_had_data)
                m_pending = "\r\n";
            // End of the file (or a read error): close it and go on with the next part.
            a.file.reset();
            m_in_file = false;
            ++m_stage;
        }
        return true;
    }
    m_pending = "--" + m_boundary + "--\r\n";
    m_done = true;
    return true;
}

size_t CMimeMessage::Read(char* buffer, size_t size)
{
    size_t copied = 0;
    while (copied < size) {
        // Pending text that did not fit the caller's buffer is kept for the next call, so the
        // buffer may be of any size; 0 is returned for a non-empty buffer only at the end of the
        // message.
        if (m_pending_pos >= m_pending.size() && !FillPending())
            break;
        const size_t n = std::min(size - copied, m_pending.size() - m_pending_pos);
        std::memcpy(buffer + copied, m_pending.data() + m_pending_pos, n);
        m_pending_pos += n;
        copied += n;
    }
    return copied;
}

std::string CMimeMessage::ReadAll()
{
    std::string out;
    char buffer[16384];
    while (const size_t n = Read(buffer, sizeof buffer))
        out.append(buffer, n);
    return out;
}
