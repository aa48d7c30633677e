// The display-time preset dialog: adding and deleting presets, what a typed preset must be, the
// rows under a decimal-comma locale, and the document's "Manage..." command through the
// program's document dialogs, answered OK and Cancel.
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "app/DocumentFixture.h"
#include "mainwindow/ui/CDisplayTimeSetupDialog.h"
#include "mainwindow/ui/CStartUpDocumentDialogs.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

namespace displaytimedialog {

using testsupport::ClickButton;
using testsupport::FindControl;
using testsupport::SetControlValue;

// Gives the dialog's preset rows as UTF-8 text in list order, so a comparison also checks order,
// duplicates and the number format. It takes any window, so both fixtures here can pass the dialog
// they hold.
std::vector<std::string> Rows(wxWindow& dialog)
{
    std::vector<std::string> rows;
    for (const wxString& row : FindControl<wxListBox>(dialog, CDisplayTimeSetupDialog::ID_LIST)->GetStrings())
        rows.push_back(row.utf8_string());
    return rows;
}

// Types `text` over the entry field and presses Add, as a user would. A failed ASSERT leaves only
// this helper and the calling test goes on, so callers check the rows afterwards.
void Add(wxWindow& dialog, const std::string& text)
{
    ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(dialog, CDisplayTimeSetupDialog::ID_TEXT), text));
    ASSERT_TRUE(ClickButton(dialog, CDisplayTimeSetupDialog::ID_ADD));
}

// Rows are read back from their six-decimal text, so values match to the last bits only.
void ExpectTimes(const std::vector<double>& times, const std::vector<double>& expected)
{
    // Stops here when the counts differ, because the loop reads `expected` with the indexes of
    // `times`.
    ASSERT_EQ(times.size(), expected.size());
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_DOUBLE_EQ(times[i], expected[i]) << i;
}

// Selects `row` and presses Delete. A negative `row` clears the selection first, which covers
// pressing Delete with nothing chosen.
void DeleteRow(wxWindow& dialog, int row)
{
    auto* list = FindControl<wxListBox>(dialog, CDisplayTimeSetupDialog::ID_LIST);
    if (row >= 0)
        list->SetSelection(row);
    else
        list->SetSelection(wxNOT_FOUND);
    ASSERT_TRUE(ClickButton(dialog, CDisplayTimeSetupDialog::ID_DELETE));
}

class DisplayTimeDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dialog = new CDisplayTimeSetupDialog(nullptr, 10207, wxT("DisplayTime Setup Dialog"), wxDefaultPosition,
                                             wxSize(400, 300), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    }
    void TearDown() override
    {
        // Destroy() only queues a top-level window for deletion, so events are run afterwards to
        // keep the old dialog from living on into the next test.
        dialog->Destroy();
        testsupport::RunPendingEvents();
    }
    CDisplayTimeSetupDialog* dialog = nullptr;
};

TEST_F(DisplayTimeDialogTest, AddingAndDeletingPresets)
{
    dialog->SetDsplTimeVector({10.0});
    EXPECT_EQ(Rows(*dialog), std::vector<std::string>{"10.000000"});
    Add(*dialog, "2.5");
    // The same value is added twice on purpose: presets are neither merged nor sorted, so both
    // stay in the order typed.
    Add(*dialog, "2.5");
    Add(*dialog, "1.23456789");
    // Rows show six decimals, rounded: 1.23456789 becomes 1.234568.
    EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"10.000000", "2.500000", "2.500000", "1.234568"}));

    // Nothing else is a preset: Add says why, and the field keeps what was typed.
    for (const char* bad : {"abc", "", "2.5s", "-1", "0", "inf", "nan", "1e400", "0.0000001"}) {
        testsupport::ScopedDialogExpectations expect;
        // These three can be read as numbers but are below the smallest preset; 0.0000001 would
        // show as 0.000000. The others, with inf, nan and the overflowing 1e400 among them, count
        // as no number at all, and the empty field has a message of its own.
        const bool number = std::string(bad) == "-1" || std::string(bad) == "0" || std::string(bad) == "0.0000001";
        // The expectation has to be in place before Add is pressed, because the message box opens
        // and is answered while the click is being handled.
        testsupport::ExpectMessageBox(
            wxID_OK, {number ? std::string("A display time must be at least 0.000001 seconds.")
                             : *bad ? "\"Display time\" needs a number; \"" + std::string(bad) +
                                          "\" is not one. The field keeps its value."
                                    : std::string("\"Display time\" needs a number; the field was left empty. It "
                                                  "keeps its value.")});
        Add(*dialog, bad);
        EXPECT_EQ(Rows(*dialog).size(), 4u) << bad;
        EXPECT_EQ(FindControl<wxTextCtrl>(*dialog, CDisplayTimeSetupDialog::ID_TEXT)->GetValue().utf8_string(), bad);
    }

    // With no row selected, Delete must leave all four rows alone.
    DeleteRow(*dialog, -1);
    EXPECT_EQ(Rows(*dialog).size(), 4u);
    DeleteRow(*dialog, 0);
    EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"2.500000", "2.500000", "1.234568"}));
    // The times come from the row text, so the typed 1.23456789 is read back as 1.234568.
    ExpectTimes(dialog->GetDsplTimeVector(), {2.5, 2.5, 1.234568});
    EXPECT_TRUE(testsupport::SaveShownScreenshot(dialog, "display-time-presets.png"));
}

