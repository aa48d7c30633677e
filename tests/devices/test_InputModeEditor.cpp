// The input-mode manager's editing without windows: the kind tables, built-in and editable modes,
// the range table that follows the high-pass choice, New, Rename, Delete, Save and mode switching.
#include "devices/Gen2Tables.h"
#include "devices/InputModeEditor.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<CChannelMode> ModesOf(std::span<const gen2::ModeEntry> entries)
{
    std::vector<CChannelMode> modes;
    for (const gen2::ModeEntry& e : entries) {
        CChannelMode mode(e.mode);
        mode.SetFilterAndOptions(static_cast<float>(e.high_pass), static_cast<float>(e.low_pass), 0);
        modes.push_back(mode);
    }
    return modes;
}

CChannelMode EditableMode(const char* name, int high_pass, int low_pass, int gain)
{
    Channel_Mode plain;
    plain.m_name = name;
    plain.m_gain = gain;
    CChannelMode mode(plain);
    mode.SetFilterAndOptions(static_cast<float>(high_pass), static_cast<float>(low_pass), 0);
    return mode;
}

std::vector<std::string> Texts(const CInputModeCombo& combo)
{
    std::vector<std::string> texts;
    for (const CInputModeCombo::Item& item : combo.items)
        texts.push_back(item.text.utf8_string());
    return texts;
}

std::vector<int> Data(const CInputModeCombo& combo)
{
    std::vector<int> data;
    for (const CInputModeCombo::Item& item : combo.items)
        data.push_back(item.data);
    return data;
}

// The Crane built-in modes plus two editable ones (indexes 4 and 5 are past the four fixed modes).
std::vector<CChannelMode> CraneModesWithEditable()
{
    std::vector<CChannelMode> modes = ModesOf(gen2::CraneBioModes());
    modes.erase(modes.begin() + 4, modes.end());
    modes.push_back(EditableMode("mine", 30, 150, 3));
    modes.push_back(EditableMode("  other", 3000, 1000, 7));
    return modes;
}

} // namespace

TEST(InputModeEditor, BuiltInModesShowTheirOwnValuesFromTheKindsTables)
{
    CInputModeEditor editor(CInputModeEditor::Form::BioAmplifier);
    std::vector<CChannelMode> modes = {EditableMode("dc", 0, 100, 2), EditableMode("ac", 300, 30, 2)};
    editor.SetModes(modes, 0, 2);
    EXPECT_EQ(Texts(editor.HighPassList()), (std::vector<std::string>{"DC"}));
    EXPECT_EQ(Data(editor.HighPassList()), (std::vector<int>{0}));
    EXPECT_EQ(Texts(editor.RangeList()), (std::vector<std::string>{"200.0"}));
    EXPECT_EQ(Data(editor.RangeList()), (std::vector<int>{2}));
    EXPECT_EQ(Texts(editor.LowPassList()), (std::vector<std::string>{"100"}));
    EXPECT_EQ(editor.RangeList().selection, 0);

    editor.SelectMode(1);
    EXPECT_EQ(Texts(editor.HighPassList()), (std::vector<std::string>{"0.3"}));
    EXPECT_EQ(Texts(editor.RangeList()), (std::vector<std::string>{"125.0"}));
    EXPECT_EQ(editor.CurrentMode(), 1);

    // Values in no table, gain indexes outside the range table: empty lists, nothing read past.
    modes = {EditableMode("odd", 77, 33, -1), EditableMode("far", 0, 10, 99)};
    editor.SetModes(modes, 0, 2);
    EXPECT_TRUE(editor.HighPassList().items.empty());
    EXPECT_TRUE(editor.RangeList().items.empty());
    EXPECT_EQ(Texts(editor.LowPassList()), (std::vector<std::string>{"33"}));
    editor.SelectMode(1);
    EXPECT_TRUE(editor.RangeList().items.empty());
    // Storing a mode with nothing to read keeps its gain and high-pass.
    const std::vector<CChannelMode>& result = editor.TakeResult();
    EXPECT_EQ(result[1].m_gain, 99);
    EXPECT_EQ(result[0].m_high_pass, 77);
}

