/*
 * Drives the formatting of a rich-text editor from a toolbar. Tool clicks and field choices arrive
 * as events, act on the attached editor and end in Done(), which decides whether the event travels
 * on. In the other direction, update events ask the editor for its state and show it on the tools.
 * The current font links the two sides: UpdateToolbar() writes it to the size and face fields, and
 * UpdateFont() reads it back from the fields and style tools. The toolbar must be created and an
 * editor attached before the tools have any effect.
 */
#include "app/ui/wxFontToolBar.h"

#include "app/ui/JournalToolImages.h"

#include <wx/bitmap.h>
#include <wx/combobox.h>
#include <wx/fontdlg.h>
#include <wx/intl.h>
#include <wx/richtext/richtextctrl.h>

// clang-format off
wxBEGIN_EVENT_TABLE(wxFontToolBar, wxToolBar)
    EVT_MENU(ID_COPY, wxFontToolBar::OnCopy)
    EVT_MENU(ID_CUT, wxFontToolBar::OnCut)
    EVT_MENU(ID_PASTE, wxFontToolBar::OnPaste)
    EVT_MENU(ID_UNDO, wxFontToolBar::OnUndo)
    EVT_MENU(ID_REDO, wxFontToolBar::OnRedo)
    EVT_MENU(ID_BOLD, wxFontToolBar::OnBold)
    EVT_MENU(ID_UNDERLINE, wxFontToolBar::OnUnderline)
    EVT_MENU(ID_ITALIC, wxFontToolBar::OnItalic)
    EVT_MENU_RANGE(ID_ALIGN_LEFT, ID_ALIGN_RIGHT, wxFontToolBar::OnAlign)
    EVT_MENU_RANGE(ID_INDENT_LESS, ID_INDENT_MORE, wxFontToolBar::OnIndent)
    EVT_MENU(ID_FONT, wxFontToolBar::OnFont)
    EVT_COMBOBOX(ID_FONT_SIZE, wxFontToolBar::OnFontChanged)
    EVT_COMBOBOX(ID_FONT_FACE, wxFontToolBar::OnFontChanged)
    EVT_UPDATE_UI(ID_COPY, wxFontToolBar::OnUpdateClipboardAndHistory)
    EVT_UPDATE_UI(ID_CUT, wxFontToolBar::OnUpdateClipboardAndHistory)
    EVT_UPDATE_UI(ID_PASTE, wxFontToolBar::OnUpdateClipboardAndHistory)
    EVT_UPDATE_UI(ID_UNDO, wxFontToolBar::OnUpdateClipboardAndHistory)
    EVT_UPDATE_UI(ID_REDO, wxFontToolBar::OnUpdateClipboardAndHistory)
    EVT_UPDATE_UI(ID_BOLD, wxFontToolBar::OnUpdateStyle)
    EVT_UPDATE_UI(ID_UNDERLINE, wxFontToolBar::OnUpdateStyle)
    EVT_UPDATE_UI(ID_ITALIC, wxFontToolBar::OnUpdateStyle)
    EVT_UPDATE_UI_RANGE(ID_ALIGN_LEFT, ID_ALIGN_RIGHT, wxFontToolBar::OnUpdateAlign)
wxEND_EVENT_TABLE()
// clang-format on

wxFontToolBar::wxFontToolBar()
{
    SetDefaults();
}

wxFontToolBar::wxFontToolBar(wxWindow* parent, long tools, int id, const wxPoint& pos, const wxSize& size, long style)
{
    SetDefaults();
    Create(parent, tools, id, pos, size, style);
}

void wxFontToolBar::SetDefaults()
{
    // The starting font, kept until an attached editor supplies a valid one or the toolbar's
    // fields and tools are read.
    m_current_font = wxFont(12, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD, false);
}

