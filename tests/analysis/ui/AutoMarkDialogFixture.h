// A document built in memory for the automatic-marking set-up dialogs: an ECG on channel 0 (shown
// over -1..2) and a pressure on channel 1 (0..200), 2900 samples at 1000 per second shown point
// for point, with three marks; and the main frame whose marking commands open the dialogs.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/richtext/richtextctrl.h>

#include "analysis/AutoMarkSignals.h"
#include "analysis/ui/AutoMarkDialogs.h"
#include "app/ui/CJournalPanel.h"
#include "datamodule/SignalBlocks.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "support/GuiTestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

namespace automarktest {

constexpr int POINTS = 2900;
constexpr double ECG_MAX = 2.0, ECG_MIN = -1.0;
constexpr double PRESSURE_MAX = 200.0, PRESSURE_MIN = 0.0;
// The marks' sample positions; their mark indices are read back from the document.
inline const std::vector<long> MARK_POINTS = {400, 1000, 2000};

// The main frame's marking commands, in the order of the marking kinds.
constexpr int ID_AUTOMARK_ECG = 11062;
constexpr int ID_AUTOMARK_PEAKS = 11063;
constexpr int ID_AUTOMARK_BP = 11065;
constexpr int ID_AUTOMARK_PV = 11066;

class AutoMarkDialogTest : public framecommands::FrameCommandTest
{
protected:
    void SetUp() override
    {
        CDisplayChannel::ResetClassState();
        FrameCommandTest::SetUp();
        program_dialogs.SetAutoMarkOpener(&ShowAutoMarkDialog);
    }
    void TearDown() override
    {
        FrameCommandTest::TearDown();
        CDisplayChannel::ResetClassState();
    }

