// The Channel Math and cross-time set-ups: opened from the main chart's "Setup Function" on a
// document, and on plain settings for their lists, the expression check, the keypad, the typed
// keys, what OK stores and what Cancel leaves.
#include <clocale>
#include <cmath>
#include <dlfcn.h>
#include <string>

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "common/TraceLog.h"
#include "common/ui/CFloatSpin.h"
#include "setup/SetupSettings.h"
#include "setup/ui/CArithmeticSetupDlg.h"
#include "setup/ui/CCrossTimeChannelSetupDlg.h"
#include "setup/ui/SetupDialogFixture.h"

using testsupport::ClickButton;
using testsupport::FindControl;
using testsupport::SetControlValue;

namespace {

// The expression field and the check button carry the same ids in both dialogs, which lets the
// tests below run one body over Channel Math and cross-time. Title and units are looked up in
// Channel Math alone.
constexpr int ID_EXPRESSION = 16432;
constexpr int ID_TITLE = 16431;
constexpr int ID_UNITS = 16433;
constexpr int ID_CHECK = 16434;
// What follows the head is the expression up to the place where the parser stopped: "A+" is
// reported as the head plus "A+", while "X1" fails on its first letter and leaves nothing after
// the head. The blank before the line break belongs to the compared text.
const std::string ERROR_HEAD = "Error Parsing Channel Math Function after \n";

wxTextCtrl& Expression(wxWindow& dialog) { return *FindControl<wxTextCtrl>(dialog, ID_EXPRESSION); }

// Channel Math lists A to H, in the order the dialog makes them.
wxComboBox& MathList(wxWindow& dialog, int letter)
{
    // The lookup goes by position among the combo boxes, 0 for A up to 7 for H. A combo box put
    // ahead of them in the dialog would shift these letters and make the tests read the wrong
    // list.
    return *testsupport::FindControlOfType<wxComboBox>(dialog, static_cast<size_t>(letter));
}

// Reads the channel ids from the entries' client data, where they are kept as pointer-sized
// integers, so the comparisons do not depend on the texts shown.
std::vector<int> ListIds(const wxComboBox& combo)
{
    std::vector<int> ids;
    for (unsigned i = 0; i < combo.GetCount(); ++i)
        ids.push_back(static_cast<int>(reinterpret_cast<wxIntPtr>(combo.GetClientData(i))));
    return ids;
}

// Yields the id of the chosen entry, not its position, or -1 when nothing is chosen. The position
// is tested before the cast to unsigned, because wxNOT_FOUND would otherwise turn into a huge
// index.
int SelectedId(const wxComboBox& combo)
{
    const int at = combo.GetSelection();
    return at < 0 ? -1 : static_cast<int>(reinterpret_cast<wxIntPtr>(combo.GetClientData(static_cast<unsigned>(at))));
}

CFloatSpin& Spin(wxWindow& dialog, int id) { return *FindControl<CFloatSpin>(dialog, id); }

// Text typed into a spin's field, as the GTK control takes it.
void TypeIntoSpin(CFloatSpin& spin, const std::string& text)
{
    using SetText = void (*)(void*, const char*);
    // The GTK function is looked up by name among the libraries already loaded, so no GTK header
    // is needed here, and the static keeps the address for later calls. Text set this way lands in
    // the native field without passing through the spin's own SetValue.
    static const auto set_text = reinterpret_cast<SetText>(dlsym(RTLD_DEFAULT, "gtk_entry_set_text"));
    ASSERT_NE(set_text, nullptr);
    set_text(spin.GetHandle(), text.c_str());
}

// The two set-ups on plain settings, without a document.
class ExpressionSetup : public ::testing::Test
{
protected:
    // Every test gets fresh settings. The tests rely on them offering the source channels 0, 1, 65
    // and 96 and on computed channels counting from id 128.
    void SetUp() override { settings = setuptest::SourceSettings(); }
    void TearDown() override
    {
        // The locale belongs to the whole process. Resetting it here rather than at the end of a
        // test also covers a test that stops early through a failed assertion or a skip; the trace
        // path below is cleared for the same reason.
        std::setlocale(LC_ALL, "C");
        SetTraceLogPath(wxString());
    }
    template <typename Dialog> std::unique_ptr<Dialog> Open(int index)
    {
        auto dialog = std::make_unique<Dialog>(nullptr);
        dialog->SetDialogParameters(&settings, index);
        return dialog;
    }
    // Dialogs read from and write back to this one object, so a reference to one of its records,
    // taken before a dialog opens, shows afterwards what was stored.
    CAcquisitionSettings settings;
};

TEST_F(ExpressionSetup, ListsOfferTheChannelsBeforeTheComputedChannel)
{
    settings.m_comp_settings[3].m_raw_ch[0] = 129;
    settings.m_comp_settings[3].m_raw_ch[1] = 131; // not offered to channel 3
    settings.m_comp_settings[3].m_param[3] = 2.5;  // names no channel
    struct Case
    {
        int index;
        std::vector<int> ids;
    };
    // Computed channel i has the id 128 + i, and a record is offered those with a lower index.
    // Index 0 gets the four sources; index 3 also gets 128, 129 and 130 but not its own 131, so a
    // channel cannot take itself or a later one as input.
    const Case cases[] = {{0, {0, 1, 65, 96}}, {3, {0, 1, 65, 96, 128, 129, 130}}};
    for (const Case& c : cases) {
        auto math = Open<CArithmeticSetupDlg>(c.index);
        auto cross = Open<CCrossTimeChannelSetupDlg>(c.index);
        for (int letter = 0; letter < 8; ++letter)
            EXPECT_EQ(ListIds(MathList(*math, letter)), c.ids) << c.index << " " << letter;
        for (int id : {10003, 10006, 10010, 10014, 10018})
            EXPECT_EQ(ListIds(*FindControl<wxComboBox>(*cross, id)), c.ids) << c.index << " " << id;
    }
    // Channel Math selects the wanted channel or else the first; cross-time only an exact match.
    auto math = Open<CArithmeticSetupDlg>(3);
    EXPECT_EQ(SelectedId(MathList(*math, 0)), 129);
    // The stored 131 is not on the list, so Channel Math falls back to the first entry, id 0.
    // Cross-time, given the same record, leaves its list without a selection. The difference
    // decides what OK writes: a fallback is stored, while a missing selection keeps the old id.
    EXPECT_EQ(SelectedId(MathList(*math, 1)), 0);
    auto cross = Open<CCrossTimeChannelSetupDlg>(3);
    EXPECT_EQ(SelectedId(*FindControl<wxComboBox>(*cross, 10006)), 129);
    EXPECT_EQ(FindControl<wxComboBox>(*cross, 10010)->GetSelection(), wxNOT_FOUND);
    EXPECT_EQ(FindControl<wxComboBox>(*cross, 10003)->GetSelection(), wxNOT_FOUND);
}

TEST_F(ExpressionSetup, ChannelMathStoresSourcesExtraChannelsTitleAndUnits)
{
    CCompChannelSettings& record = settings.m_comp_settings[2];
    record.m_fn_type = 6;
    record.m_sub_fn_type = 0;
    record.m_param[1] = 7.5;
    record.m_label = wxT("Math(ch1)");
    record.m_fn_str = wxT("A+B");
    record.m_raw_ch[0] = 1;
    record.m_raw_ch[1] = 65;
    record.m_raw_ch[2] = -1;
    record.m_raw_ch[3] = 300;
    settings.m_comp_units[2].SetTitle(wxString());
    settings.m_comp_units[2].m_default_title = wxT("Math");
    settings.m_comp_units[2].m_unit_name = wxT("mV");

    // Fewer than four extra entries: E to H show A's channel and OK stores exactly four.
    record.m_extra_param = {96.0};
    const CCompChannelSettings before = record;
    {
        auto dialog = Open<CArithmeticSetupDlg>(2);
        // Letters 4 to 7 are E to H. The single stored 96 is not used for E: a short list counts
        // as missing as a whole, and the four take A's id 1.
        for (int letter = 4; letter < 8; ++letter)
            EXPECT_EQ(SelectedId(MathList(*dialog, letter)), 1) << letter;
        EXPECT_EQ(FindControl<wxTextCtrl>(*dialog, ID_TITLE)->GetValue(), wxT("Math"));
        EXPECT_EQ(Expression(*dialog).GetInsertionPoint(), 3);
        ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(*dialog, ID_UNITS), "uV"));
        ASSERT_TRUE(SetControlValue(&MathList(*dialog, 5), "ch96"));
        dialog->GetSettings(&settings);
    }
    // Letter 5 is F, the second of the extra channels, so the chosen 96 lands at position 1 among
    // the values of 1 taken over from A.
    EXPECT_EQ(record.m_extra_param, (std::vector<double> {1.0, 96.0, 1.0, 1.0}));
    EXPECT_EQ(record.m_raw_ch[0], 1);
    EXPECT_EQ(record.m_raw_ch[1], 65);
    EXPECT_EQ(record.m_raw_ch[2], 0); // not offered: the first entry
    EXPECT_EQ(record.m_raw_ch[3], 0);
    // The shown default name becomes the user title.
    EXPECT_EQ(settings.m_comp_units[2].m_user_title, wxT("Math"));
    EXPECT_EQ(settings.m_comp_units[2].m_unit_name, wxT("uV"));
    EXPECT_EQ(record.m_fn_str, wxT("A+B"));
    EXPECT_EQ(record.m_fn_type, before.m_fn_type);
    EXPECT_EQ(record.m_sub_fn_type, before.m_sub_fn_type);
    EXPECT_EQ(record.m_label, before.m_label);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(record.m_param[i], before.m_param[i]) << i;

    // Six entries keep their first four (as chosen).
    record.m_extra_param = {65.0, 96.0, 128.0, 0.0, 5.0, 6.0};
    Open<CArithmeticSetupDlg>(2)->GetSettings(&settings);
    EXPECT_EQ(record.m_extra_param, (std::vector<double> {65.0, 96.0, 128.0, 0.0}));
}