TEST(InputModeEditor, EditableModesListEveryValueOfTheKind)
{
    struct Case
    {
        int kind;
        std::vector<std::string> hp_labels;
        std::vector<int> hp_data;
        size_t lp_count;
        std::vector<std::string> ranges; // of the mode's high-pass
    };
    const std::vector<Case> cases = {
        {2, {"DC", "0.03", "0.3", "3"}, {0, 30, 300, 3000}, 30,
         {"1000.0", "250.0", "125.0", "50.0", "25.0", "10.0", "5.0", "2.5"}},
        {7, {"DC", "0.03", "0.3", "3"}, {0, 30, 300, 3000}, 30,
         {"1000.0", "250.0", "125.0", "50.0", "25.0", "10.0", "5.0", "2.5"}},
        {3, {"0.05", "0.5", "5", "30", "100"}, {50, 500, 5000, 30000, 100000}, 31,
         {"250.0", "125.0", "50.0", "25.0", "12.5", "5.0", "2.5"}},
        {4, {"0.5", "5", "10", "100"}, {500, 5000, 10000, 100000}, 5, {"10.0", "200.0", "500.0", "1000.0"}},
        {5, {"0"}, {0}, 5, {"1.0", "2.0", "5.0", "10.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CInputModeEditor editor(CInputModeEditor::Form::BioAmplifier);
        // Index 5 is editable for every kind (at most five built-in modes).
        std::vector<CChannelMode> modes(6, EditableMode("x", 30, 20000, 1));
        editor.SetModes(modes, 5, c.kind);
        EXPECT_EQ(Texts(editor.HighPassList()), c.hp_labels);
        EXPECT_EQ(Data(editor.HighPassList()), c.hp_data);
        EXPECT_EQ(editor.LowPassList().items.size(), c.lp_count);
        EXPECT_EQ(editor.LowPassList().Text(), c.kind == 4 || c.kind == 5 ? "" : "20000");
        EXPECT_EQ(Texts(editor.RangeList()), c.ranges);
        for (size_t i = 0; i < editor.RangeList().items.size(); ++i)
            EXPECT_EQ(editor.RangeList().items[i].data, static_cast<int>(i));
        EXPECT_EQ(editor.RangeList().selection, 1);
    }

    // Kind 5 has no built-in mode: mode 0 lists everything too; kind 3 has five.
    CInputModeEditor editor(CInputModeEditor::Form::BioAmplifier);
    editor.SetModes(std::vector<CChannelMode>(1, EditableMode("x", 0, 5, 0)), 0, 5);
    EXPECT_EQ(editor.RangeList().items.size(), 4u);
    editor.SetModes(ModesOf(gen2::FinchModes()), 4, 3);
    EXPECT_EQ(editor.HighPassList().items.size(), 1u);
    EXPECT_EQ(Texts(editor.RangeList()), (std::vector<std::string>{"2.5"}));
}

TEST(InputModeEditor, HighPassChoiceSwapsTheRangeTableKeepingThePosition)
{
    CInputModeEditor editor(CInputModeEditor::Form::BioAmplifier);
    editor.SetModes(CraneModesWithEditable(), 4, 2); // "mine": 0.03 Hz, AC range index 3
    ASSERT_EQ(editor.HighPassList().Text(), "0.03");
    ASSERT_EQ(editor.RangeList().items.size(), 8u);
    editor.SelectHighPass(0); // DC
    EXPECT_EQ(Texts(editor.RangeList()),
              (std::vector<std::string>{"1000.0", "500.0", "200.0", "100.0", "50.0", "20.0", "10.0"}));
    EXPECT_EQ(editor.RangeList().selection, 3);
    EXPECT_EQ(editor.RangeList().Text(), "100.0");

    // From the eighth AC range (2.5 mV) to DC: the last DC range.
    editor.SelectHighPass(2);
    editor.SelectRange(7);
    ASSERT_EQ(editor.RangeList().Text(), "2.5");
    editor.SelectHighPass(0);
    EXPECT_EQ(editor.RangeList().Text(), "10.0");

    // Stored: gain = the range's index, high-pass = the value carried, options 0.
    editor.SelectLowPass(4);
    const std::vector<CChannelMode>& result = editor.TakeResult();
    EXPECT_EQ(result[4].m_gain, 6);
    EXPECT_EQ(result[4].m_high_pass, 0);
    EXPECT_EQ(result[4].m_low_pass, 50);
    EXPECT_EQ(result[4].m_options, 0u);
}

TEST(InputModeEditor, SwitchingNewRenameAndDeleteWorkOnTheCopy)
{
    CInputModeEditor editor(CInputModeEditor::Form::BioAmplifier);
    const std::vector<CChannelMode> original = CraneModesWithEditable();
    editor.SetModes(original, 4, 2);
    // Leading blanks go, in the list and in the modes.
    EXPECT_EQ(editor.ModeList().items[5].text, "other");
    EXPECT_EQ(editor.Modes()[5].m_name, "other");

    // Switching stores the values shown into the mode left.
    editor.SelectRange(0);
    editor.SelectMode(5);
    EXPECT_EQ(editor.Modes()[4].m_gain, 0);
    EXPECT_EQ(editor.CurrentMode(), 5);
    EXPECT_EQ(editor.HighPassList().Text(), "3");

    // New copies every value of the selected mode under the new name and selects it.
    EXPECT_FALSE(editor.NewMode(wxString()));
    ASSERT_TRUE(editor.NewMode("copy"));
    ASSERT_EQ(editor.Modes().size(), 7u);
    CChannelMode expected = editor.Modes()[5];
    expected.m_name = "copy";
    EXPECT_TRUE(editor.Modes()[6] == expected);
    EXPECT_EQ(editor.CurrentMode(), 6);
    EXPECT_EQ(editor.ModeList().selection, 6);

    EXPECT_FALSE(editor.RenameMode(wxString()));
    ASSERT_TRUE(editor.RenameMode("renamed"));
    EXPECT_EQ(editor.ModeList().items[6].text, "renamed");

    // Delete the first of three: the new first is selected; the only one: empty and -1.
    editor.SetModes({EditableMode("a", 0, 10, 0), EditableMode("b", 0, 10, 0), EditableMode("c", 0, 10, 0)}, 0, 5);
    ASSERT_TRUE(editor.DeleteMode());
    EXPECT_EQ(editor.ModeList().items.size(), 2u);
    EXPECT_EQ(editor.CurrentMode(), 0);
    EXPECT_EQ(editor.Modes()[0].m_name, "b");
    editor.SetModes({EditableMode("only", 0, 10, 0)}, 0, 5);
    ASSERT_TRUE(editor.DeleteMode());
    EXPECT_TRUE(editor.Modes().empty());
    EXPECT_EQ(editor.CurrentMode(), -1);
    // With no mode every operation does nothing.
    EXPECT_FALSE(editor.NewMode("x"));
    EXPECT_FALSE(editor.RenameMode("x"));
    EXPECT_FALSE(editor.DeleteMode());
    editor.Save();
    EXPECT_TRUE(editor.TakeResult().empty());

    // An index past the list selects nothing.
    editor.SetModes(original, 40, 2);
    EXPECT_EQ(editor.CurrentMode(), -1);
}

TEST(InputModeEditor, HundredsOfModesListAndSwitch)
{
    std::vector<CChannelMode> modes;
    for (int i = 0; i < 500; ++i)
        modes.push_back(EditableMode(("m" + std::to_string(i)).c_str(), 300, 100, i % 8));
    CInputModeEditor editor(CInputModeEditor::Form::BioAmplifier);
    editor.SetModes(modes, 499, 2);
    EXPECT_EQ(editor.ModeList().items.size(), 500u);
    EXPECT_EQ(editor.RangeList().selection, 499 % 8);
    editor.SelectMode(250);
    EXPECT_EQ(editor.RangeList().selection, 250 % 8);
}

TEST(InputModeEditor, PlainFormKeepsTheRangeAsThousandOverRange)
{
    CInputModeEditor editor(CInputModeEditor::Form::Plain);
    ASSERT_EQ(Texts(editor.RangeList()),
              (std::vector<std::string>{"1000.0", "250.0", "125.0", "50.0", "25.0", "12.5", "5.0", "2.5"}));
    CChannelMode a = EditableMode("a", 300, 150, 80);
    a.m_options = 1;
    CChannelMode b = EditableMode("b", 12345, 77, 3); // values in no list
    editor.SetModes({a, b}, 0);
    EXPECT_EQ(editor.RangeList().Text(), "12.5");
    EXPECT_EQ(editor.HighPassList().Text(), "0.3");
    EXPECT_EQ(editor.LowPassList().Text(), "150");
    EXPECT_TRUE(editor.DrivenGround());

    // Mode b matches no list: the lists stay as they were; the check box follows bit 0.
    editor.SelectMode(1);
    EXPECT_EQ(editor.RangeList().Text(), "12.5");
    EXPECT_EQ(editor.HighPassList().Text(), "0.3");
    EXPECT_EQ(editor.LowPassList().Text(), "150");
    EXPECT_FALSE(editor.DrivenGround());

    // OK hands the list back as it stands; Save stores the values shown.
    editor.SelectRange(5);
    editor.SetDrivenGround(true);
    EXPECT_EQ(editor.TakeResult()[1].m_gain, 3);
    editor.Save();
    const std::vector<CChannelMode>& saved = editor.TakeResult();
    EXPECT_EQ(saved[1].m_gain, 80);
    EXPECT_EQ(saved[1].m_high_pass, 300);
    EXPECT_EQ(saved[1].m_low_pass, 150);
    EXPECT_EQ(saved[1].m_options, 1u);
    // A gain index of 0 or below shows no range and reads nothing past a table.
    editor.SetModes({EditableMode("zero", 0, 10, 0), EditableMode("neg", 0, 10, -4)}, 1);
    EXPECT_EQ(editor.CurrentMode(), 1);
}

// Under a comma locale every range of the plain form is still read: Save stores 1000 / range
// (2.5 mV gives 400, 12.5 mV gives 80), and nothing is refused.
TEST(InputModeEditor, PlainFormReadsEveryRangeUnderACommaLocale)
{
    testsupport::CommaLocale comma;
    ASSERT_TRUE(comma.Active()) << "de_DE.UTF-8 is missing (scripts/install-deps.sh generates it)";
    CInputModeEditor editor(CInputModeEditor::Form::Plain);
    editor.SetModes({EditableMode("a", 300, 150, 1)}, 0);
    const int expected[] = {1, 4, 8, 20, 40, 80, 200, 400}; // 1000 / 1000, 250, ..., 2.5 mV
    for (int position = 0; position < 8; ++position) {
        editor.SelectRange(position);
        EXPECT_TRUE(editor.Save()) << editor.Refusal().utf8_string();
        EXPECT_TRUE(editor.Refusal().empty());
        EXPECT_EQ(editor.Modes()[0].m_gain, expected[position]) << editor.RangeList().Text().utf8_string();
    }
}
