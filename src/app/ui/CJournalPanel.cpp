#include "app/ui/CJournalPanel.h"

#include <algorithm>
#include <wx/textfile.h>

#include "app/ui/wxFontToolBar.h"
#include "common/BusyIndicator.h"
#include "common/ErrorCodes.h"
#include "common/FileKinds.h"
#include "common/SafeSave.h"
#include "common/WorkingFile.h"
#include "datamodule/CDataModule.h"

#include <string>

#include <wx/combobox.h>
#include <wx/ffile.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/image.h>
#include <wx/intl.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/richtext/richtextctrl.h>
#include <wx/richtext/richtexthtml.h>
#include <wx/richtext/richtextprint.h>
#include <wx/richtext/richtextstyles.h>
#include <wx/richtext/richtextxml.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/wfstream.h>

wxBEGIN_EVENT_TABLE(CJournalPanel, wxPanel)
    EVT_COMBOBOX(CJournalPanel::ID_REDIRECT_CHOICE, CJournalPanel::OnRedirectComboboxSelected)
wxEND_EVENT_TABLE()

namespace {

// The folder suffix of a web page's pictures; never translated, so a translation cannot move them.
const wxString IMAGE_FOLDER_SUFFIX = wxT("_files");

bool WriteBytes(wxOutputStream& out, const std::string& bytes)
{
    out.Write(bytes.data(), bytes.size());
    return out.LastWrite() == bytes.size();
}

// Copies an unreadable journal to the first free name "<path>.unreadable", "<path>.unreadable-2", …
// so that its bytes survive the next save of the journal.
void KeepUnreadableCopy(const wxString& path)
{
    wxString copy = path + wxT(".unreadable");
    for (int n = 2; wxFileName::Exists(copy) && n < 1000; ++n)
        copy = wxString::Format(wxT("%s.unreadable-%d"), path, n);
    SafeSaveFile(copy, [&](wxOutputStream& out) {
        wxFFileInputStream in(path);
        if (!in.IsOk())
            return false;
        out.Write(in);
        return in.GetLastError() == wxSTREAM_EOF || in.GetLastError() == wxSTREAM_NO_ERROR;
    });
}

// A bullet symbol stored as a character where its code belongs (as in the empty journal of
// earlier versions) is read as code 0: a bullet text holding a NUL, which the XML writer ends the
// file at. Such bullet texts are dropped from the journal's own attributes and its paragraphs'.
void DropNulBulletTexts(wxRichTextBuffer& buffer)
{
    const auto clean = [](wxRichTextAttr& attr) {
        if (attr.HasBulletText() && attr.GetBulletText().find(wxUniChar(0)) != wxString::npos) {
            attr.SetBulletText(wxString());
            attr.RemoveFlag(wxTEXT_ATTR_BULLET_TEXT);
        }
    };
    clean(buffer.GetAttributes());
    for (wxRichTextObject* paragraph : buffer.GetChildren())
        clean(paragraph->GetAttributes());
}

} // namespace

CJournalPanel::CJournalPanel() = default;

CJournalPanel::CJournalPanel(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                             wxRichTextStyleSheet* sheet, wxRichTextPrinting* printing)
{
    Create(parent, id, pos, size, style, sheet, printing);
}

bool CJournalPanel::Create(wxWindow* parent, int id, const wxPoint& pos, const wxSize& size, long style,
                           wxRichTextStyleSheet* sheet, wxRichTextPrinting* printing)
{
    m_style_sheet = sheet;
    m_printing = printing;
    if (!wxPanel::Create(parent, id, pos, size, style, wxT("panel")))
        return false;
    CreateControls();
    Centre(wxBOTH);
    return true;
}