TEST_F(ExpressionSetup, CheckCasesForBothSetups)
{
    struct Case
    {
        const char* text;
        int math;  // -1 passes, 0 empty, 1 fails
        int cross;
        const char* shown; // the expression part of the error message
    };
    // E and T exist in Channel Math but not in cross-time, hence the split result of "E*T". A null
    // in the last column leaves the message text unchecked and compares just the caption. The 1
    // for a failure is a mark of this table, not the position that CheckFunction returns.
    const Case cases[] = {
        {"A+B", -1, -1, ""}, {"A+", 1, 1, "A+"}, {"X1", 1, 1, ""},  {"sin()", 1, 1, nullptr},
        {"sin(A)", -1, -1, ""}, {"", 0, 0, ""}, {"E*T", -1, 1, nullptr},
    };
    auto math = Open<CArithmeticSetupDlg>(1);
    auto cross = Open<CCrossTimeChannelSetupDlg>(1);
    for (wxDialog* dialog : {static_cast<wxDialog*>(math.get()), static_cast<wxDialog*>(cross.get())}) {
        const bool is_math = dialog == math.get();
        for (const Case& c : cases) {
            const int expected = is_math ? c.math : c.cross;
            testsupport::ScopedDialogExpectations expectations;
            Expression(*dialog).ChangeValue(wxString::FromUTF8(c.text));
            if (expected == -1) {
                testsupport::ExpectMessageBox(wxID_OK, {"Function OK!", "Message Dialog"});
            } else if (expected == 1) {
                testsupport::MessageBoxCheck check;
                check.caption = "Message Dialog";
                if (c.shown)
                    check.message = ERROR_HEAD + c.shown;
                testsupport::ExpectMessageBox(wxID_OK, check);
            }
            ASSERT_TRUE(ClickButton(*dialog, ID_CHECK));
            EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u) << c.text;
            // OK closes only on a passing expression.
            if (expected == 1)
                testsupport::ExpectMessageBox(wxID_OK);
            // TransferDataFromWindow is what OK runs. It checks the expression again, so a failing
            // one shows its message a second time and needs a second answer, while a passing one
            // goes through without the "Function OK!" box. An empty one is refused too.
            EXPECT_EQ(dialog->TransferDataFromWindow(), expected == -1) << c.text << " " << is_math;
        }
    }
    // The caret stands at the error.
    testsupport::ScopedDialogExpectations expectations;
    Expression(*math).ChangeValue(wxT("A+B+"));
    testsupport::ExpectMessageBox(wxID_OK);
    // CheckFunction returns -1 for a passing expression and the position of the error for a
    // failing one. "A+B+" lacks an operand at its end, so that position is 4, the length of the
    // text.
    const int at = static_cast<CArithmeticSetupDlg&>(*math).CheckFunction();
    EXPECT_EQ(at, 4);
    EXPECT_EQ(Expression(*math).GetInsertionPoint(), 4);
}