bool wxFontToolBar::Create(wxWindow* parent, long tools, int id, const wxPoint& pos, const wxSize& size, long style)
{
    if (!wxToolBar::Create(parent, id, pos, size, style, wxT("toolbar")))
        return false;
    AddFontTool(tools);
    // Realize() must come after the tools are added, since wxToolBar lays out and shows them only
    // then.
    Realize();
    return true;
}

// Adds the tools whose bits are set in `tools`. The mask is also stored, because UpdateToolbar()
// and UpdateFont() consult it later to know which fields and tools count.
void wxFontToolBar::AddFontTool(long tools)
{
    m_tool_flags = tools;
    struct Tool
    {
        // Tools may share a bit: the three alignment tools appear together or not at all, as do
        // the two indent tools.
        long bit;
        int id;
        const char* text;
        const char* const* image;
        wxItemKind kind;
    };
    // Groups in toolbar order; a separator follows each group that added a tool.
    static const Tool groups[][3] = {
        {{TOOL_COPY, ID_COPY, wxTRANSLATE("Copy"), copy_xpm, wxITEM_NORMAL},
         {TOOL_CUT, ID_CUT, wxTRANSLATE("Cut"), cut_xpm, wxITEM_NORMAL},
         {TOOL_PASTE, ID_PASTE, wxTRANSLATE("Paste"), paste_xpm, wxITEM_NORMAL}},
        {{TOOL_REDO, ID_REDO, wxTRANSLATE("Redo"), redo_xpm, wxITEM_CHECK},
         {TOOL_UNDO, ID_UNDO, wxTRANSLATE("Undo"), undo_xpm, wxITEM_CHECK},
         {0, 0, nullptr, nullptr, wxITEM_NORMAL}},
        {{TOOL_BOLD, ID_BOLD, wxTRANSLATE("Bold"), bold_xpm, wxITEM_CHECK},
         {TOOL_UNDERLINE, ID_UNDERLINE, wxTRANSLATE("Underline"), underline_xpm, wxITEM_CHECK},
         {TOOL_ITALIC, ID_ITALIC, wxTRANSLATE("italic"), italic_xpm, wxITEM_CHECK}},
        {{TOOL_ALIGNMENT, ID_ALIGN_LEFT, wxTRANSLATE("Align Left"), alignleft_xpm, wxITEM_CHECK},
         {TOOL_ALIGNMENT, ID_ALIGN_CENTRE, wxTRANSLATE("Align Center"), centre_xpm, wxITEM_CHECK},
         {TOOL_ALIGNMENT, ID_ALIGN_RIGHT, wxTRANSLATE("Align Right"), alignright_xpm, wxITEM_CHECK}},
        {{TOOL_INDENT, ID_INDENT_LESS, wxTRANSLATE("Indent Less"), indentless_xpm, wxITEM_NORMAL},
         {TOOL_INDENT, ID_INDENT_MORE, wxTRANSLATE("Indent More"), indentmore_xpm, wxITEM_NORMAL},
         {0, 0, nullptr, nullptr, wxITEM_NORMAL}},
    };
    const auto addGroup = [&](const Tool* group) {
        bool added = false;
        for (int i = 0; i < 3; ++i) {
            const Tool& t = group[i];
            // A row with no text only pads a group of two to the fixed length of three.
            if (!t.text || (tools & t.bit) == 0)
                continue;
            // The table holds untranslated text, as wxTRANSLATE only marks strings for the
            // catalogue. The lookup happens here, in the language in force when the toolbar is
            // built.
            const wxString text = wxGetTranslation(wxString::FromUTF8(t.text));
            AddTool(t.id, text, wxBitmap(t.image), wxNullBitmap, t.kind, text, wxEmptyString);
            added = true;
        }
        if (added)
            AddSeparator();
    };
    addGroup(groups[0]);
    addGroup(groups[1]);
    addGroup(groups[2]);
    // The font tool stands between the style and alignment groups, so it is added by hand with a
    // separator of its own.
    if (tools & TOOL_FONT) {
        AddTool(ID_FONT, wxEmptyString, wxBitmap(font_xpm), wxNullBitmap, wxITEM_NORMAL, _("Font"), wxEmptyString);
        AddSeparator();
    }
    addGroup(groups[3]);
    addGroup(groups[4]);
    UpdateToolbar();
}

