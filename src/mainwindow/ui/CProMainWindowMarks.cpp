// The recording panel's marks bar and mark labels: adding marks from the mark text box, the
// preset texts, the marks menu, the labels of the strip marks on the marks strip and their
// drag onto a channel strip, and editing and deleting marks from their labels.
#include "mainwindow/ui/CProMainWindow.h"

#include <wx/combobox.h>
#include <wx/dcmemory.h>
#include <wx/generic/dragimgg.h>
#include <wx/stattext.h>
#include <wx/generic/stattextg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include "app/CPtlDocument.h"
#include "graphs/ui/CMainChartPanel.h"
#include "model/MarkLabelRules.h"
#include "model/CMark.h"
#include "datamodule/CUiServices.h"

namespace {

// Carries marks between the text box, the document and the labels on the marks strip. Typed text
// goes through AddMark to the document, and DisplayMarks later builds labels from the mark
// container. One index ties labels and marks together: it counts only strip marks with text, in
// container order, and serves as label number, as m_selected_mark and as the index given to the
// document. A mouse press on a label sets m_selected_mark, which the drop or the menu commands
// then use and reset to -1. Most changes only mark a redraw due.
constexpr int ID_MARKS_DIALOG = 11007;

// Menu texts take "&" as a mnemonic marker; a mark text shows it as typed.
wxString MenuText(const wxString& text)
{
    // "R&D" becomes "R&&D", which the menu shows as "R&D" again; unescaped, the D would be
    // underlined as a shortcut and the "&" lost.
    wxString escaped = text;
    escaped.Replace(wxT("&"), wxT("&&"));
    return escaped;
}

} // namespace

// Preview and waiting count as busy here, just as recording does.
bool CProMainWindow::IsIdle() const { return m_control.GetState() == CRecordingControl::IDLE; }

void CProMainWindow::OnAddMark(wxCommandEvent&)
{
    wxString text = marklabels::TextToAdd(m_mark_text->GetValue(), _("Mark"));
    // The box is emptied only on success, so after an error the text is still there to correct.
    // ChangeValue, unlike SetValue, sends no text event.
    if (AddMark(text))
        m_mark_text->ChangeValue(wxString());
    // A click on the button takes the focus away; giving it back lets the next mark be typed at
    // once.
    m_mark_text->SetFocus();
}

// `text` is also an output: the caller gets back the trimmed text, or what was entered in the
// dialog. The result is false only when the document reports an error for an offline mark.
bool CProMainWindow::AddMark(wxString& text)
{
    Count("AddMark");
    text = marklabels::TrimMarkText(text);
    const int state = m_control.GetState();
    // A mark typed between two parts of a series, or before the panel has heard of the part's
    // start, is the recording's.
    if (state == CRecordingControl::RECORDING || m_document->GetDataModule().TakesOnlineMarks()) {
        m_document->AddOnlineMark(text, -1);
    } else if (state == CRecordingControl::IDLE) {
        if (text.empty()) {
            wxTextEntryDialog dialog(nullptr, _("Please enter the Mark text"), _("Edit Mark Text"), wxString(),
                                     wxOK | wxCANCEL | wxCENTRE);
            // A cancelled dialog gives an empty text, which still goes to AddOfflineMark; the
            // result of that call decides what follows.
            text = dialog.ShowModal() == wxID_OK ? dialog.GetValue() : wxString();
        }
        // Zero means added and needs a redraw, a positive value is an error code to show. A
        // negative value does neither and still ends in true.
        const int result = m_document->AddOfflineMark(text, -1);
        if (result == 0) {
            m_need_redraw = true;
        } else if (result > 0) {
            wxMessageBox(CPtlDocument::GetError(result), CUiServices::MessageCaption(CUiServices::MESSAGE_ERROR), wxOK | wxICON_ERROR);
            return false;
        }
    }
    return true;
}

