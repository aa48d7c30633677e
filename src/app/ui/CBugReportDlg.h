// The bug report dialog: name, e-mail address, subject and message, sent by SMTP with up to three
// files attached (two given by the caller and, when ticked, the data file). The server and the
// recipient come from "mail.ini" in the user data folder; the transfer runs on a worker thread
// and its end comes back to the GUI thread.
#pragma once

#include <memory>

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/icon.h>

#include "app/SmtpSender.h"

class wxButton;
class wxCheckBox;
class wxTextCtrl;

class CBugReportDlg : public wxDialog, public CMailSendListener
{
    wxDECLARE_DYNAMIC_CLASS(CBugReportDlg);
    wxDECLARE_EVENT_TABLE();

public:
    CBugReportDlg();
    CBugReportDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = _("Bug Report"),
                  const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                  long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    // Stops a transfer that still runs.
    ~CBugReportDlg() override;
    bool Create(wxWindow* parent, wxWindowID id = wxID_ANY, const wxString& caption = _("Bug Report"),
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize,
                long style = wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    void CreateControls();

    // Call before ShowModal: the second and first attachment, the data file, the user's name and
    // e-mail address. The data-file box is shown, with the file's size, only for a readable file.
    void SetDialogParameters(wxString second_attachment, wxString first_attachment, wxString data_file,
                             wxString name, wxString email);
    void OnSendEmail(wxCommandEvent& event);

    // The label of the data-file box for a file of `bytes` bytes.
    static wxString GetDataFileLabel(unsigned long long bytes);

    static bool ShowToolTips() { return true; }
    wxBitmap GetBitmapResource(const wxString&) { return wxNullBitmap; }
    wxIcon GetIconResource(const wxString&) { return wxNullIcon; }

    // The mail settings file; the user data folder's "mail.ini" unless a caller sets another.
    wxString m_mail_settings_path;

    wxTextCtrl* m_name_ctrl = nullptr;
    wxTextCtrl* m_email_ctrl = nullptr;
    wxTextCtrl* m_subject_ctrl = nullptr;
    wxTextCtrl* m_message_ctrl = nullptr;
    wxCheckBox* m_include_data = nullptr;
    wxButton* m_send_button = nullptr;

    wxString m_attachment1;
    wxString m_attachment2;
    wxString m_data_file;
    wxString m_name;
    wxString m_email;

private:
    // Called on the sender's worker thread; each brings its reaction over to the GUI thread.
    void OnSocketError(int code) override;
    void OnRecipientAdded(const wxString& address, int status) override;
    void OnDataSent(int status) override;
    // The reactions on the GUI thread.
    void SendFailed();
    void SendDone();
    void BackToIdle();

    std::unique_ptr<CSmtpSender> m_sender;
};
