// The wire form of an outgoing mail: headers, a plain-text body and attachments in base64, put
// together as a MIME multipart message with CR LF line ends.
//
// The message is produced piece by piece through Read, so an attachment of any size is read from
// its file while the message goes out and never held in memory as a whole.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <wx/datetime.h>
#include <wx/string.h>

class wxFFile;

// The text of a header field as it may stand in a mail header: carriage returns and line feeds
// removed, so typed or pasted text can never start a header of its own.
wxString StripHeaderBreaks(const wxString& text);
// A header value in UTF-8: the text as it is when it is plain ASCII, otherwise one or more
// RFC 2047 encoded words. Line breaks are removed first.
std::string EncodeHeaderValue(const wxString& text);
// Base64 of `size` bytes, without line breaks.
std::string Base64Encode(const void* data, size_t size);
// "Thu, 17 Dec 2026 05:10:00 +0000": the date form of mail headers, in English whatever the locale.
std::string FormatMailDate(const wxDateTime& when);
// The address a mail goes out from when the user gave none the mail can carry.
inline constexpr char NO_REPLY_ADDRESS[] = "no-reply@localhost";
// The sender address of a mail: `address` (line breaks removed, blanks around it trimmed) when it
// is one plain mailbox, local part "@" domain without blanks, brackets or other specials;
// otherwise NO_REPLY_ADDRESS, so that a mail never goes out as "From: <>".
wxString SenderAddress(const wxString& address);

class CMimeMessage
{
public:
    CMimeMessage();
    ~CMimeMessage();
    CMimeMessage(const CMimeMessage&) = delete;
    CMimeMessage& operator=(const CMimeMessage&) = delete;

    // Header fields; line breaks in them are dropped when the message is put together. The From
    // line carries SenderAddress of m_from_address.
    wxString m_from_name;
    wxString m_from_address;
    wxString m_to_address;
    wxString m_reply_to;
    wxString m_subject;
    wxDateTime m_date;
    // The text body; its line ends become CR LF.
    wxString m_body;

    // Attaches a file under its own name. False (and `error` says why) when the file does not
    // exist or cannot be opened for reading; the message then goes without it.
    bool AddAttachment(const wxString& path, wxString* error = nullptr);
    size_t GetAttachmentCount() const { return m_attachments.size(); }

    // Copies the next at most `size` bytes of the message into `buffer`; 0 at the end. The first
    // call fixes the headers and body.
    size_t Read(char* buffer, size_t size);
    // The whole message (reads it to the end).
    std::string ReadAll();

private:
    struct Attachment
    {
        wxString name;
        std::unique_ptr<wxFFile> file;
    };
    bool FillPending();
    std::string Headers() const;
    std::string BodyPart() const;

    std::vector<Attachment> m_attachments;
    std::string m_boundary;
    std::string m_pending;
    size_t m_pending_pos = 0;
    // 0 headers and body not yet made, 1 .. n in attachment n, n + 1 closing line written.
    size_t m_stage = 0;
    bool m_in_file = false;
    bool m_file_had_data = false;
    bool m_done = false;
};