// Return in the mark box acts as a click on the Mark button. Skip lets the key event travel on to
// other handlers afterwards.
void CProMainWindow::OnKeyReturn(wxCommandEvent& event)
{
    Count("OnKeyReturn");
    wxCommandEvent add(wxEVT_BUTTON, ID_MARK_BUTTON);
    OnAddMark(add);
    event.Skip();
}

void CProMainWindow::FocusMarkText()
{
    // The toolkit selects an entry's whole text when it takes the focus.
    if (FindFocus() == m_mark_text)
        return;
    // The order matters: the insertion point is set after the focus, because that drops the
    // selection the focus has just made.
    m_mark_text->SetFocus();
    m_mark_text->SetInsertionPointEnd();
}

void CProMainWindow::MoveMarkCursor(bool left)
{
    Count(left ? "MoveMarkCursor(left)" : "MoveMarkCursor(right)");
    // Read before the focus is set, since taking the focus can select the text and move the
    // insertion point. At either end of the text the point stays where it is.
    const long point = m_mark_text->GetInsertionPoint();
    if (FindFocus() != m_mark_text)
        m_mark_text->SetFocus();
    if (left && point > 0)
        m_mark_text->SetInsertionPoint(point - 1);
    else if (!left && point < m_mark_text->GetLastPosition())
        m_mark_text->SetInsertionPoint(point + 1);
}

void CProMainWindow::UpdatePresetMarkDropdown()
{
    Count("UpdatePresetMarkDropdown");
    // Refilling the list keeps what the user is typing.
    const wxString typed = m_mark_text->GetValue();
    // Clear empties the edit field along with the list, which is why the typed text was saved
    // first.
    m_mark_text->Clear();
    if (const wxArrayString* presets = m_document->GetPresetMarksVector())
        m_mark_text->Append(*presets);
    m_mark_text->ChangeValue(typed);
}

void CProMainWindow::OnMarkTextSelected(wxCommandEvent&)
{
    // Picking a preset only puts its text into the box.
}

void CProMainWindow::AddToPresetMarks(wxCommandEvent&)
{
    const wxString text = m_mark_text->GetValue();
    // Emptied before the list is refilled: UpdatePresetMarkDropdown restores whatever the box
    // holds, so clearing here keeps it empty.
    m_mark_text->ChangeValue(wxString());
    // Works on a copy and hands the whole list back. A null list counts as empty, so the first
    // preset can still be added.
    wxArrayString presets;
    if (const wxArrayString* current = m_document->GetPresetMarksVector())
        presets = *current;
    // Empty and repeated texts are kept as typed.
    presets.Add(text);
    m_document->SetPresetMarksVector(presets);
    UpdatePresetMarkDropdown();
}

void CProMainWindow::DeleteFromPresetMarks(wxCommandEvent&)
{
    const int selected = m_mark_text->GetSelection();
    wxArrayString presets;
    if (const wxArrayString* current = m_document->GetPresetMarksVector())
        presets = *current;
    // Nothing selected gives -1. The upper bound guards against a dropdown that holds more entries
    // than the document's list.
    if (selected < 0 || selected >= static_cast<int>(presets.size()))
        return;
    presets.RemoveAt(static_cast<size_t>(selected));
    m_document->SetPresetMarksVector(presets);
    UpdatePresetMarkDropdown();
}

// The caller owns the menu. Marks are listed only when idle, because OnGoToMark refuses to jump in
// any other state.
wxMenu* CProMainWindow::CreateMarksMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_MARKS_DIALOG, _("Marks"));
    menu->Append(ID_ADD_TO_PRESETS, _("Add to Mark Presets"));
    menu->Append(ID_DELETE_FROM_PRESETS, _("Delete from Mark Presets"));
    menu->Append(ID_RESET_MARK_LOCATION, _("Reset Location of Displayed Marks"));
    if (IsIdle()) {
        const std::vector<MarkValueTime>* marks = m_document->GetMarkTimeVector(true);
        const std::vector<wxString> texts =
            marks ? marklabels::MarksMenuTexts(*marks, false) : std::vector<wxString>();
        if (!texts.empty()) {
            menu->AppendSeparator();
            // The position in the list becomes the command id: entry 2 gets 11287, and OnGoToMark
            // subtracts 11285 to get 2 back. The texts must therefore stay in the order of the
            // mark times.
            for (size_t i = 0; i < texts.size(); ++i)
                menu->Append(ID_GO_TO_MARK_FIRST + static_cast<int>(i), MenuText(texts[i]));
        }
    }
    return menu;
}