TEST_F(ExpressionSetup, DecimalPointWhateverTheLocale)
{
    // setlocale returns null when the locale is not installed, and then there is nothing to test.
    // German writes a decimal comma, so number parsing that follows the C locale would read "2.5"
    // wrongly.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    auto math = Open<CArithmeticSetupDlg>(1);
    testsupport::ScopedDialogExpectations expectations;
    Expression(*math).ChangeValue(wxT("2.5*A"));
    EXPECT_EQ(math->CheckFunction(), -1);
    Expression(*math).ChangeValue(wxT("2,5*A"));
    testsupport::ExpectMessageBox(wxID_OK);
    EXPECT_NE(math->CheckFunction(), -1);
}

TEST_F(ExpressionSetup, KeypadReplacesTheSelection)
{
    auto math = Open<CArithmeticSetupDlg>(1);
    auto cross = Open<CCrossTimeChannelSetupDlg>(1);
    for (wxDialog* dialog : {static_cast<wxDialog*>(math.get()), static_cast<wxDialog*>(cross.get())}) {
        wxTextCtrl& e = Expression(*dialog);
        e.ChangeValue(wxT("A-2"));
        e.SetSelection(0, 1);
        ASSERT_TRUE(ClickButton(*dialog, 16392));
        EXPECT_EQ(e.GetValue(), wxT("B-2"));
        EXPECT_EQ(e.GetInsertionPoint(), 1);
        e.SetInsertionPointEnd();
        ASSERT_TRUE(ClickButton(*dialog, 16425)); // +
        ASSERT_TRUE(ClickButton(*dialog, 16410)); // sqrt
        EXPECT_EQ(e.GetValue(), wxT("B-2+sqrt()"));
        // "B-2+" has four characters and "sqrt()" six, so 10 is the end of the text: after a
        // function key the caret stands behind the closing bracket, not between the two.
        EXPECT_EQ(e.GetInsertionPoint(), 10);
    }
    // The keys of E to H and of the time belong to Channel Math only.
    EXPECT_NE(math->FindWindow(16422), nullptr);
    EXPECT_EQ(cross->FindWindow(16422), nullptr);
    EXPECT_EQ(cross->FindWindow(16414), nullptr);
}