// Attaches the editor that the handlers act on. Null detaches it: the handlers then edit nothing,
// and `consume` is overridden so that their events always travel on.
void wxFontToolBar::SetRichTextControl(wxRichTextCtrl* ctrl, bool consume)
{
    m_rich_text_ctrl = ctrl;
    m_consume_events = ctrl ? consume : false;
    if (!ctrl)
        return;
    wxRichTextAttr attr;
    attr.SetFlags(wxTEXT_ATTR_FONT);
    // Starts from the font at the insertion point. If that cannot be read or is not valid, the
    // previous current font stays.
    if (ctrl->GetStyle(ctrl->GetInsertionPoint(), attr) && attr.GetFont().IsOk())
        SetCurrentFont(attr.GetFont());
}

void wxFontToolBar::SetCurrentFont(const wxFont& font)
{
    m_current_font = font;
    UpdateToolbar();
}

// Reads the fields and style tools first, so the result is what the toolbar shows. For example,
// after SetCurrentFont() with a bold font, a bold tool that is present but not pressed still gives
// normal weight here.
wxFont wxFontToolBar::GetCurrentFont()
{
    UpdateFont();
    return m_current_font;
}

void wxFontToolBar::UpdateToolbar()
{
    // Both tests are needed: the mask may ask for a field that has not been created.
    if ((m_tool_flags & FIELD_FONT_SIZE) && m_font_size_field)
        m_font_size_field->SetValue(wxString::Format(wxT("%d"), m_current_font.GetPointSize()));
    if ((m_tool_flags & FIELD_FONT_FACE) && m_font_face_field)
        m_font_face_field->SetValue(m_current_font.GetFaceName());
}