wxMenu* CProMainWindow::CreateMarkLabelMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_EDIT_MARK, _("Edit"));
    menu->Append(ID_DELETE_MARK, _("Delete"));
    return menu;
}

void CProMainWindow::OnMarkMenu(wxCommandEvent&)
{
    // Freed when the handler returns, so the popup must have finished with the menu by then.
    std::unique_ptr<wxMenu> menu(CreateMarksMenu());
    PopupPanelMenu(*menu);
}

void CProMainWindow::OnGoToMark(wxCommandEvent& event)
{
    // The mark entries use 11285 to 11384; 11385 is "Add to Mark Presets".
    const int index = event.GetId() - ID_GO_TO_MARK_FIRST;
    // Checked again here because the state and the marks may have changed since the menu was
    // built.
    if (!IsIdle() || index < 0 || index >= marklabels::MAX_MENU_MARKS)
        return;
    const std::vector<MarkValueTime>* marks = m_document->GetMarkTimeVector(false);
    if (!marks || index >= static_cast<int>(marks->size()))
        return;
    // Only the start of the displayed span moves; its length stays as it is.
    m_document->m_display_start =
        marklabels::CentredDisplayStart((*marks)[static_cast<size_t>(index)].m_time, m_document->m_display_length);
    m_need_redraw = true;
}

void CProMainWindow::ResetMarkLocation(wxCommandEvent&)
{
    Count("ResetMarkLocation");
    m_document->ResetDisplayedMarksLocation();
    m_need_redraw = true;
}

// Serves as the upper bound for label indices, since a label can outlive its mark until the next
// DisplayMarks.
int CProMainWindow::CountStripMarks() const
{
    if (!m_mark_container)
        return 0;
    int count = 0;
    wxString text;
    for (const CMark& mark : *m_mark_container)
        if (marklabels::IsStripMarkWithText(mark, text))
            ++count;
    return count;
}

// Marks that don't qualify are passed over without using up an index: with strip mark "A", another
// kind of mark and strip mark "B", index 1 gives "B". When the result is false, `text` may have
// been overwritten and must not be used.
bool CProMainWindow::GetStripMarkText(int index, wxString& text) const
{
    if (!m_mark_container || index < 0)
        return false;
    int k = 0;
    for (const CMark& mark : *m_mark_container) {
        if (!marklabels::IsStripMarkWithText(mark, text))
            continue;
        if (k == index)
            return true;
        ++k;
    }
    return false;
}