TEST_F(ExpressionSetup, CharactersTypedOnAChannelListGoToTheExpression)
{
    auto math = Open<CArithmeticSetupDlg>(1);
    // Simulated keys go to whatever window has the focus on the desktop, so the dialog has to be
    // really shown and raised, unlike in the tests above.
    math->Show();
    math->Raise();
    wxComboBox& list = MathList(*math, 1);
    wxTextCtrl& e = Expression(*math);
    e.ChangeValue(wxT("A"));
    e.SetInsertionPointEnd();
    list.SetFocus();
    // GTK hands over the focus through events. Typing before it has arrived would send the
    // characters elsewhere.
    ASSERT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == &list; }));
    wxUIActionSimulator sim;
    ASSERT_TRUE(sim.Text("+2*B"));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return e.GetValue() == wxT("A+2*B"); })) << e.GetValue();
    // Text fields keep their own characters.
    wxTextCtrl& title = *FindControl<wxTextCtrl>(*math, ID_TITLE);
    title.ChangeValue(wxString());
    title.SetFocus();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return wxWindow::FindFocus() == &title; }));
    ASSERT_TRUE(sim.Text("x"));
    EXPECT_TRUE(testsupport::PumpUntil([&] { return title.GetValue() == wxT("x"); })) << title.GetValue();
    EXPECT_EQ(e.GetValue(), wxT("A+2*B"));
    math->Hide();
}

