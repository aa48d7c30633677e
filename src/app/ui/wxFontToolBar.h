// A toolbar that edits and formats the text of an attached rich-text editor: clipboard, undo and
// redo, bold, underline, italic, a font dialog, paragraph alignment and indentation. A bit mask
// chosen at creation says which tool groups it carries.
#pragma once

#include <wx/font.h>
#include <wx/toolbar.h>

class wxComboBox;
class wxRichTextCtrl;

class wxFontToolBar : public wxToolBar
{
public:
    // Tool groups of the mask.
    enum : long {
        TOOL_CUT = 0x1,
        TOOL_COPY = 0x2,
        TOOL_PASTE = 0x4,
        TOOL_REDO = 0x8,
        TOOL_UNDO = 0x10,
        TOOL_BOLD = 0x20,
        TOOL_ITALIC = 0x40,
        TOOL_UNDERLINE = 0x80,
        FIELD_FONT_SIZE = 0x100,
        FIELD_FONT_FACE = 0x200,
        TOOL_ALIGNMENT = 0x400,
        TOOL_INDENT = 0x800,
        TOOL_FONT = 0x1000,
    };
    // Tool ids.
    enum {
        ID_REDO = 5008,
        ID_UNDO = 5007,
        ID_CUT = 5031,
        ID_COPY = 5032,
        ID_PASTE = 5033,
        ID_BOLD = 16726,
        ID_UNDERLINE = 16727,
        ID_ITALIC = 16728,
        ID_ALIGN_LEFT = 16729,
        ID_ALIGN_CENTRE = 16730,
        ID_ALIGN_RIGHT = 16731,
        ID_INDENT_LESS = 16732,
        ID_INDENT_MORE = 16733,
        ID_FONT = 16734,
        ID_FONT_SIZE = 16735,
        ID_FONT_FACE = 16736,
    };

    wxFontToolBar();
    wxFontToolBar(wxWindow* parent, long tools, int id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize, long style = wxTB_HORIZONTAL | wxNO_BORDER);
    bool Create(wxWindow* parent, long tools, int id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize, long style = wxTB_HORIZONTAL | wxNO_BORDER);

    // Adds the tools of the mask, each group followed by a separator.
    void AddFontTool(long tools);
    // Attaches the editor (not owned) the tools act on. With `consume` the handlers keep the events
    // they handled; otherwise every event travels on after the toolbar has acted.
    void SetRichTextControl(wxRichTextCtrl* ctrl, bool consume);
    wxRichTextCtrl* GetRichTextControl() const { return m_rich_text_ctrl; }
    bool IsConsumingEvents() const { return m_consume_events; }
    long GetToolFlags() const { return m_tool_flags; }

    void SetCurrentFont(const wxFont& font);
    wxFont GetCurrentFont();
    // Shows the current font in the size and face fields, where the toolbar has them.
    void UpdateToolbar();
    // Takes size and face from the fields (kept as they are without fields) and weight, style and
    // underline from the tools of the mask.
    void UpdateFont();
    // The size field read as a whole number; the current point size when there is none.
    int GetFontSize();

private:
    void SetDefaults();
    void Done(wxEvent& event);

    void OnCopy(wxCommandEvent& event);
    void OnCut(wxCommandEvent& event);
    void OnPaste(wxCommandEvent& event);
    void OnUndo(wxCommandEvent& event);
    void OnRedo(wxCommandEvent& event);
    void OnBold(wxCommandEvent& event);
    void OnUnderline(wxCommandEvent& event);
    void OnItalic(wxCommandEvent& event);
    void OnAlign(wxCommandEvent& event);
    void OnIndent(wxCommandEvent& event);
    void OnFont(wxCommandEvent& event);
    void OnFontChanged(wxCommandEvent& event);
    void OnUpdateClipboardAndHistory(wxUpdateUIEvent& event);
    void OnUpdateStyle(wxUpdateUIEvent& event);
    void OnUpdateAlign(wxUpdateUIEvent& event);

    long m_tool_flags = 0;
    wxFont m_current_font;
    wxComboBox* m_font_size_field = nullptr;
    wxComboBox* m_font_face_field = nullptr;
    wxRichTextCtrl* m_rich_text_ctrl = nullptr;
    bool m_consume_events = false;

    wxDECLARE_EVENT_TABLE();
};