// Keeps a pool of label windows that grows on demand and is reused from one draw to the next.
// Going from five places to three hides labels 3 and 4 rather than destroying them.
void CProMainWindow::DisplayMarks()
{
    std::vector<marklabels::LabelPlace> places;
    if (m_mark_container)
        places = marklabels::PlaceMarkLabels(*m_mark_container, m_document->m_display_rate,
                                             m_document->m_display_length, m_chart_area->GetClientSize().x,
                                             m_marks_panel->GetPosition(), [this](const wxString& text) {
                                                 return m_chart_area->GetTextExtent(text).x;
                                             });
    const int count = static_cast<int>(places.size());
    for (int k = 0; k < count; ++k) {
        const marklabels::LabelPlace& place = places[static_cast<size_t>(k)];
        // Labels are added one at a time at the end, so the first m_num_mark_labels entries of the
        // array are always valid pointers.
        if (k == m_num_mark_labels && k < MAX_MARK_LABELS) {
            auto* label = new wxGenericStaticText(m_chart_area, ID_MARK_LABEL_FIRST + k, wxString(), place.position);
            // SetLabelText shows "&" as typed, whereas a label passed to the constructor would
            // treat it as a shortcut marker.
            label->SetLabelText(place.text);
            label->Hide();
            // Mouse events do not propagate to the parent window, so each label has to send them
            // to the panel itself.
            for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                                     wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_MOTION, wxEVT_LEFT_DCLICK,
                                     wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DCLICK, wxEVT_LEAVE_WINDOW,
                                     wxEVT_ENTER_WINDOW, wxEVT_MOUSEWHEEL})
                label->Bind(wxEventTypeTag<wxMouseEvent>(type), &CProMainWindow::OnMouseEvent, this);
            m_mark_labels[k] = label;
            ++m_num_mark_labels;
        }
        // Reached with k at 64 when there are more places than MAX_MARK_LABELS; the marks beyond
        // that get no label.
        if (k >= m_num_mark_labels)
            break;
        wxStaticTextBase* label = m_mark_labels[k];
        // A label being dragged stays hidden until the drop.
        const bool shown = place.shown && !(m_drag_state == 2 && k == m_selected_mark);
        if (!shown) {
            if (label->IsShown())
                label->Hide();
            continue;
        }
        // Only what changed is touched: re-texting or moving a label costs a layout.
        if (label->GetLabelText() != place.text)
            label->SetLabelText(place.text);
        if (label->GetPosition() != place.position)
            label->Move(place.position);
        if (!label->IsShown())
            label->Show();
    }
    for (int k = count; k < m_num_mark_labels; ++k)
        if (m_mark_labels[k]->IsShown())
            m_mark_labels[k]->Hide();
}

namespace {

// Where `window`'s client area starts in `ancestor`'s, from the windows' positions (screen
// positions lag behind while a window is being placed).
wxPoint OffsetIn(const wxWindow* window, const wxWindow* ancestor)
{
    wxPoint offset;
    for (const wxWindow* w = window; w && w != ancestor; w = w->GetParent()) {
        // A top-level window's position is in screen coordinates and would spoil the sum.
        if (w->IsTopLevel())
            return offset;
        offset += w->GetPosition() + w->GetClientAreaOrigin();
    }
    return offset;
}

} // namespace

// Gives one coordinate system for a whole drag, whose press comes from a label while later events
// can come from the panel.
wxPoint CProMainWindow::PanelPoint(const wxMouseEvent& event) const
{
    auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!source || source == this)
        return event.GetPosition();
    return OffsetIn(source, this) + event.GetPosition();
}

// Leaves m_drag_state and m_selected_mark to the caller. Without a drag image it only restores the
// cursor.
void CProMainWindow::EndLabelDrag()
{
    if (m_drag_image) {
        m_drag_image->Hide();
        m_drag_image->EndDrag();
        delete m_drag_image;
        m_drag_image = nullptr;
    }
    SetCursor(wxNullCursor);
}

