/*
 * Collects a bug report from the user and mails it with up to three attached files.
 * SetDialogParameters fills in the known values after Create; OnSendEmail reads the controls,
 * loads the mail settings, builds the message and gives it to a CSmtpSender. The sender reports
 * back on its worker thread, and the listener methods only queue SendFailed or SendDone, so the
 * controls are touched on the GUI thread alone. The send button stays disabled from the click
 * until one of these two has run.
 */
#include "app/ui/CBugReportDlg.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "app/DocumentFunctions.h"
#include "app/MimeMessage.h"
#include "common/FileNames.h"

wxIMPLEMENT_DYNAMIC_CLASS(CBugReportDlg, wxDialog);

namespace {
constexpr int ID_NAME = 16720;
constexpr int ID_EMAIL = 16721;
constexpr int ID_SUBJECT = 16722;
constexpr int ID_MESSAGE = 16723;
constexpr int ID_INCLUDE_DATA = 16724;
// Ties the button made in CreateControls to OnSendEmail through the event table.
constexpr int ID_SEND = 16725;

// Trims only the right end; leading blanks and line breaks stay.
wxString TrimmedRight(const wxString& text)
{
    wxString out = text;
    out.Trim(true);
    return out;
}
} // namespace

wxBEGIN_EVENT_TABLE(CBugReportDlg, wxDialog)
    EVT_BUTTON(ID_SEND, CBugReportDlg::OnSendEmail)
wxEND_EVENT_TABLE()

CBugReportDlg::CBugReportDlg()
{
    // Held in a member so that a caller can point the dialog to another settings file before the
    // report is sent.
    m_mail_settings_path = PathInFolder(GetUserDataFolder(), wxString::FromUTF8(MAIL_SETTINGS_FILE));
}

CBugReportDlg::CBugReportDlg(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                             const wxSize& size, long style)
    : CBugReportDlg()
{
    Create(parent, id, caption, pos, size, style);
}

CBugReportDlg::~CBugReportDlg()
{
    // The worker must be gone before the window's queued calls are dropped.
    m_sender.reset();
}

bool CBugReportDlg::Create(wxWindow* parent, wxWindowID id, const wxString& caption, const wxPoint& pos,
                           const wxSize& size, long style)
{
    SetExtraStyle(wxWS_EX_BLOCK_EVENTS);
    if (!wxDialog::Create(parent, id, caption, pos, size, style))
        return false;
    CreateControls();
    if (GetSizer()) {
        GetSizer()->Fit(this);
        GetSizer()->SetSizeHints(this);
    }
    Centre(wxBOTH);
    return true;
}

