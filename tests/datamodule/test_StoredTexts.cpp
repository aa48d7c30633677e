// What the user typed or kept comes back from a saved data file as it was: values kept as NaN,
// names holding separators or section keywords.
#include "DataFileFixture.h"

#include "model/CEvent.h"
#include "model/CMainWinChView.h"
#include "model/COutputSequence.h"
#include "model/SectionText.h"

#include <cmath>
#include <limits>

using namespace datafiletest;

namespace {

class StoredTexts : public DataFileTest
{
protected:
    // Saves the module (with its sequences) and opens the file again in the same module.
    void SaveAndOpen()
    {
        // A failed ASSERT returns from this helper only and the calling test runs on, so a test
        // still has to check sizes itself before it indexes what was read.
        const std::string path = File("stored.tvxdata");
        ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
        // Emptying both objects before the load means that whatever the checks find afterwards
        // came from the file and was not left over in memory.
        data.Reset();
        document.Reset();
        ASSERT_EQ(LoadDataFile(data, document, U(path), false), 0);
    }
};

TEST_F(StoredTexts, SettingsKeptAsNaNOrInfinityReadBackAsSuch)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    AddBlock(0, 10);
    // The ordinary 2.5 stands between the special values, so an entry that is dropped or moved
    // shows up as well as one that is misread.
    data.m_adv_analysis_settings[3].m_params = {std::numeric_limits<double>::quiet_NaN(), 2.5, -inf, inf};
    data.m_bp_data.m_calc_params = {1.0, std::numeric_limits<double>::quiet_NaN()};
    SaveAndOpen();
    ASSERT_EQ(data.m_bp_data.m_calc_params.size(), 2u);
    EXPECT_EQ(data.m_bp_data.m_calc_params[0], 1.0);
    // NaN compares unequal even to itself, so only isnan can confirm it; infinities compare equal
    // and go through EXPECT_EQ below.
    EXPECT_TRUE(std::isnan(data.m_bp_data.m_calc_params[1]));
    const std::vector<double>& params = data.m_adv_analysis_settings[3].m_params;
    ASSERT_EQ(params.size(), 4u);
    EXPECT_TRUE(std::isnan(params[0]));
    EXPECT_EQ(params[1], 2.5);
    EXPECT_EQ(params[2], -inf);
    EXPECT_EQ(params[3], inf);
}

// Names as users type them: separators of every section, the escape character, the sections'
// keywords, blanks at either end and characters beyond ASCII.
const std::vector<wxString>& AwkwardNames()
{
    // Several entries differ only slightly, because a parser can confuse them: END_MARKS is a
    // whole keyword line, "END_MARKS too" merely starts like one, and "\END_MARKS" already begins
    // with the escape character. A backslash at the end of a name, or right before a colon, must
    // not swallow the separator that follows it. The empty name has to keep its place in the list.
    static const std::vector<wxString> names = {
        wxT("Drug A: 10 uM"), wxT("a, b; c"), wxT("x^y"), wxT("back\\slash\\"), wxT("C:\\data\\:x"),
        wxT("  blanks at both ends  "), wxT("END_EVENT_VECTOR"), wxT("END_MARKS"), wxT("END_MARKS too"),
        wxT("\\END_MARKS"), wxT("BEGIN_SEQUENCE: x"), wxT("END_STATES"), wxT("SWEEP_GROUP_SETTING: 1: 2:"),
        wxT("END_SWEEP_GROUPS"), wxString::FromUTF8("Zugabe µM – Ü"), wxT("")};
    return names;
}