TEST_F(ExpressionSetup, CrossTimeNewRecordAndWhatOKStores)
{
    CCompChannelSettings& record = settings.m_comp_settings[2];
    record.m_fn_type = 15;
    record.m_sub_fn_type = 0;
    record.m_param[0] = 100.0;
    record.m_label = wxT("Cross");
    record.m_extra_param.clear();
    const CCompChannelSettings before = record;
    auto dialog = Open<CCrossTimeChannelSetupDlg>(2);
    // The four channels A to D own four ids each: 10006 + 4k is the channel list, 10007 + 4k the
    // statistic, and the two after it are number fields.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(FindControl<wxComboBox>(*dialog, 10007 + 4 * k)->GetStringSelection(), wxT("Mean"));
        EXPECT_EQ(Spin(*dialog, 10008 + 4 * k).GetValue(), 0.0);
        EXPECT_EQ(Spin(*dialog, 10009 + 4 * k).GetValue(), 0.0);
    }
    EXPECT_EQ(Spin(*dialog, 10005).GetValue(), 1.0);

    ASSERT_TRUE(SetControlValue(FindControl<wxComboBox>(*dialog, 10003), "ch1"));
    ASSERT_TRUE(SetControlValue(FindControl<wxComboBox>(*dialog, 10006), "ch65"));
    ASSERT_TRUE(SetControlValue(FindControl<wxComboBox>(*dialog, 10011), "Minimum"));
    ASSERT_TRUE(Spin(*dialog, 10001).SetValue(2.5));
    ASSERT_TRUE(SetControlValue(&Spin(*dialog, 10002), "3"));
    ASSERT_TRUE(Spin(*dialog, 10004).SetValue(-0.5));
    ASSERT_TRUE(SetControlValue(&Spin(*dialog, 10005), "250"));
    ASSERT_TRUE(SetControlValue(&Spin(*dialog, 10013), "250"));
    dialog->GetSettings(&settings);
    // Three entries per channel, then one for the whole. The statistic comes first in its group,
    // with Mean as 0, Maximum as 1 and Minimum as 2: "Minimum" for B goes to position 3 + 0 = 3.
    // Field 10013, the last of B, goes to 3 + 2 = 5, and field 10005 fills the thirteenth entry.
    EXPECT_EQ(record.m_extra_param,
              (std::vector<double> {0, 0, 0, 2, 0, 250, 0, 0, 0, 0, 0, 0, 250}));
    // The field ids do not follow the order of the parameters: 10001 is kept in m_param[2], 10002
    // in m_param[1], the channel of list 10003 in m_param[3] and 10004 in m_param[4].
    EXPECT_EQ(record.m_param[1], 3.0);
    EXPECT_EQ(record.m_param[2], 2.5);
    EXPECT_EQ(record.m_param[3], 1.0);
    EXPECT_EQ(record.m_param[4], -0.5);
    EXPECT_EQ(record.m_raw_ch[0], 65);
    EXPECT_EQ(record.m_param[0], before.m_param[0]);
    EXPECT_EQ(record.m_fn_type, before.m_fn_type);
    EXPECT_EQ(record.m_sub_fn_type, before.m_sub_fn_type);
    EXPECT_EQ(record.m_label, before.m_label);

    // Opened again and confirmed without edits, the record comes back as it was.
    const CCompChannelSettings stored = record;
    Open<CCrossTimeChannelSetupDlg>(2)->GetSettings(&settings);
    EXPECT_EQ(record.m_extra_param, stored.m_extra_param);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(record.m_param[i], stored.m_param[i]) << i;

    // Any other count of extra entries loads as new; a statistic of 1.9 shows "Maximum".
    record.m_extra_param.assign(12, 1.9);
    auto twelve = Open<CCrossTimeChannelSetupDlg>(2);
    EXPECT_EQ(FindControl<wxComboBox>(*twelve, 10007)->GetStringSelection(), wxT("Mean"));
    record.m_extra_param.assign(13, 1.9);
    auto thirteen = Open<CCrossTimeChannelSetupDlg>(2);
    EXPECT_EQ(FindControl<wxComboBox>(*thirteen, 10007)->GetStringSelection(), wxT("Maximum"));
    EXPECT_EQ(Spin(*thirteen, 10005).GetValue(), 1.9);
}