void CBugReportDlg::CreateControls()
{
    auto* column = new wxBoxSizer(wxVERTICAL);
    SetSizer(column);

    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    grid->AddGrowableCol(1);
    column->Add(grid, 0, wxGROW | wxLEFT | wxRIGHT, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Name")), 0, wxALIGN_CENTER | wxALL, 5);
    m_name_ctrl = new wxTextCtrl(this, ID_NAME, wxEmptyString, wxDefaultPosition, wxSize(300, -1));
    grid->Add(m_name_ctrl, 0, wxALIGN_CENTER | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Email")), 0, wxALIGN_CENTER | wxALL, 5);
    m_email_ctrl = new wxTextCtrl(this, ID_EMAIL);
    grid->Add(m_email_ctrl, 0, wxGROW | wxALL, 5);
    grid->Add(new wxStaticText(this, wxID_STATIC, _("Subject:")), 0, wxALIGN_CENTER | wxALL, 5);
    m_subject_ctrl = new wxTextCtrl(this, ID_SUBJECT, _("Bug Report:"));
    grid->Add(m_subject_ctrl, 0, wxGROW | wxALL, 5);

    m_include_data = new wxCheckBox(this, ID_INCLUDE_DATA, wxT("include datafile"));
    m_include_data->SetValue(true);
    column->Add(m_include_data, 0, wxALL, 5);

    auto* message_row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(message_row, 1, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    message_row->Add(new wxStaticText(this, wxID_STATIC, _("Message")), 0, wxALL, 5);
    m_message_ctrl = new wxTextCtrl(this, ID_MESSAGE, wxEmptyString, wxDefaultPosition, wxSize(300, 200),
                                    wxTE_MULTILINE);
    message_row->Add(m_message_ctrl, 1, wxGROW | wxALL, 5);

    auto* button_row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(button_row, 0, wxALIGN_CENTER_HORIZONTAL | wxALL, 5);
    button_row->Add(new wxButton(this, wxID_CANCEL, _("&Cancel")), 0, wxALL, 5);
    m_send_button = new wxButton(this, ID_SEND, _("Send Report"));
    // Enter triggers this button from the single-line fields, while the multi-line message field
    // keeps Enter for line breaks.
    m_send_button->SetDefault();
    button_row->Add(m_send_button, 0, wxALL, 5);
}

wxString CBugReportDlg::GetDataFileLabel(unsigned long long bytes)
{
    // Units are decimal and both divisions round down: 1,999,999 bytes read "1999 KB", 2,000,000
    // read "2 MB", and a file under 1000 bytes reads "0 KB".
    const unsigned long long kilobytes = bytes / 1000;
    const unsigned long long megabytes = kilobytes / 1000;
    if (megabytes < 2)
        return wxString::Format(_("Include Datafile, size = %d KB"), static_cast<int>(kilobytes));
    return wxString::Format(_("Include Datafile, size = %d MB"), static_cast<int>(megabytes));
}

// The second attachment comes before the first in the parameter list, and since all five are
// strings, the compiler does not notice a swap. The controls must already exist.
void CBugReportDlg::SetDialogParameters(wxString second_attachment, wxString first_attachment, wxString data_file,
                                        wxString name, wxString email)
{
    m_name = name;
    m_email = email;
    // ChangeValue sets the text without sending a text event, unlike SetValue.
    m_name_ctrl->ChangeValue(m_name);
    m_email_ctrl->ChangeValue(m_email);
    m_attachment1 = first_attachment;
    m_attachment2 = second_attachment;
    m_data_file = data_file;

    // The invalid size stands for no data file and stays in place when the path is empty, the file
    // is missing or its size cannot be read.
    wxULongLong size = wxInvalidSize;
    if (!m_data_file.empty() && wxFileName::FileExists(m_data_file)) {
        wxLogNull quiet;
        size = wxFileName::GetSize(m_data_file);
    }
    if (size == wxInvalidSize) {
        m_include_data->Hide();
        // The hidden check box keeps its tick, so the empty path is what keeps the file out of the
        // mail.
        m_data_file.clear();
    } else {
        m_include_data->Show();
        m_include_data->SetLabel(GetDataFileLabel(size.GetValue()));
    }
    Layout();
    if (GetSizer())
        GetSizer()->SetSizeHints(this);
}

void CBugReportDlg::OnSendEmail(wxCommandEvent&)
{
    // Replacing m_sender during a transfer would abort it and block the window until its thread
    // ends.
    if (m_sender && m_sender->IsRunning())
        return;
    const wxString subject = TrimmedRight(m_subject_ctrl->GetValue());
    m_name = TrimmedRight(m_name_ctrl->GetValue());
    m_email = TrimmedRight(m_email_ctrl->GetValue());
    // The name becomes the first line of the body, so it is in the text even when the mail goes
    // out under another sender.
    const wxString body = m_name + wxT("\n") + TrimmedRight(m_message_ctrl->GetValue());

    m_send_button->SetLabel(_("Sending..."));
    m_send_button->Disable();
    // Covers only the preparation in this method; the transfer itself goes on after it returns.
    wxBusyCursor busy;

    // Read again at each click, so a corrected settings file works without reopening the dialog.
    const CMailSettings settings = CMailSettings::Load(m_mail_settings_path);
    if (!settings.IsComplete()) {
        SendFailed();
        return;
    }
    // A server that refuses foreign senders gets its fixed sender; the typed address then goes
    // into Reply-To so answers still reach the user.
    const bool fixed_sender = !settings.m_sender.Strip(wxString::both).empty();
    auto message = std::make_unique<CMimeMessage>();
    message->m_subject = subject;
    message->m_body = body;
    message->m_from_name = m_name;
    // An address the mail cannot carry (none typed, or no mailbox) leaves the report with the
    // program's no-reply sender and no Reply-To.
    const wxString typed = SenderAddress(m_email);
    const bool typed_ok = typed != wxString::FromUTF8(NO_REPLY_ADDRESS);
    message->m_from_address = fixed_sender ? settings.m_sender : typed;
    // Reply-To is needed only when the fixed sender has taken the typed address's place in From;
    // otherwise it stays empty.
    message->m_reply_to = fixed_sender && typed_ok ? typed : wxString();
    message->m_to_address = settings.m_recipient;
    const wxString attachments[] = {m_attachment1, m_attachment2,
                                    m_include_data->GetValue() ? m_data_file : wxString()};
    for (const wxString& path : attachments) {
        wxString error;
        // A file that cannot be attached costs a warning, not the report; empty paths are skipped
        // silently.
        if (!path.empty() && !message->AddAttachment(path, &error))
            wxLogWarning(wxT("%s"), error);
    }
    // Destroys the sender of an earlier attempt, whose destructor joins its finished thread.
    m_sender = std::make_unique<CSmtpSender>();
    // Taken before the call because std::move(message) hands the message over there. A fixed
    // sender that is no plain mailbox turns into the no-reply address here.
    const wxString envelope_from = SenderAddress(message->m_from_address);
    if (!m_sender->Start(settings, envelope_from, settings.m_recipient, std::move(message), this))
        SendFailed();
}

void CBugReportDlg::OnSocketError(int)
{
    // Runs on the worker thread, so it may only queue the call; the code is dropped and the user
    // sees one general error text.
    CallAfter(&CBugReportDlg::SendFailed);
}

// Needs no reaction, since the sender calls OnDataSent straight after it.
void CBugReportDlg::OnRecipientAdded(const wxString&, int)
{
}

void CBugReportDlg::OnDataSent(int)
{
    CallAfter(&CBugReportDlg::SendDone);
}

void CBugReportDlg::BackToIdle()
{
    m_send_button->SetLabel(_("Send Report"));
    m_send_button->Enable();
}

void CBugReportDlg::SendFailed()
{
    wxLogError(wxT("%s"), _("Error sending Bug Report"));
    // Makes the button usable again with all typed text kept, so the user can try once more.
    BackToIdle();
}

void CBugReportDlg::SendDone()
{
    BackToIdle();
    wxMessageBox(_("Bug Report Sent:\n Thanks for helping to improve the software"), _("Bug Report Dialog"),
                 wxOK | wxICON_INFORMATION, this);
    // EndModal is valid only in a dialog shown with ShowModal. A modeless one is hidden instead,
    // with the return code set so its owner can still see the success.
    if (IsModal()) {
        EndModal(wxID_OK);
    } else {
        SetReturnCode(wxID_OK);
        Hide();
    }
}