    // The recording: `channels` of ECG and pressure (1: the ECG only), each shown point for point
    // but the channel `without_display`, which has no display channel, with or without the three
    // marks.
    void MakeRecording(int channels = 2, bool marks = true, int without_display = -1)
    {
        const std::deque<float> ecg = EcgPoints(POINTS);
        std::vector<signaltest::Signal> signals = {[ecg](int i) { return ecg[static_cast<size_t>(i)]; }};
        if (channels > 1)
            signals.push_back(Pressure);
        CBlock& block = signaltest::AddSignalBlock(doc->m_data_module, 0, POINTS, signals, 1000.0);
        if (marks) {
            const wxString texts[] = {wxT("baseline"), wxT("drug A"), wxT("washout")};
            for (size_t k = 0; k < MARK_POINTS.size(); ++k)
                block.AddMark(texts[k], MARK_POINTS[k], -1);
        }
        doc->m_data_module.UpdateTotalRecordingTime();
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        s.m_analog_units[0].SetTitle(wxT("ECG"));
        s.m_analog_units[1].SetTitle(wxT("LV Pressure"));
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
        doc->SetDisplayTime();
        // Display channels copy no buffers: the one dropped goes before the others are filled.
        auto& shown = doc->m_data_module.m_display_channels;
        shown.erase(std::remove_if(shown.begin(), shown.end(),
                                   [=](const CDisplayChannel& c) { return c.GetMappedIndex() == without_display; }),
                    shown.end());
        for (int id = 0; id < channels; ++id) {
            if (id == without_display)
                continue;
            int key = id;
            CDisplayChannel* channel = doc->FindDsplChannelByMappedIndex(key);
            ASSERT_NE(channel, nullptr);
            ASSERT_EQ(channel->GetMappedIndex(), id);
            if (id == 0)
                FillDisplay(*channel, ecg, ECG_MAX, ECG_MIN);
            else
                FillDisplay(*channel, PressurePoints(POINTS), PRESSURE_MAX, PRESSURE_MIN);
        }
        CDisplayChannel::m_current_display_speed = 1000.0f;
    }
    std::vector<int> MarkIndices()
    {
        std::vector<int> out;
        for (const MarkValueTime& mark : *doc->GetMarkTimeVector(false))
            out.push_back(mark.m_mark_index);
        return out;
    }
    std::vector<std::string> MarkTexts()
    {
        std::vector<std::string> out;
        for (const CMark& mark : doc->m_data_module.m_block_list.front().GetMarks())
            out.push_back(mark.GetText().utf8_string());
        return out;
    }
    CMainFrame& BuildFrame()
    {
        CMainFrame& f = Build();
        f.SetChartDialogs(&program_dialogs);
        return f;
    }
    wxString JournalText() { return frame->GetJournalPanel()->m_journal_ctrl->GetValue(); }
    // Sends the frame's marking `command` twice, its dialog `title` set by `fill` each time: on
    // Cancel no mark and no journal text may come; on OK marks and the journal's `column` must.
    // The same through the item `label` of the Advanced menu, which must be there.
    void CancelThenOK(const wxString& label, const std::string& title, const std::function<void(wxDialog&)>& fill,
                      const wxString& column)
    {
        const int command = MenuCommand(wxT("Advanced"), label);
        ASSERT_NE(command, wxNOT_FOUND) << label;
        // The dialog as the menu opens it, filled in, is kept as a picture.
        wxString name = label.BeforeFirst(wxT('.')).Lower();
        name.Replace(wxT(" "), wxT("-"));
        const std::string picture = "menu-" + name.utf8_string() + ".png";
        CancelThenOK(command, title,
                     [&](wxDialog& d) {
                         fill(d);
                         EXPECT_TRUE(testsupport::SaveShownScreenshot(&d, picture));
                     },
                     column);
    }
    void CancelThenOK(int command, const std::string& title, const std::function<void(wxDialog&)>& fill,
                      const wxString& column)
    {
        const std::vector<std::string> marks_before = MarkTexts();
        const wxString journal_before = JournalText();
        {
            testsupport::ScopedDialogExpectations expectations;
            testsupport::ExpectDialog(title, fill, wxID_CANCEL);
            Send(command);
        }
        EXPECT_EQ(MarkTexts(), marks_before);
        EXPECT_EQ(JournalText(), journal_before);
        {
            testsupport::ScopedDialogExpectations expectations;
            testsupport::ExpectDialog(title, fill, wxID_OK);
            Send(command);
        }
        EXPECT_GT(MarkTexts().size(), marks_before.size());
        EXPECT_TRUE(JournalText().Contains(column)) << JournalText();
    }

    CWxChartDialogs program_dialogs;
};

// The controls of a dialog, found as a user finds them.
template <typename T> T& Control(wxWindow& dialog, int id)
{
    T* control = testsupport::FindControl<T>(dialog, id);
    if (!control)
        throw std::runtime_error("no control " + std::to_string(id));
    return *control;
}
inline wxCheckBox* CheckBox(wxWindow& dialog, const wxString& label)
{
    return static_cast<wxCheckBox*>(testsupport::FindNthControl(
        dialog,
        [&](wxWindow* w) { return dynamic_cast<wxCheckBox*>(w) && w->GetLabel() == label; }, 0));
}
inline void Tick(wxWindow& dialog, const wxString& label)
{
    EXPECT_TRUE(testsupport::SetControlValue(CheckBox(dialog, label), "1")) << label;
}
inline void Choose(wxWindow& dialog, int id, const std::string& text)
{
    EXPECT_TRUE(testsupport::SetControlValue(&Control<wxWindow>(dialog, id), text)) << text;
}
inline std::vector<std::string> Texts(const wxItemContainerImmutable& list)
{
    std::vector<std::string> out;
    for (unsigned i = 0; i < list.GetCount(); ++i)
        out.push_back(list.GetString(i).utf8_string());
    return out;
}
// Selects the journal entries with these texts.
inline void SelectEntries(wxListBox& list, const std::vector<wxString>& texts)
{
    list.DeselectAll();
    for (const wxString& text : texts) {
        const int at = list.FindString(text, true);
        EXPECT_NE(at, wxNOT_FOUND) << text;
        list.SetSelection(at);
    }
}

} // namespace automarktest