void CProMainWindow::OnMouseEvent(wxMouseEvent& event)
{
    const int k = event.GetId() - ID_MARK_LABEL_FIRST;
    // The id alone is not enough: the sender must also be the label stored under that index.
    const bool on_label = k >= 0 && k < m_num_mark_labels && event.GetEventObject() == m_mark_labels[k];
    const wxPoint point = PanelPoint(event);

    if (event.LeftDown()) {
        m_selected_mark = -1;
        m_drag_state = 0;
        if (on_label && k < CountStripMarks()) {
            wxStaticTextBase* label = m_mark_labels[k];
            m_drag_start = point;
            m_selected_mark = k;
            m_drag_state = 2;
            // Drops an image left from an earlier drag; deleting null does nothing.
            delete m_drag_image;
            m_drag_image = new wxGenericDragImage(label->GetLabelText(), wxCursor(wxCURSOR_HAND));
            // The grab point inside the label.
            m_drag_hotspot = m_drag_start - OffsetIn(label, this);
            // BeginDrag captures the mouse for the panel, so the moves and the release arrive from
            // the panel and the branches below don't ask for on_label. If it fails, everything
            // returns to the state before the press.
            if (m_drag_image->BeginDrag(m_drag_hotspot, this, m_chart_area)) {
                label->Hide();
                m_drag_image->Move(m_drag_start);
                m_drag_image->Show();
            } else {
                delete m_drag_image;
                m_drag_image = nullptr;
                m_drag_state = 0;
                m_selected_mark = -1;
            }
        }
        return;
    }
    if (event.Dragging() && event.LeftIsDown() && m_drag_state == 2) {
        // The label moves only up and down.
        if (m_drag_image)
            m_drag_image->Move(wxPoint(m_drag_start.x, point.y));
        return;
    }
    if (event.LeftUp() && m_drag_state != 0) {
        // Cleared before the redraw, because DisplayMarks keeps the selected label hidden while
        // the state is 2.
        m_drag_state = 0;
        if (!m_drag_image) {
            m_selected_mark = -1;
            return;
        }
        EndLabelDrag();
        // The label's top left corner over the chart decides the strip.
        const wxPoint drop = point - OffsetIn(m_chart_panel, this) - m_drag_hotspot;
        int channel = -1;
        double fraction = 0.5;
        // The mark may have gone during the drag, so the index is checked again. A drop that hits
        // no channel leaves the mark's position alone.
        if (m_selected_mark >= 0 && m_selected_mark < CountStripMarks() &&
            m_chart_panel->GetChannelAtPoint(drop, channel, fraction) == 0)
            m_document->SetMarkPosition(m_selected_mark, channel, fraction);
        m_selected_mark = -1;
        m_drag_hotspot = wxPoint(0, 0);
        UpdateGraph();
        return;
    }
    if (event.RightDown() && on_label) {
        if (k < CountStripMarks()) {
            // The menu's commands carry no mark index; EditMarkText and DeleteMark read it from
            // here.
            m_selected_mark = k;
            std::unique_ptr<wxMenu> menu(CreateMarkLabelMenu());
            PopupPanelMenu(*menu);
        }
        return;
    }
    event.Skip();
}

void CProMainWindow::OnTextInput(wxKeyEvent& event)
{
    // Only printable characters go to the box; arrows, function keys and other keys without a
    // character pass on to the main frame.
    const wxChar c = event.GetUnicodeKey();
    // Return (13), Escape (27) and Delete (127) pass on, while "A" (65) is added at the end of the
    // text.
    if (c == WXK_NONE || c < 32 || c == 127) {
        event.Skip();
        return;
    }
    m_mark_text->ChangeValue(m_mark_text->GetValue() + wxString(c));
    m_mark_text->SetFocus();
    // Has to follow SetFocus, or the next key would replace the selected text.
    m_mark_text->SetInsertionPointEnd();
}

void CProMainWindow::EditMarkText(wxCommandEvent&)
{
    wxString text;
    // Fails for -1 or a mark that is gone, and then no dialog opens.
    if (GetStripMarkText(m_selected_mark, text)) {
        wxTextEntryDialog dialog(nullptr, _("Please enter the Mark text"), _("Edit Mark Text"), text,
                                 wxOK | wxCANCEL | wxCENTRE);
        if (dialog.ShowModal() == wxID_OK) {
            wxString entered = dialog.GetValue();
            m_document->SetMarkText(m_selected_mark, entered);
        }
    }
    m_selected_mark = -1;
    m_need_redraw = true;
}

void CProMainWindow::DeleteMark(wxCommandEvent&)
{
    // The index is tested first, so the question appears only for a mark that exists.
    if (m_selected_mark >= 0 && m_selected_mark < CountStripMarks() &&
        wxMessageBox(_("Are you sure you want to delete the Mark?"), _("Delete Marks"),
                     wxYES_NO | wxNO_DEFAULT | wxICON_WARNING) == wxYES) {
        m_document->DeleteMark(m_selected_mark);
        m_need_redraw = true;
    }
    // Reset even when the answer is No. After a deletion the next mark takes over the index, and a
    // kept selection would point to that one.
    m_selected_mark = -1;
}