TEST_F(ExpressionSetup, ListsWithoutASelectionKeepTheStoredIds)
{
    CCompChannelSettings& record = settings.m_comp_settings[1];
    record.m_raw_ch[0] = -1;
    record.m_raw_ch[1] = 131;
    record.m_param[3] = -1.0;
    // Thirteen entries make this a record that is already set up, so no defaults take over. None
    // of the ids -1, 131 and -1.0 is offered to index 1, which leaves those lists without a
    // selection.
    record.m_extra_param.assign(13, 0.0);
    Open<CCrossTimeChannelSetupDlg>(1)->GetSettings(&settings);
    EXPECT_EQ(record.m_raw_ch[0], -1);
    EXPECT_EQ(record.m_raw_ch[1], 131);
    EXPECT_EQ(record.m_param[3], -1.0);
    record.m_param[3] = 2.5;
    Open<CCrossTimeChannelSetupDlg>(1)->GetSettings(&settings);
    EXPECT_EQ(record.m_param[3], 2.5);

    // A map without any channel below the computed channel: the lists stay empty and OK keeps
    // every stored id.
    CAcquisitionSettings bare;
    bare.m_comp_settings.assign(1, CCompChannelSettings());
    bare.m_comp_units.assign(1, CChannelUnitsSettings());
    CCompChannelSettings& only = bare.m_comp_settings[0];
    only.m_raw_ch[0] = 5;
    only.m_raw_ch[1] = -1;
    only.m_extra_param = {7.0, 8.0, 9.0, 10.0};
    only.m_param[3] = 4.0;
    for (int form = 0; form < 2; ++form) {
        std::unique_ptr<wxDialog> holder;
        if (form == 0) {
            auto math = std::make_unique<CArithmeticSetupDlg>(nullptr);
            math->SetDialogParameters(&bare, 0);
            EXPECT_EQ(MathList(*math, 0).GetCount(), 0u);
            math->GetSettings(&bare);
        } else {
            auto cross = std::make_unique<CCrossTimeChannelSetupDlg>(nullptr);
            cross->SetDialogParameters(&bare, 0);
            cross->GetSettings(&bare);
        }
        // With empty lists there is no first entry to fall back on, so Channel Math keeps the
        // stored ids here as well.
        EXPECT_EQ(only.m_raw_ch[0], 5) << form;
        EXPECT_EQ(only.m_raw_ch[1], -1) << form;
        EXPECT_EQ(only.m_param[3], 4.0) << form;
        // Checked for Channel Math alone: its four extra channels are kept, whereas four entries
        // are not a cross-time record and OK there writes thirteen of its own.
        if (form == 0) {
            EXPECT_EQ(only.m_extra_param, (std::vector<double> {7.0, 8.0, 9.0, 10.0}));
        }
    }
}

TEST_F(ExpressionSetup, IndexWithoutARecordFillsAndWritesNothing)
{
    for (int index : {-1, 5, 1000}) {
        const std::string text = setuptest::SettingsText(settings);
        auto math = Open<CArithmeticSetupDlg>(index);
        EXPECT_TRUE(Expression(*math).GetValue().empty());
        math->GetSettings(&settings);
        auto cross = Open<CCrossTimeChannelSetupDlg>(index);
        cross->GetSettings(&settings);
        EXPECT_EQ(setuptest::SettingsText(settings), text) << index;
    }
}

