// A small mail-message record: a few texts, a date and a list of recipients, each an address with
// an optional display name. The recipient list can be filled from one text in the usual
// "name <address>; address" form.
#pragma once

#include <vector>

#include <wx/datetime.h>
#include <wx/object.h>
#include <wx/string.h>

class CMailMessage : public wxObject
{
public:
    class CRecipient : public wxObject
    {
    public:
        CRecipient() = default;
        CRecipient(const wxString& address, const wxString& name) : m_address(address), m_name(name) {}
        wxString m_address;
        wxString m_name;
    };

    // Appends one recipient (UTF-8 texts; null reads as empty). Always true.
    bool AddRecipient(const char* address, const char* name);
    // Replaces the list with the pieces of `text` split at every ";": a piece without "<" is a bare
    // address; "name <address>" gives the text before the first "<" (blanks kept) as the name and
    // the text up to the first ">" as the address. Empty pieces are added as empty recipients.
    // A piece whose ">" is missing or stands before its "<" ends the call with false; the
    // recipients before it stay.
    bool AddMultipleRecipients(const char* text);
    size_t GetNumRecipients() const { return m_recipients.size(); }
    // Copies recipient `index` into the two texts; false, leaving them as they were, when there is
    // no such recipient.
    bool GetRecipient(wxString& address, wxString& name, unsigned index) const;

    // Texts and date the record carries for its user; no operation here touches them.
    wxString m_from;
    wxString m_subject;
    wxString m_body;
    wxString m_reply_to;
    wxDateTime m_date;

private:
    std::vector<CRecipient> m_recipients;
};