TEST_F(DisplayTimeDialogTest, UnderADecimalCommaPresetsAreTypedAndShownWithAComma)
{
    // The locale must be switched before the list is filled, since the rows are written with the
    // decimal sign in force at that moment.
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    dialog->SetDsplTimeVector({10.0, 0.25});
    Add(*dialog, "2,5");
    // A decimal point is still accepted under this locale: "2,5" and "2.5" both become the row
    // 2,500000.
    Add(*dialog, "2.5");
    EXPECT_EQ(Rows(*dialog), (std::vector<std::string>{"10,000000", "0,250000", "2,500000", "2,500000"}));
    ExpectTimes(dialog->GetDsplTimeVector(), {10.0, 0.25, 2.5, 2.5});
}

// Runs the preset dialog the way the document opens it, with the program's document dialogs in
// place and the presets 1.0 and 2.0 stored before each test.
class ManageDisplayTimesTest : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        Make();
        doc->SetDocumentDialogs(&program_dialogs);
        doc->m_data_module.SetDisplayTimesVector({1.0, 2.0});
    }
    // "Manage..." with the dialog answered `code` after `edit`.
    void Manage(const std::function<void(wxDialog&)>& edit, int code)
    {
        // Set up before the command runs, because OnManageDisplayMenu() returns only after the
        // dialog has been answered; `edit` is run inside that call.
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog("DisplayTime Setup Dialog", edit, code);
        doc->OnManageDisplayMenu();
    }
    std::vector<std::string> MenuLabels()
    {
        // The menu is attached to no menu bar or window that would delete it, so the caller has to
        // own it.
        std::unique_ptr<wxMenu> menu(doc->CreateDisplayTimeMenu());
        std::vector<std::string> labels;
        // Separators have no label of their own and are written as "-", which lets one comparison
        // check their place as well.
        for (const wxMenuItem* item : menu->GetMenuItems())
            labels.push_back(item->IsSeparator() ? "-" : item->GetItemLabelText().utf8_string());
        return labels;
    }
    CStartUpDocumentDialogs program_dialogs;
};

TEST_F(ManageDisplayTimesTest, OkStoresTheEditedPresetsAndCancelNothing)
{
    // Both runs share this edit. Its check of the starting rows also shows, on the second run,
    // that the cancelled one left 1.0 and 2.0 in the document.
    const auto edit = [](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetId(), 10207);
        EXPECT_EQ(Rows(dialog), (std::vector<std::string>{"1.000000", "2.000000"}));
        DeleteRow(dialog, 0);
        Add(dialog, "5");
        Add(dialog, "5");
    };
    Manage(edit, wxID_CANCEL);
    EXPECT_EQ(doc->m_data_module.GetDisplayTimesVector(), (std::vector<double>{1.0, 2.0}));

    Manage(edit, wxID_OK);
    // Row 0 (1.0) is deleted and 5 is added twice, which leaves 2, 5, 5. The menu is then built
    // from the same stored list.
    ExpectTimes(doc->m_data_module.GetDisplayTimesVector(), {2.0, 5.0, 5.0});
    EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"2.000000", "5.000000", "5.000000", "-", "Manage..."}));

    // An empty list is stored as no presets: the menu keeps only its separator and "Manage...".
    Manage(
        [](wxDialog& dialog) {
            // The rows below move up after each deletion, so deleting row 0 three times empties
            // the list of three.
            DeleteRow(dialog, 0);
            DeleteRow(dialog, 0);
            DeleteRow(dialog, 0);
        },
        wxID_OK);
    EXPECT_TRUE(doc->m_data_module.GetDisplayTimesVector().empty());
    EXPECT_EQ(MenuLabels(), (std::vector<std::string>{"-", "Manage..."}));
}

} // namespace displaytimedialog