void CJournalPanel::CreateControls()
{
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    SetSizer(sizer);

    m_font_toolbar = new wxFontToolBar(this, JOURNAL_TOOLS, ID_FONT_TOOLBAR, wxDefaultPosition, wxDefaultSize,
                                       wxTB_HORIZONTAL | wxTB_FLAT);
    sizer->Add(m_font_toolbar, 0, wxEXPAND, 0);

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(row, 0, wxEXPAND | wxALL, 0);
    const wxString entries[] = {_("Send data to Journal"), _("Redirect data to  File"),
                                _("Send Data to File and Journal")};
    m_redirect_choice = new wxComboBox(this, ID_REDIRECT_CHOICE, entries[0], wxDefaultPosition, wxDefaultSize, 3,
                                       entries, wxCB_READONLY);
    m_redirect_choice->SetSelection(0);
    row->Add(m_redirect_choice, 0, wxALIGN_CENTER_VERTICAL | wxALL, 2);
    m_redirect_path_text = new wxTextCtrl(this, ID_REDIRECT_PATH, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                          wxTE_READONLY);
    row->Add(m_redirect_path_text, 1, wxALIGN_CENTER_VERTICAL | wxALL, 2);

    m_journal_ctrl = new wxRichTextCtrl(this, ID_JOURNAL_CTRL, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                        wxVSCROLL | wxHSCROLL | wxBORDER_NONE | wxWANTS_CHARS);
    m_journal_ctrl->SetFont(wxFont(12, wxFONTFAMILY_ROMAN, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false));
    SetStyleSheet(m_style_sheet);
    // The basic style holds the tab stops alone: twenty stops 20 mm apart (tenths of a millimetre).
    wxRichTextAttr tabs_only;
    wxArrayInt tabs;
    for (int i = 0; i < 20; ++i)
        tabs.Add(i * 200);
    tabs_only.SetTabs(tabs);
    tabs_only.SetFlags(wxTEXT_ATTR_TABS);
    m_journal_ctrl->SetBasicStyle(tabs_only);
    m_journal_ctrl->SetupScrollbars();
    sizer->Add(m_journal_ctrl, 1, wxEXPAND | wxALL, 5);

    m_font_toolbar->SetRichTextControl(m_journal_ctrl, true);
}

void CJournalPanel::SetStyleSheet(wxRichTextStyleSheet* sheet)
{
    m_style_sheet = sheet;
    if (!m_journal_ctrl)
        return;
    m_journal_ctrl->SetStyleSheet(sheet);
    if (sheet)
        m_journal_ctrl->BeginParagraphStyle(wxT("Normal"));
}

void CJournalPanel::AddToJournal(const wxString& text)
{
    if (text.empty())
        return;
    if (m_send_to_journal) {
        AppendAtEnd(text);
        m_journal_ctrl->MarkDirty();
        m_journal_ctrl->SetupScrollbars();
        m_journal_ctrl->Refresh(false);
        m_journal_ctrl->Update();
    }
    if (m_send_to_file)
        AppendToRedirectFile(text);
}

void CJournalPanel::AddToJournal(const wxImage& image)
{
    if (!image.IsOk())
        return;
    m_journal_ctrl->BeginSuppressUndo();
    m_journal_ctrl->AddImage(image);
    m_journal_ctrl->AppendText(wxT("\n"));
    m_journal_ctrl->EndSuppressUndo();
    m_journal_ctrl->MarkDirty();
    m_journal_ctrl->SetupScrollbars();
    m_journal_ctrl->Refresh(false);
}

void CJournalPanel::AppendAtEnd(const wxString& text)
{
    // The control's own writing tidies the whole journal after every insertion (merging runs of
    // equal style, working out what to repaint), so each append would cost more as the journal
    // grows. Texts are only ever added at the end: the new paragraphs go straight into the
    // buffer, with the style of the paragraph they continue, and only they are laid out anew.
    wxRichTextBuffer& buffer = m_journal_ctrl->GetBuffer();
    const wxString unix_text = wxTextFile::Translate(text, wxTextFileType_Unix);
    const long position = buffer.GetOwnRange().GetEnd();
    auto* last = buffer.GetChildren().IsEmpty() ? nullptr
                                                : dynamic_cast<wxRichTextParagraph*>(buffer.GetChildren().GetLast()->GetData());
    wxRichTextAttr paragraph_style = last ? last->GetAttributes() : buffer.GetDefaultStyle();
    wxRichTextParagraphLayoutBox fragment;
    fragment.AddParagraphs(unix_text, &paragraph_style);
    if (unix_text.Last() != wxT('\n'))
        fragment.SetPartialParagraph(true);
    buffer.InsertFragment(position, fragment);
    buffer.UpdateRanges();
    // Only the paragraph continued and the new ones need laying out; walking every paragraph of
    // the journal to find them is what would make appends slow down.
    const wxRichTextRange changed(std::max(0L, position - 1), buffer.GetOwnRange().GetEnd());
    for (auto node = buffer.GetChildren().GetLast(); node; node = node->GetPrevious()) {
        wxRichTextObject* paragraph = node->GetData();
        if (paragraph->GetRange().GetEnd() < changed.GetStart())
            break;
        paragraph->Invalidate(changed);
    }
    buffer.DoInvalidate(changed);
    buffer.Modify(true);
    m_journal_ctrl->LayoutContent();
    m_journal_ctrl->SetInsertionPointEnd();
}

