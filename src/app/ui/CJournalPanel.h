// The journal: the lab notebook beside the chart windows. A rich-text editor with a formatting
// toolbar, into which the user writes and the program appends measured values, tables and pictures
// of the windows; a row above it can redirect the appended texts into a text file as well as, or
// instead of, the editor. The journal is saved as the toolkit's rich-text XML (the "journal.xml"
// entry of every data file), as a web page with a folder of images, or as plain text.
//
// The journal style sheet and the printing object belong to the application; the panel uses them
// and owns neither. GUI thread only.
#pragma once

#include <wx/panel.h>

class wxComboBox;
class wxImage;
class wxRichTextCtrl;
class wxRichTextPrinting;
class wxRichTextStyleSheet;
class wxTextCtrl;
class wxFontToolBar;

class CJournalPanel : public wxPanel
{
public:
    enum {
        ID_JOURNAL_PANEL = 11109,
        ID_FONT_TOOLBAR = 11110,
        ID_JOURNAL_CTRL = 11111,
        ID_REDIRECT_CHOICE = 16772,
        ID_REDIRECT_PATH = 16773,
    };
    // The tools of the journal's toolbar: all but the font size and face fields.
    static constexpr long JOURNAL_TOOLS = 0xFCFF;
    // The data module's code for a journal that cannot be saved (kDiskFull when the disk is full).
    static constexpr int JOURNAL_FILE_ERROR = 51;

    CJournalPanel();
    CJournalPanel(wxWindow* parent, int id = ID_JOURNAL_PANEL, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL,
                  wxRichTextStyleSheet* sheet = nullptr, wxRichTextPrinting* printing = nullptr);
    bool Create(wxWindow* parent, int id = ID_JOURNAL_PANEL, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTAB_TRAVERSAL, wxRichTextStyleSheet* sheet = nullptr,
                wxRichTextPrinting* printing = nullptr);
    void CreateControls();

    // The application's journal style sheet (the editor begins its "Normal" paragraph style) and
    // journal printing object; both borrowed, null allowed.
    void SetStyleSheet(wxRichTextStyleSheet* sheet);
    void SetJournalPrinting(wxRichTextPrinting* printing) { m_printing = printing; }

    // Appends the text at the end of the editor (not undoable) and/or to the redirect file, as the
    // redirect choice says. An empty text changes nothing.
    void AddToJournal(const wxString& text);
    // Appends the picture in a paragraph of its own, then a line feed; never to the redirect file.
    void AddToJournal(const wxImage& image);
    void NewLine();

    // Saves by the path's extension: ".html" a web page with the pictures in the folder
    // "<name>_files" beside it, ".xml" rich-text XML, anything else plain text (the path then becomes
    // `m_journal_file`). 0, or 51 for an empty path, an image folder that cannot be used or a file
    // that could not be written (the earlier file then stays as it was).
    int SaveJournal(wxString path);
    // Loads a journal by its extension (rich-text XML, or plain text) and resets the redirect to the
    // editor alone. A file that exists but cannot be read leaves an empty journal, shows the
    // message of code 51 and keeps a copy of its bytes beside it ("<path>.unreadable").
    void LoadJournalFile(wxString path);
    // True when the journal was edited, or had texts or pictures added, since it was loaded or
    // last marked saved: work that a save keeps and discarding the document loses.
    bool IsChanged() const;
    // The journal as it stands has been saved with the document.
    void MarkSaved();
    // Shows the print preview of the journal through the application's journal printing object.
    bool Print();
    bool KeyboardNavigate(int key_code, int flags);

    // Queue a copy of the event for the toolbar, whose handlers act on the editor.
    void HandleJournalEvents(wxCommandEvent& event);
    void UpdateJournalEvents(wxUpdateUIEvent& event);

    // Appended texts go to the editor alone.
    void Reset();

    void OnRedirectComboboxSelected(wxCommandEvent& event);
    void OnExportFileButtonClick(wxCommandEvent& event);

    wxRichTextCtrl* m_journal_ctrl = nullptr;
    wxString m_journal_file;
    wxFontToolBar* m_font_toolbar = nullptr;
    wxComboBox* m_redirect_choice = nullptr;
    wxTextCtrl* m_redirect_path_text = nullptr;
    bool m_send_to_journal = true;
    bool m_send_to_file = false;
    wxString m_redirect_file;

private:
    // Adds `text` after the last character of the journal, outside the undo history.
    void AppendAtEnd(const wxString& text);
    bool ChooseRedirectFile();
    void AppendToRedirectFile(const wxString& text);
    int SaveWebPage(const wxString& path);
    void RefreshAfterLoad();
    void AppendBlankLine();

    wxRichTextStyleSheet* m_style_sheet = nullptr;
    wxRichTextPrinting* m_printing = nullptr;
    // The redirect entry in force, restored when a file choice is cancelled.
    int m_redirect_entry = 0;

    wxDECLARE_EVENT_TABLE();
};
