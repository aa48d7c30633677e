// The scripting set-up dialog driven through its controls, and the script items of a menu.
#include "datamodule/CDataModule.h"
#include "datamodule/ui/CScriptingSetupDialog.h"

#include "support/FakeUiServices.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include <memory>

namespace {

struct ScriptDialogDestroyer
{
    // Destroy() is how wxWidgets disposes of top-level windows: it can put the deletion off until
    // pending events are handled, which a plain delete would not.
    void operator()(CScriptingSetupDialog* d) const { d->Destroy(); }
};

// The values differ from what New puts in the controls (mode 0, points 1), so a loaded entry can't
// be mistaken for cleared fields. Entry("a") gives program "/bin/a" and file "/d/a.txt".
CScriptingInfo Entry(const char* text)
{
    CScriptingInfo s;
    s.m_menu_text = wxString::FromUTF8(text);
    s.m_program = wxT("/bin/") + s.m_menu_text;
    s.m_export_mode = 2;
    s.m_export_points = 7;
    s.m_export_file = wxT("/d/") + s.m_menu_text + wxT(".txt");
    // No test edits this through a control; it shows whether storing the fields keeps the rest of
    // an entry.
    s.m_extra_path = wxT("kept");
    return s;
}

struct DialogTest
{
    DialogTest()
    {
        dialog.reset(new CScriptingSetupDialog(nullptr));
        dialog->SetUiServices(&ui);
        dialog->SetScriptingArray({Entry("a"), Entry("b"), Entry("c")});
    }
    // Runs the dialog's handler directly, without a real click or the event loop, so its effects
    // can be checked as soon as this returns.
    void Press(int id)
    {
        wxCommandEvent event(wxEVT_BUTTON, id);
        dialog->ProcessWindowEvent(event);
    }
    // Reads the stored entries, while ListRows() reads the visible rows; an edit still in the
    // fields appears in neither.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const CScriptingInfo& s : dialog->GetScriptingArray())
            out.push_back(s.m_menu_text.utf8_string());
        return out;
    }
    std::vector<std::string> ListRows() const
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < dialog->m_list->GetCount(); ++i)
            out.push_back(dialog->m_list->GetString(i).utf8_string());
        return out;
    }

    // The dialog is given this member's address. Members are destroyed in reverse order, so ui is
    // declared first to still exist when the dialog's Destroy() is called.
    testsupport::FakeUiServices ui;
    std::unique_ptr<CScriptingSetupDialog, ScriptDialogDestroyer> dialog;
};

} // namespace