void CJournalPanel::NewLine()
{
    m_journal_ctrl->Newline();
}

void CJournalPanel::AppendToRedirectFile(const wxString& text)
{
    // A file that cannot be written (its folder is gone, the disk is full) loses the text; the
    // editor goes on.
    const wxScopedCharBuffer bytes = text.utf8_str();
    WriteWorkingFile(m_redirect_file, std::string(bytes.data(), bytes.length()), true);
}

bool CJournalPanel::IsChanged() const
{
    return m_journal_ctrl && m_journal_ctrl->IsModified();
}

void CJournalPanel::MarkSaved()
{
    if (m_journal_ctrl)
        m_journal_ctrl->DiscardEdits();
}

void CJournalPanel::Reset()
{
    m_send_to_journal = true;
    m_send_to_file = false;
    m_redirect_file.clear();
}

void CJournalPanel::OnRedirectComboboxSelected(wxCommandEvent&)
{
    const int entry = m_redirect_choice->GetSelection();
    if (entry <= 0) {
        m_send_to_journal = true;
        m_send_to_file = false;
        m_redirect_entry = 0;
        return;
    }
    const bool journal = m_send_to_journal;
    const bool file = m_send_to_file;
    m_send_to_journal = entry == 2;
    if (ChooseRedirectFile()) {
        m_redirect_entry = entry;
        return;
    }
    // Cancelled: everything goes on as before the selection.
    m_send_to_journal = journal;
    m_send_to_file = file;
    m_redirect_choice->SetSelection(m_redirect_entry);
}

void CJournalPanel::OnExportFileButtonClick(wxCommandEvent&)
{
    ChooseRedirectFile();
}