TEST_F(StoredTexts, EveryStoredNameComesBackUnchanged)
{
    AddBlock(0, 10);
    const std::vector<wxString>& names = AwkwardNames();
    // The lists start empty so that position i in each of them belongs to names[i], which the
    // index-based checks after the load rely on.
    data.m_sweep_groups.clear();
    data.m_events.clear();
    data.m_sequences.clear();
    data.m_preset_marks.clear();
    document.views.clear();
    for (size_t i = 0; i < names.size(); ++i) {
        CSweepGroup group;
        group.SetName(names[i]);
        group.AddSweep(2);
        // Each group gets its own second sweep, {2, 3} for the first name and {2, 7} for the
        // fifth, so members that land in the wrong group are noticed.
        group.AddSweep(static_cast<int>(3 + i));
        data.m_sweep_groups.push_back(group);

        CEvent event(100.0, 0, 1, 2.5, -1.0, true, 50);
        event.m_name = names[i];
        data.m_events.push_back(event);

        COutputSequence sequence;
        sequence.m_name = names[i];
        sequence.m_repeat = 2;
        // This is the id of the state built below: kind 36 with value 4 must give 36004. The
        // lookups after the load use the same sum, and at() throws if GetId() yields anything
        // else.
        sequence.m_state_ids = {36000 + static_cast<int>(i)};
        data.m_sequences.push_back(sequence);

        COutputState state;
        state.m_kind = 36;
        state.m_value = static_cast<int>(i);
        state.m_name = names[i];
        // The text is taken from the opposite end of the list. With 16 names, state 0 gets
        // names[15] and state 7 gets names[8], so name and text differ in every state and a mix-up
        // of the two fields cannot pass.
        state.m_text = names[names.size() - 1 - i];
        state.m_mark_ch = -2;
        data.m_states[state.GetId()] = state;

        data.m_preset_marks.push_back(names[i]);

        CMainWinChView view;
        view.m_name = names[i];
        document.views.push_back(view);
    }
    *data.GetAcquisitionSettings() = blocktest::MakeSettings({0, 1});
    CChannelUnitsSettings* units = data.GetChannelUnitsSettings(0);
    ASSERT_NE(units, nullptr);
    units->m_user_title = names[0];
    units->m_unit_name = wxT("mmHg: x");

    // These have to be copies, not references, since SaveAndOpen resets the originals before it
    // loads.
    const auto groups = data.m_sweep_groups;
    const auto events = data.m_events;
    const auto sequences = data.m_sequences;
    const auto states = data.m_states;
    const auto marks = data.m_preset_marks;
    SaveAndOpen();

    // The sizes are asserted first because the loop indexes all these lists by the same i.
    ASSERT_EQ(data.m_sweep_groups.size(), groups.size());
    ASSERT_EQ(data.m_events.size(), events.size());
    ASSERT_EQ(data.m_sequences.size(), sequences.size());
    ASSERT_EQ(data.m_preset_marks.size(), marks.size());
    ASSERT_EQ(document.views.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].utf8_string());
        EXPECT_EQ(data.m_sweep_groups[i], groups[i]);
        EXPECT_EQ(data.m_events[i].m_name, names[i]);
        EXPECT_EQ(data.m_events[i].GetHighValue(), 2.5);
        EXPECT_EQ(data.m_sequences[i], sequences[i]);
        EXPECT_EQ(data.m_states.at(36000 + static_cast<int>(i)), states.at(36000 + static_cast<int>(i)));
        EXPECT_EQ(data.m_preset_marks[i], marks[i]);
        EXPECT_EQ(document.views[i].m_name, names[i]);
    }
    // The settings are fetched again, as the pointer taken before the save may not outlive the
    // reset and load.
    ASSERT_NE(data.GetChannelUnitsSettings(0), nullptr);
    EXPECT_EQ(data.GetChannelUnitsSettings(0)->m_user_title, names[0]);
    EXPECT_EQ(data.GetChannelUnitsSettings(0)->m_unit_name, wxT("mmHg: x"));
}

// A line break is the one character no section line can hold: the writers refuse it, the save
// fails and the file saved before stays as it was.
TEST_F(StoredTexts, ALineBreakInANameIsRefusedByTheWriters)
{
    AddBlock(0, 10);
    const std::string path = File("kept.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
    const std::string before = ReadAll(path);

    // Each call expects a nonzero result and an unchanged file. Comparing inside EXPECT_TRUE keeps
    // a mismatch from printing both files in full.
    const auto refused = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_NE(SaveDataFile(data, document, U(path), false, true), 0);
        EXPECT_TRUE(ReadAll(path) == before);
    };
    data.m_sweep_groups.resize(1);
    data.m_sweep_groups[0].SetName(wxT("two\nlines"));
    refused("sweep group");
    // Each offending name is removed before the next is added; otherwise the earlier one alone
    // could cause the next refusal.
    data.m_sweep_groups.clear();
    data.m_preset_marks.push_back(wxT("two\r\nlines"));
    refused("preset mark");
    data.m_preset_marks.clear();
    CEvent event;
    event.m_name = wxT("a\nb");
    data.m_events.push_back(event);
    refused("event");
    data.m_events.clear();
    // With the bad names gone the same save succeeds, so the refusals came from the names and not
    // from the path or the module.
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);

    // A lone carriage return counts as a line break too, while a tab does not.
    EXPECT_TRUE(sectiontext::HasLineBreak(wxT("a\rb")));
    EXPECT_FALSE(sectiontext::HasLineBreak(wxT("a\tb")));
    EXPECT_NE(sectiontext::LineBreakMessage(wxT("sweep group name"), wxT("two\nlines")).Find(wxT("line break")),
              wxNOT_FOUND);
}

} // namespace