TEST_F(ExpressionSetup, SpinTextThatIsNoNumberIsNotTaken)
{
    settings.m_comp_settings[1].m_param[2] = 4.0;
    auto cross = Open<CCrossTimeChannelSetupDlg>(1);
    CFloatSpin& delay = Spin(*cross, 10001);
    EXPECT_EQ(delay.GetValue(), 4.0);
    // Three ways to be no usable number: "abc" does not parse, "nan" is accepted by C's number
    // parsing but is not a value, and "1e400" is larger than a double can hold.
    for (const char* text : {"abc", "nan", "1e400"}) {
        TypeIntoSpin(delay, text);
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectMessageBox(wxID_OK);
        delay.TakeTypedValue();
        EXPECT_EQ(delay.GetTextValue(), wxT("4")) << text;
    }
    cross->GetSettings(&settings);
    EXPECT_EQ(settings.m_comp_settings[1].m_param[2], 4.0);
    // Stored values beyond the ranges open at the nearest bound; not a number keeps the default.
    settings.m_comp_settings[1].m_param[1] = 5e6;
    // Infinity counts as a value past the lower end and is limited to -1e6, as 5e6 is to 1e6. NaN
    // has no nearest bound and leaves the field at 0.
    settings.m_comp_settings[1].m_param[4] = -std::numeric_limits<double>::infinity();
    settings.m_comp_settings[1].m_param[2] = std::nan("");
    auto far = Open<CCrossTimeChannelSetupDlg>(1);
    EXPECT_EQ(Spin(*far, 10002).GetValue(), 1.0e6);
    EXPECT_EQ(Spin(*far, 10004).GetValue(), -1.0e6);
    EXPECT_EQ(Spin(*far, 10001).GetValue(), 0.0);
}

TEST_F(ExpressionSetup, TraceLinesCarryTheExpressionAsTyped)
{
    testsupport::TempDir dir;
    const wxString path = wxString::FromUTF8(dir.File("trace.log"));
    SetTraceLogPath(path);
    settings.m_comp_settings[2].m_raw_ch[0] = 1;
    settings.m_comp_settings[2].m_raw_ch[1] = 65;
    settings.m_comp_settings[2].m_raw_ch[2] = 0;
    settings.m_comp_settings[2].m_raw_ch[3] = 96;
    // Percent signs are an ordinary part of the text here. If the expression were used as a format
    // string they would be read as conversions, so it has to be passed as an argument.
    settings.m_comp_settings[2].m_fn_str = wxT("A%sB%n");
    Open<CArithmeticSetupDlg>(2)->GetSettings(&settings);
    Open<CCrossTimeChannelSetupDlg>(2)->GetSettings(&settings);
    SetTraceLogPath(wxString());
    const std::string lines = "\t: ch1 = 1 ch2 = 65 ch3 = 0 ch4 = 96 fn_str = A%sB%n\n";
    EXPECT_EQ(testsupport::ReadAll(dir.File("trace.log")),
              "CArithmeticSetupDlg::GetSettings: m_cur_ch_index = 2 \n" + lines +
                  "CCrossTimeChannelSetupDlg::GetSettings: m_cur_ch_index = 2 \n" + lines);
}

// ---- Through the main chart's "Setup Function" on a document.

class ExpressionSetupOnChart : public setuptest::SetupDialogTest
{
};

TEST_F(ExpressionSetupOnChart, ChannelMathOKStoresAndTheChannelComputesIt)
{
    const int k = AddComputed(6, 0, 0);
    ShowChart();
    testsupport::ToolkitWarningWatch layout;
    testsupport::ScopedDialogExpectations expectations;
    // The lambda runs while the dialog is open, and wxID_OK is the answer given after it. It has
    // to be queued first, as SetupFunction opens the dialog modally and returns once it is closed.
    testsupport::ExpectDialog(
        "Channel Math Setup Dialog",
        [&](wxDialog& dialog) {
            EXPECT_EQ(dialog.GetId(), 16383);
            ASSERT_EQ(ListIds(MathList(dialog, 1)), (std::vector<int> {0, 1}));
            // SetSelection sends no event in wxWidgets, so B's channel reaches the record because
            // OK reads the lists themselves.
            MathList(dialog, 1).SetSelection(1);
            ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(dialog, ID_TITLE), "Sum"));
            ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(dialog, ID_UNITS), "mV"));
            ASSERT_TRUE(SetControlValue(&Expression(dialog), "2*A+B"));
            EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "channel_math.png"));
            dialog.Hide();
        },
        wxID_OK);
    SetupFunction(k);
    EXPECT_EQ(Record(k).m_fn_str, wxT("2*A+B"));
    EXPECT_EQ(Record(k).m_raw_ch[0], 0);
    EXPECT_EQ(Record(k).m_raw_ch[1], 1);
    EXPECT_EQ(Record(k).m_extra_param.size(), 4u);
    EXPECT_EQ(Units(k).GetTitle(), wxT("Sum"));
    EXPECT_EQ(Units(k).m_unit_name, wxT("mV"));

    ASSERT_EQ(doc->SetDisplayTime(), 0);
    int a_id = 0, b_id = 1, c_id = FIRST_COMPUTED + k;
    CDisplayChannel* a = doc->FindDsplChannelByMappedIndex(a_id);
    CDisplayChannel* b = doc->FindDsplChannelByMappedIndex(b_id);
    CDisplayChannel* c = doc->FindDsplChannelByMappedIndex(c_id);
    ASSERT_TRUE(a && b && c);
    ASSERT_GT(c->GetSize(), 10);
    bool differs = false;
    for (long i = 0; i < c->GetSize(); i += 7) {
        const double want = 2.0 * a->GetOfflineValueAtCursor(i) + b->GetOfflineValueAtCursor(i);
        EXPECT_NEAR(c->GetOfflineValueAtCursor(i), want, 1e-4 + 1e-4 * std::fabs(want)) << i;
        // Guards against data for which 2*A+B happens to equal A: then a channel that merely
        // copied its input would pass.
        differs = differs || std::fabs(want - a->GetOfflineValueAtCursor(i)) > 1e-3;
    }
    EXPECT_TRUE(differs);
}