TEST(ScriptingSetupDialog, LoadingSelectsTheFirstEntryAndFillsTheFields)
{
    DialogTest t;
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ(t.ListRows(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(t.dialog->m_list->GetSelection(), 0);
    EXPECT_EQ(t.dialog->m_menu_text->GetValue(), wxT("a"));
    EXPECT_EQ(t.dialog->m_program->GetTextCtrl()->GetValue(), wxT("/bin/a"));
    EXPECT_EQ(t.dialog->m_export_file->GetTextCtrl()->GetValue(), wxT("/d/a.txt"));
    EXPECT_EQ(t.dialog->m_export_mode->GetSelection(), 2);
    EXPECT_EQ(t.dialog->m_export_points->GetValue(), 7);

    t.dialog->SelectScript(7); // past the end: nothing changes
    EXPECT_EQ(t.dialog->m_list->GetSelection(), 0);
    t.dialog->SelectScript(-3);
    EXPECT_EQ(t.dialog->m_list->GetSelection(), 0);

    // New clears the fields only; Add appends them and selects the new entry.
    t.Press(CScriptingSetupDialog::ID_NEW);
    EXPECT_TRUE(t.dialog->m_menu_text->GetValue().empty());
    EXPECT_EQ(t.dialog->m_export_points->GetValue(), 1);
    EXPECT_EQ(t.dialog->m_export_mode->GetSelection(), 0);
    EXPECT_EQ(t.Texts().size(), 3u);
    // ChangeValue() sends no text event, so only the button press that follows can carry the edit
    // into the list.
    t.dialog->m_menu_text->ChangeValue(wxT("d"));
    t.dialog->m_parameters->ChangeValue(wxT("-x \"1 2\""));
    t.Press(CScriptingSetupDialog::ID_ADD);
    EXPECT_EQ(t.ListRows(), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(t.dialog->m_list->GetSelection(), 3);
    EXPECT_EQ(t.dialog->GetScriptingArray()[3].m_parameters, wxT("-x \"1 2\""));
}

TEST(ScriptingSetupDialog, UpAndDownStoreTheFieldsAndMoveWhenTheyCan)
{
    DialogTest t;
    // Up on the first entry stores the edit and moves nothing.
    t.dialog->m_menu_text->ChangeValue(wxT("A"));
    t.Press(CScriptingSetupDialog::ID_UP);
    EXPECT_EQ(t.Texts(), (std::vector<std::string>{"A", "b", "c"}));
    // The edit goes into the existing entry; one rebuilt from the fields alone would lose this
    // value.
    EXPECT_EQ(t.dialog->GetScriptingArray()[0].m_extra_path, wxT("kept"));
    EXPECT_EQ(t.dialog->m_list->GetSelection(), 0);

    // The selection follows the moved entry from row 0 to row 1, so a further press would move the
    // same entry.
    t.Press(CScriptingSetupDialog::ID_DOWN);
    EXPECT_EQ(t.Texts(), (std::vector<std::string>{"b", "A", "c"}));
    EXPECT_EQ(t.dialog->m_list->GetSelection(), 1);

    // Loads the third entry into the fields first, since a button press stores them into the
    // selected entry.
    t.dialog->SelectScript(2);
    t.dialog->m_menu_text->ChangeValue(wxT("C"));
    t.Press(CScriptingSetupDialog::ID_DOWN);
    EXPECT_EQ(t.Texts(), (std::vector<std::string>{"b", "A", "C"}));
    EXPECT_EQ(t.dialog->m_list->GetSelection(), 2);

    t.Press(CScriptingSetupDialog::ID_UP);
    EXPECT_EQ(t.Texts(), (std::vector<std::string>{"b", "C", "A"}));
    EXPECT_EQ(t.dialog->m_list->GetSelection(), 1);

    // A field edit not taken with a button is not part of the list.
    t.dialog->m_menu_text->ChangeValue(wxT("unsaved"));
    EXPECT_EQ(t.Texts(), (std::vector<std::string>{"b", "C", "A"}));
}

TEST(ScriptingSetupDialog, DeleteAsksThroughTheUserInterface)
{
    DialogTest t;
    // The answer must be queued before the press, because the handler asks its question while
    // Press() runs.
    t.ui.QueueAnswer(CUiServices::ANSWER_NO);
    t.Press(CScriptingSetupDialog::ID_DELETE);
    EXPECT_EQ(t.Texts().size(), 3u);
    const auto questions = t.ui.Calls("question");
    // A fatal check, as the next line indexes the first question.
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].args, (std::vector<std::string>{"Are you sure you want to delete a?", "Delete Script"}));

    t.ui.QueueAnswer(CUiServices::ANSWER_YES);
    t.Press(CScriptingSetupDialog::ID_DELETE);
    EXPECT_EQ(t.ListRows(), (std::vector<std::string>{"b", "c"}));
    // Row 0 stays selected but now holds "b", and the fields are reloaded to match.
    EXPECT_EQ(t.dialog->m_list->GetSelection(), 0);
    EXPECT_EQ(t.dialog->m_menu_text->GetValue(), wxT("b"));

    t.dialog->SelectScript(1);
    t.ui.QueueAnswer(CUiServices::ANSWER_YES);
    t.Press(CScriptingSetupDialog::ID_DELETE);
    EXPECT_EQ(t.ListRows(), std::vector<std::string>{"b"});
    // The deleted entry was the last row, so the selection steps back from 1 to 0.
    EXPECT_EQ(t.dialog->m_list->GetSelection(), 0);
}

TEST(ScriptingSetupDialog, FieldSeparatorIsRefused)
{
    DialogTest t;
    t.dialog->m_parameters->ChangeValue(wxT("a^b"));
    t.Press(CScriptingSetupDialog::ID_UPDATE);
    t.Press(CScriptingSetupDialog::ID_ADD);
    EXPECT_EQ(t.Texts(), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(t.dialog->GetScriptingArray()[0].m_parameters.empty());
    const auto messages = t.ui.Calls("message");
    // One message for each refused button, Update and then Add.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].args[0].find("Additional Parameters"), std::string::npos);
}

TEST(ScriptingSetupDialog, ScriptingMenuItems)
{
    CDataModule data;
    data.SetScriptingArray({Entry("first"), Entry("second")});
    wxMenu menu;
    menu.Append(1, wxT("Manage Scripts"));
    // Items go after the existing one, with ids counting up from the given base in array order:
    // 12091 for "first", 12092 for "second".
    data.GetScriptingMenu(&menu, 12091);
    ASSERT_EQ(menu.GetMenuItemCount(), 3u);
    EXPECT_EQ(menu.FindItemByPosition(1)->GetId(), 12091);
    EXPECT_EQ(menu.FindItemByPosition(2)->GetId(), 12092);
    EXPECT_EQ(menu.FindItemByPosition(2)->GetItemLabelText(), wxT("second"));
}