// The reverse of UpdateToolbar(). A part of the font with no tool or field to read, or with an
// empty face field, keeps its present value.
void wxFontToolBar::UpdateFont()
{
    m_current_font.SetPointSize(GetFontSize());
    if (m_font_face_field && !m_font_face_field->GetValue().empty())
        m_current_font.SetFaceName(m_font_face_field->GetValue());
    if (m_tool_flags & TOOL_BOLD)
        m_current_font.SetWeight(GetToolState(ID_BOLD) ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
    if (m_tool_flags & TOOL_ITALIC)
        m_current_font.SetStyle(GetToolState(ID_ITALIC) ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
    if (m_tool_flags & TOOL_UNDERLINE)
        m_current_font.SetUnderlined(GetToolState(ID_UNDERLINE));
}

// Accepts a whole number from 1 to 1000 with blanks around it, so " 14 " gives 14. Anything else,
// such as "12pt", "0" or "1200", falls back to the size of the current font.
int wxFontToolBar::GetFontSize()
{
    if (!m_font_size_field)
        return m_current_font.GetPointSize();
    long size = 0;
    wxString text = m_font_size_field->GetValue();
    text.Trim(true).Trim(false);
    if (!text.ToLong(&size, 10) || size <= 0 || size > 1000)
        return m_current_font.GetPointSize();
    return static_cast<int>(size);
}

// Every handler lets its event travel on unless the toolbar consumes the events it handles.
void wxFontToolBar::Done(wxEvent& event)
{
    // wxWidgets takes an event as handled unless Skip() is called, so without it the search for
    // further handlers ends here.
    if (!m_consume_events)
        event.Skip();
}

// The editing handlers share this shape: act only if an editor is attached, but call Done() either
// way, so that the event is passed on or consumed by the same rule.
void wxFontToolBar::OnCopy(wxCommandEvent& event)
{
    if (m_rich_text_ctrl)
        m_rich_text_ctrl->Copy();
    Done(event);
}

void wxFontToolBar::OnCut(wxCommandEvent& event)
{
    if (m_rich_text_ctrl)
        m_rich_text_ctrl->Cut();
    Done(event);
}

void wxFontToolBar::OnPaste(wxCommandEvent& event)
{
    if (m_rich_text_ctrl)
        m_rich_text_ctrl->Paste();
    Done(event);
}

void wxFontToolBar::OnUndo(wxCommandEvent& event)
{
    if (m_rich_text_ctrl)
        m_rich_text_ctrl->Undo();
    Done(event);
}

void wxFontToolBar::OnRedo(wxCommandEvent& event)
{
    if (m_rich_text_ctrl)
        m_rich_text_ctrl->Redo();
    Done(event);
}

// The editor toggles the style: a selection that is already bold becomes normal. With no
// selection, the change applies to the text typed next. Underline and italic work alike.
void wxFontToolBar::OnBold(wxCommandEvent& event)
{
    if (m_rich_text_ctrl)
        m_rich_text_ctrl->ApplyBoldToSelection();
    Done(event);
}

void wxFontToolBar::OnUnderline(wxCommandEvent& event)
{
    if (m_rich_text_ctrl)
        m_rich_text_ctrl->ApplyUnderlineToSelection();
    Done(event);
}

void wxFontToolBar::OnItalic(wxCommandEvent& event)
{
    if (m_rich_text_ctrl)
        m_rich_text_ctrl->ApplyItalicToSelection();
    Done(event);
}

namespace {

// Used both to apply an alignment and to show it, so a tool's command and its mark cannot
// disagree. The left tool takes the default branch.
wxTextAttrAlignment AlignmentOf(int id)
{
    switch (id) {
    case wxFontToolBar::ID_ALIGN_CENTRE: return wxTEXT_ALIGNMENT_CENTRE;
    case wxFontToolBar::ID_ALIGN_RIGHT: return wxTEXT_ALIGNMENT_RIGHT;
    default: return wxTEXT_ALIGNMENT_LEFT;
    }
}

} // namespace

// Bound through an id range, so the centre id must stay between the left and right ids.
void wxFontToolBar::OnAlign(wxCommandEvent& event)
{
    if (m_rich_text_ctrl)
        m_rich_text_ctrl->ApplyAlignmentToSelection(AlignmentOf(event.GetId()));
    Done(event);
}

// Moves the left indent by 100, or 10 mm, per click. From 150, less gives 50; a further click
// changes nothing, because 50 is below one step. The new value is worked out from the insertion
// point and given to the whole range, so selected paragraphs with different indents end up equal.
void wxFontToolBar::OnIndent(wxCommandEvent& event)
{
    if (m_rich_text_ctrl) {
        wxRichTextAttr attr;
        attr.SetFlags(wxTEXT_ATTR_LEFT_INDENT);
        const long point = m_rich_text_ctrl->GetInsertionPoint();
        if (m_rich_text_ctrl->GetStyle(point, attr)) {
            wxRichTextRange range(point, point);
            if (m_rich_text_ctrl->HasSelection())
                range = m_rich_text_ctrl->GetSelectionRange();
            const long indent = attr.GetLeftIndent();
            // Indents are in tenths of a millimetre; less never goes below zero.
            const bool more = event.GetId() == ID_INDENT_MORE;
            if (more || indent >= 100) {
                // The second argument of 0 puts the following lines level with the first, which
                // removes any hanging indent.
                attr.SetLeftIndent(more ? indent + 100 : indent - 100, 0);
                // GetStyle() filled in the other attributes too. Narrowing the flags to the indent
                // keeps them from being applied across the range.
                attr.SetFlags(wxTEXT_ATTR_LEFT_INDENT);
                m_rich_text_ctrl->SetStyle(range, attr);
            }
        }
    }
    Done(event);
}

void wxFontToolBar::OnFont(wxCommandEvent& event)
{
    if (m_rich_text_ctrl) {
        // Taken before the dialog opens, so the chosen font goes to the text selected when the
        // tool was used. Cancelling, or a font that is not valid, changes nothing.
        const wxRichTextRange range = m_rich_text_ctrl->GetSelectionRange();
        wxFontData data;
        wxRichTextAttr attr;
        attr.SetFlags(wxTEXT_ATTR_FONT);
        if (m_rich_text_ctrl->GetStyle(m_rich_text_ctrl->GetInsertionPoint(), attr) && attr.GetFont().IsOk())
            data.SetInitialFont(attr.GetFont());
        wxFontDialog dialog(this, data);
        if (dialog.ShowModal() == wxID_OK) {
            const wxFont font = dialog.GetFontData().GetChosenFont();
            if (font.IsOk()) {
                wxRichTextAttr chosen;
                chosen.SetFont(font);
                chosen.SetFlags(wxTEXT_ATTR_FONT);
                m_rich_text_ctrl->SetStyle(range, chosen);
            }
        }
    }
    Done(event);
}

void wxFontToolBar::OnFontChanged(wxCommandEvent& event)
{
    if (m_rich_text_ctrl) {
        // Rebuilds the whole font from the toolbar, so choosing a size also gives the selection
        // the face shown and the state of the bold, italic and underline tools that are present.
        UpdateFont();
        wxRichTextAttr attr;
        attr.SetFlags(wxTEXT_ATTR_FONT);
        if (m_rich_text_ctrl->GetStyle(m_rich_text_ctrl->GetInsertionPoint(), attr) && m_current_font.IsOk()) {
            if (m_rich_text_ctrl->HasSelection()) {
                attr.SetFont(m_current_font);
                // Only the font is applied; colour, alignment and indents read by GetStyle() are
                // masked out.
                attr.SetFlags(wxTEXT_ATTR_FONT);
                m_rich_text_ctrl->SetStyle(m_rich_text_ctrl->GetSelectionRange(), attr);
            } else {
                // With no selection there is no range to restyle, so the editor's own font is set
                // instead.
                m_rich_text_ctrl->SetFont(m_current_font);
            }
        }
    }
    Done(event);
}

// What the editor can do at the moment is reported as the checked state; the enabled state is left
// alone.
void wxFontToolBar::OnUpdateClipboardAndHistory(wxUpdateUIEvent& event)
{
    if (m_rich_text_ctrl) {
        switch (event.GetId()) {
        case ID_COPY: event.Check(m_rich_text_ctrl->CanCopy()); break;
        case ID_CUT: event.Check(m_rich_text_ctrl->CanCut()); break;
        case ID_PASTE: event.Check(m_rich_text_ctrl->CanPaste()); break;
        case ID_UNDO: event.Check(m_rich_text_ctrl->CanUndo()); break;
        case ID_REDO: event.Check(m_rich_text_ctrl->CanRedo()); break;
        default: break;
        }
    }
    Done(event);
}

void wxFontToolBar::OnUpdateStyle(wxUpdateUIEvent& event)
{
    if (m_rich_text_ctrl) {
        switch (event.GetId()) {
        case ID_BOLD:
            // The fields have no update handler of their own, so they are refreshed along with the
            // bold tool. Tying this to one id avoids repeating it for underline and italic.
            UpdateToolbar();
            event.Check(m_rich_text_ctrl->IsSelectionBold());
            break;
        case ID_UNDERLINE: event.Check(m_rich_text_ctrl->IsSelectionUnderlined()); break;
        case ID_ITALIC: event.Check(m_rich_text_ctrl->IsSelectionItalics()); break;
        default: break;
        }
    }
    Done(event);
}

// The alignment tools are separate check items, not a radio group. Asking the editor about each
// one is what releases the old tool after another alignment is chosen.
void wxFontToolBar::OnUpdateAlign(wxUpdateUIEvent& event)
{
    if (m_rich_text_ctrl)
        event.Check(m_rich_text_ctrl->IsSelectionAligned(AlignmentOf(event.GetId())));
    Done(event);
}