bool CJournalPanel::ChooseRedirectFile()
{
    const wxString wildcard = wxString::Format(wxT("%s | %s "), _("Tab Separated Text File (*.txt)|*.txt"),
                                               _("Comma Separated Text File (*.csv)|*.csv"));
    wxFileDialog dialog(this, _("Choose a file"), wxEmptyString, wxT("Redirect Journal Data"), wildcard,
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    m_redirect_file = dialog.GetPath();
    m_redirect_path_text->SetValue(m_redirect_file);
    m_send_to_file = true;
    // The file starts with the journal so far, as plain text.
    AppendToRedirectFile(m_journal_ctrl->GetValue());
    return true;
}

int CJournalPanel::SaveJournal(wxString path)
{
    if (path.empty())
        return JOURNAL_FILE_ERROR;
    CBusyScope busy;
    wxRichTextBuffer& buffer = m_journal_ctrl->GetBuffer();
    const FileKind kind = FileKindFromPath(path);
    bool saved = false;
    int error = 0;
    if (kind == FileKind::Html) {
        return SaveWebPage(path);
    } else if (kind == FileKind::Xml) {
        wxRichTextXMLHandler handler;
        saved = SafeSaveFile(path, [&](wxOutputStream& out) { return handler.SaveFile(&buffer, out); }, &error);
    } else {
        m_journal_file = path;
        wxRichTextPlainTextHandler handler;
        saved = SafeSaveFile(path, [&](wxOutputStream& out) { return handler.SaveFile(&buffer, out); }, &error);
    }
    if (saved)
        return 0;
    return IsDiskFullError(error) ? kDiskFull : JOURNAL_FILE_ERROR;
}

int CJournalPanel::SaveWebPage(const wxString& path)
{
    const wxFileName page(path);
    const wxString folder_name = page.GetName() + IMAGE_FOLDER_SUFFIX;
    const wxString folder = page.GetPathWithSep() + folder_name;
    {
        wxLogNull quiet;
        // A file in the folder's place is never touched; a folder of an earlier save is reused.
        if (wxFileName::Exists(folder) && !wxFileName::DirExists(folder))
            return JOURNAL_FILE_ERROR;
        if (!wxFileName::DirExists(folder) && !wxFileName::Mkdir(folder, 0777, 0))
            return JOURNAL_FILE_ERROR;
    }
    wxRichTextHTMLHandler handler;
    handler.SetFlags(wxRICHTEXT_HANDLER_SAVE_IMAGES_TO_FILES);
    handler.SetTempDir(folder);
    // The same journal saved again writes the same image names.
    wxRichTextHTMLHandler::SetFileCounter(1);
    wxMemoryOutputStream html;
    if (!handler.SaveFile(&m_journal_ctrl->GetBuffer(), html))
        return JOURNAL_FILE_ERROR;
    std::string text(html.GetLength(), '\0');
    html.CopyTo(text.data(), text.size());
    // The handler names each picture by a file URL of the folder's full path; the page refers to
    // it relative to itself, so the page and its folder can move together.
    const wxString marker = wxT("image");
    wxString url = wxFileSystem::FileNameToURL(wxFileName(folder, marker));
    url.RemoveLast(marker.length());
    const std::string relative = std::string("\"") + folder_name.utf8_string() + "/";
    for (const wxString& prefix : {url, folder + wxT("/")}) {
        const std::string absolute = std::string("\"") + prefix.utf8_string();
        for (size_t at = text.find(absolute); at != std::string::npos;
             at = text.find(absolute, at + relative.size()))
            text.replace(at, absolute.size(), relative);
    }
    int error = 0;
    if (SafeSaveFile(path, [&](wxOutputStream& out) { return WriteBytes(out, text); }, &error))
        return 0;
    return IsDiskFullError(error) ? kDiskFull : JOURNAL_FILE_ERROR;
}

void CJournalPanel::LoadJournalFile(wxString path)
{
    Reset();
    m_journal_file = path;
    if (path.empty()) {
        m_journal_ctrl->Clear();
        AppendBlankLine();
        MarkSaved();
        return;
    }
    bool loaded = false;
    const bool exists = wxFileName::FileExists(path);
    if (exists) {
        wxLogNull quiet;
        wxFFileInputStream in(path);
        wxRichTextBuffer& buffer = m_journal_ctrl->GetBuffer();
        if (in.IsOk()) {
            if (FileKindFromPath(path) == FileKind::Xml) {
                wxRichTextXMLHandler handler;
                loaded = handler.LoadFile(&buffer, in);
            } else if (FileKindFromPath(path) != FileKind::Html) {
                wxRichTextPlainTextHandler handler;
                loaded = handler.LoadFile(&buffer, in);
            }
        }
    }
    if (!loaded)
        m_journal_ctrl->Clear();
    RefreshAfterLoad();
    if (m_journal_ctrl->GetLastPosition() <= 0)
        AppendBlankLine();
    m_journal_ctrl->SetupScrollbars();
    m_redirect_choice->SetSelection(0);
    m_redirect_entry = 0;
    m_redirect_path_text->Clear();
    // A journal as it was read holds nothing unsaved.
    MarkSaved();
    if (exists && !loaded) {
        // Keep the bytes before the next save replaces this journal with the empty one.
        KeepUnreadableCopy(path);
        wxLogError(wxT("%s"), CDataModule::GetError(JOURNAL_FILE_ERROR));
    }
}

// A journal is never left without a line: a blank and a line feed, which are not undoable.
void CJournalPanel::AppendBlankLine()
{
    m_journal_ctrl->BeginSuppressUndo();
    m_journal_ctrl->AppendText(wxT(" \n"));
    m_journal_ctrl->EndSuppressUndo();
}

void CJournalPanel::RefreshAfterLoad()
{
    // A loaded journal starts without undo history.
    m_journal_ctrl->GetCommandProcessor()->ClearCommands();
    wxRichTextBuffer& buffer = m_journal_ctrl->GetBuffer();
    DropNulBulletTexts(buffer);
    buffer.SetStyleSheet(m_style_sheet);
    buffer.Invalidate(wxRICHTEXT_ALL);
    m_journal_ctrl->SetInsertionPoint(0);
    m_journal_ctrl->LayoutContent();
    m_journal_ctrl->Refresh(false);
}

bool CJournalPanel::Print()
{
    if (!m_printing)
        return false;
    return m_printing->PreviewBuffer(m_journal_ctrl->GetBuffer());
}

bool CJournalPanel::KeyboardNavigate(int key_code, int flags)
{
    return m_journal_ctrl->KeyboardNavigate(key_code, flags);
}

void CJournalPanel::HandleJournalEvents(wxCommandEvent& event)
{
    m_font_toolbar->GetEventHandler()->AddPendingEvent(event);
}

void CJournalPanel::UpdateJournalEvents(wxUpdateUIEvent& event)
{
    m_font_toolbar->GetEventHandler()->AddPendingEvent(event);
}