TEST_F(ExpressionSetupOnChart, CancelAndRefusedInputLeaveTheDocumentsSettings)
{
    const int math = AddComputed(6, 0, 0);
    const int cross = AddComputed(15, 0, 1);
    ShowChart();
    const std::string before = SettingsText();
    {
        testsupport::ScopedDialogExpectations expectations;
        testsupport::ExpectDialog(
            "Channel Math Setup Dialog",
            [&](wxDialog& dialog) {
                ASSERT_TRUE(SetControlValue(&Expression(dialog), "A*3"));
                ASSERT_TRUE(SetControlValue(FindControl<wxTextCtrl>(dialog, ID_TITLE), "Changed"));
            },
            wxID_CANCEL);
        SetupFunction(math);
        testsupport::ExpectDialog(
            "Cross Time Channel Setup Dialog",
            [&](wxDialog& dialog) {
                EXPECT_EQ(dialog.GetId(), 10000);
                ASSERT_TRUE(SetControlValue(&Expression(dialog), "B"));
                ASSERT_TRUE(SetControlValue(&Spin(dialog, 10001), "9"));
            },
            wxID_CANCEL);
        SetupFunction(cross);
    }
    EXPECT_EQ(SettingsText(), before);

    // A failing expression is refused with its message and the dialog stays open; corrected,
    // OK goes through.
    testsupport::ToolkitWarningWatch layout;
    testsupport::ScopedDialogExpectations expectations;
    // Expect leaves the answer to the callback, unlike ExpectDialog with its fixed one, because it
    // is known only after the refused and the corrected try.
    testsupport::CDialogHook::Get().Expect([&](wxDialog& dialog) -> int {
        EXPECT_EQ(dialog.GetTitle(), wxT("Cross Time Channel Setup Dialog"));
        SetControlValue(&Expression(dialog), "A+E");
        // The unknown letter is where the parser stops.
        testsupport::ExpectMessageBox(wxID_OK, {ERROR_HEAD + "A+", "Message Dialog"});
        EXPECT_FALSE(dialog.TransferDataFromWindow());
        EXPECT_EQ(testsupport::CDialogHook::Get().PendingExpectations(), 0u);
        SetControlValue(&Expression(dialog), "A+B");
        FindControl<wxComboBox>(dialog, 10010)->SetSelection(1);
        Spin(dialog, 10002).SetValue(0.5);
        EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "cross_time.png"));
        dialog.Hide();
        // Does what wxWidgets does for the OK button: transfer first, and close with wxID_OK if
        // that succeeded.
        return dialog.TransferDataFromWindow() ? wxID_OK : wxID_CANCEL;
    });
    SetupFunction(cross);
    EXPECT_EQ(Record(cross).m_fn_str, wxT("A+B"));
    EXPECT_EQ(Record(cross).m_param[1], 0.5);
    EXPECT_EQ(Record(cross).m_extra_param.size(), 13u);
    EXPECT_EQ(Record(cross).m_raw_ch[0], 1);
}

} // namespace
