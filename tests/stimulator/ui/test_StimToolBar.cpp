// The stimulator toolbar under a parent that records the commands it receives.
#include "stimulator/ui/CStimToolBarPanel.h"

#include "common/ui/CFloatSpin.h"
#include "common/ui/mmMultiButton.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/mstream.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

using namespace stimlayout;
using testsupport::RunPendingEvents;

namespace stimtoolbar_test {

// Leaves the entry flags at the record's default, so tests that depend on frequency or time-off
// mode set them explicitly. A protocol is allowed when the mask bit of the same number is set.
CDacChannelSettings Output(int protocol, std::uint32_t features = 0, std::uint32_t mask = 0x7ff)
{
    CDacChannelSettings r;
    r.m_limits.m_protocol_mask = mask;
    r.m_limits.m_features = features;
    r.m_protocol = protocol;
    return r;
}

// The toolbar sits in a panel that stands in for the real owner. Events from Click() and Arrow()
// start at the button and climb through the toolbar, so what ends up in commands is what an owner
// would receive.
class ToolbarTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("toolbar"), wxPoint(0, 0), wxSize(1280, 120));
        parent = new wxPanel(frame);
        parent->Bind(wxEVT_BUTTON, [this](wxCommandEvent& e) { commands.push_back(e.GetId()); });
        parent->Bind(wxEVT_MENU, [this](wxCommandEvent& e) { commands.push_back(e.GetId()); });
        toolbar = new CStimToolBarPanel(parent);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(toolbar, 0, wxEXPAND | wxALL, 0);
        parent->SetSizer(sizer);
        // Takes the place of the open menu: it records the labels and, when choose is not 0, sends
        // that id to the toolbar as if the user had picked the entry. A value of 0 acts like
        // closing the menu without a choice.
        CStimToolBarPanel::SetPopupHook([this](wxWindow&, wxMenu& menu) {
            std::vector<std::string> labels;
            for (wxMenuItem* item : menu.GetMenuItems())
                labels.push_back(item->GetItemLabelText().utf8_string());
            menus.push_back(labels);
            if (choose) {
                wxCommandEvent e(wxEVT_MENU, choose);
                toolbar->GetEventHandler()->ProcessEvent(e);
            }
        });
    }
    void TearDown() override
    {
        // The hook is static and its lambda uses this fixture and its toolbar, so it is removed
        // before either goes away.
        CStimToolBarPanel::SetPopupHook(nullptr);
        frame->Destroy();
        RunPendingEvents();
    }
    // Handled synchronously, so the command has been recorded by the time this returns.
    void Click()
    {
        wxCommandEvent e(wxEVT_BUTTON, CStimToolBarPanel::ID_APPLY);
        e.SetEventObject(toolbar->GetApplyButton());
        toolbar->GetApplyButton()->GetEventHandler()->ProcessEvent(e);
    }
    // Imitates the drop-down part of the button, which opens the menu through the popup hook
    // instead of applying.
    void Arrow()
    {
        wxCommandEvent e(mmEVT_DROP_TOGGLE, CStimToolBarPanel::ID_APPLY);
        e.SetEventObject(toolbar->GetApplyButton());
        toolbar->GetApplyButton()->GetEventHandler()->ProcessEvent(e);
    }
    // Gives null for a row that has no control or whose control is not a CFloatSpin, so use it
    // only on rows known to have one.
    CFloatSpin* Spin(Row row) { return dynamic_cast<CFloatSpin*>(toolbar->GetControl(row)); }
    bool Shown(Row row) { return toolbar->GetControl(row)->IsShown(); }

    wxFrame* frame = nullptr;
    wxPanel* parent = nullptr;
    CStimToolBarPanel* toolbar = nullptr;
    std::vector<int> commands;
    std::vector<std::vector<std::string>> menus;
    int choose = 0;
};

} // namespace stimtoolbar_test

using namespace stimtoolbar_test;

TEST_F(ToolbarTest, SettingsStimulatorsAndTheApplyMenu)
{
    // An empty vector: nothing shown, the protocol entries kept, no menu.
    EXPECT_FALSE(toolbar->SetDacSettings({}));
    EXPECT_EQ(toolbar->GetProtocolChoice()->GetCount(), 5u);
    EXPECT_TRUE(toolbar->UpdateDACSettings().empty());
    EXPECT_FALSE(toolbar->LoadFromAcqSettings());
    Arrow();
    EXPECT_TRUE(menus.empty());

    // The result tells whether some output has a protocol other than Off: two Off outputs give
    // false, and one active output among them gives true.
    EXPECT_FALSE(toolbar->SetDacSettings({Output(0), Output(0)}));
    EXPECT_TRUE(toolbar->SetDacSettings({Output(0), Output(1)}));

    struct Case
    {
        size_t outputs;
        bool apply_now;
        std::vector<std::string> menu;
    };
    const Case cases[] = {
        {1, false, {"Stop"}},
        {1, true, {"Stop", "Apply Now"}},
        {2, false, {"Stop", "Apply All", "Stop All"}},
        {2, true, {"Stop", "Apply All", "Stop All", "Apply Now", "Apply All Now"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.outputs << " outputs, apply now " << c.apply_now);
        // Feature bit 3, the value 8, adds the Apply Now entries. The entries for all outputs
        // depend on the count instead, so only two outputs with this bit get the full menu of
        // five.
        toolbar->SetDacSettings(std::vector<CDacChannelSettings>(c.outputs, Output(1, c.apply_now ? 8u : 0u)));
        const bool several = c.outputs > 1;
        EXPECT_EQ(toolbar->GetStimChoice()->IsShown(), several);
        EXPECT_EQ(toolbar->GetApplyButton()->GetToolTipText(),
                  several ? wxT("hold shift key to fire all stimulators") : wxT(""));
        if (several) {
            EXPECT_EQ(toolbar->GetStimChoice()->GetString(0), wxT("Stim 1"));
            EXPECT_EQ(toolbar->GetStimChoice()->GetString(1), wxT("Stim 2"));
        }
        // The hook appends, so the list is emptied for each case to make the count of one
        // meaningful.
        menus.clear();
        Arrow();
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(menus[0], c.menu);
    }
}

TEST_F(ToolbarTest, CommandsReachTheParent)
{
    // Two outputs with feature bit 3 are the case in which the menu holds all five entries, so
    // each id sent below is one the user could pick.
    toolbar->SetDacSettings(std::vector<CDacChannelSettings>(2, Output(1, 8u)));
    Click();
    // The loop relies on the menu ids being consecutive from ID_STOP to ID_APPLY_ALL_NOW. One
    // click and five menu choices must give exactly six commands in order; a command handled twice
    // or swallowed by the toolbar would change the list.
    for (int id = CStimToolBarPanel::ID_STOP; id <= CStimToolBarPanel::ID_APPLY_ALL_NOW; ++id) {
        choose = id;
        Arrow();
    }
    EXPECT_EQ(commands, (std::vector<int>{16492, 16493, 16494, 16495, 16496, 16497}));

    EXPECT_EQ(toolbar->GetApplyButton()->GetLabel(), wxT("Apply"));
    toolbar->ChangeRecordingMode(true);
    EXPECT_EQ(toolbar->GetApplyButton()->GetLabel(), wxT("Fire"));
    toolbar->ChangeRecordingMode(false);
    EXPECT_EQ(toolbar->GetApplyButton()->GetLabel(), wxT("Apply"));
}

TEST_F(ToolbarTest, ProtocolsAndLayouts)
{
    {
        SCOPED_TRACE("a protocol the device does not allow is shown and stored as Off");
        // Mask 0x101 allows protocols 0 and 8, so the record's protocol 2 has no entry to select.
        CDacChannelSettings r = Output(2, 0, 0x101);
        toolbar->SetDacSettings({r});
        wxComboBox* protocols = toolbar->GetProtocolChoice();
        ASSERT_EQ(protocols->GetCount(), 2u);
        EXPECT_EQ(protocols->GetString(1), wxT("HV Train mA"));
        EXPECT_EQ(protocols->GetStringSelection(), wxT("Off"));
        EXPECT_EQ(toolbar->UpdateDACSettings()[0].m_protocol, 0);
    }
    {
        SCOPED_TRACE("custom protocols show only the button and the two choices");
        toolbar->SetDacSettings({Output(9), Output(2)});
        for (int row = 0; row < ROW_TOTAL; ++row) {
            // The toolbar does not have a control for every row, and Shown() would dereference
            // null for those.
            if (toolbar->GetControl(static_cast<Row>(row))) {
                EXPECT_FALSE(Shown(static_cast<Row>(row))) << row;
            }
        }
        EXPECT_TRUE(toolbar->GetStimChoice()->IsShown());
        // Choosing the second output and then Ramp: no count, width or frequency.
        ASSERT_TRUE(testsupport::SetControlValue(toolbar->GetStimChoice(), "Stim 2"));
        EXPECT_EQ(toolbar->m_stim_index, 1);
        EXPECT_TRUE(Shown(ROW_WIDTH));
        ASSERT_TRUE(testsupport::SetControlValue(toolbar->GetProtocolChoice(), "Ramp"));
        EXPECT_FALSE(Shown(ROW_COUNT));
        EXPECT_FALSE(Shown(ROW_WIDTH));
        EXPECT_FALSE(Shown(ROW_FREQUENCY));
        EXPECT_TRUE(Shown(ROW_RISE_TIME));
        EXPECT_EQ(toolbar->GetLabel(ROW_AMPLITUDE)->GetLabel(), wxT("A1"));
        // The changed protocol is written to the output at the selected index, here the second
        // one.
        EXPECT_EQ(toolbar->UpdateDACSettings()[1].m_protocol, 5);
    }
}

TEST_F(ToolbarTest, WriteBackConvertsUnits)
{
    {
        SCOPED_TRACE("frequency mode: 20 Hz with 10 ms");
        CDacChannelSettings r = Output(2);
        // In frequency mode the time off is derived: 20 Hz is a period of 50 ms, less the 10 ms
        // width leaves 40 ms, stored as 0.04 s.
        r.m_entry_flags = 1u;
        toolbar->SetDacSettings({r});
        ASSERT_TRUE(Spin(ROW_WIDTH)->SetValue(10.0));
        ASSERT_TRUE(Spin(ROW_FREQUENCY)->SetValue(20.0));
        const CDacChannelSettings& out = toolbar->UpdateDACSettings()[0];
        EXPECT_FLOAT_EQ(out.m_pulse_width, 0.01f);
        EXPECT_NEAR(out.m_time_off, 0.04f, 1e-6);
    }
    {
        SCOPED_TRACE("time-off mode: 10 ms and 40 ms");
        CDacChannelSettings r = Output(2);
        // The reverse derivation: 10 ms + 40 ms is a period of 50 ms, and 1 / 0.05 s gives 20 Hz.
        // The same row holds either quantity, so its meaning depends on this flag.
        r.m_entry_flags = 0u;
        toolbar->SetDacSettings({r});
        ASSERT_TRUE(Spin(ROW_WIDTH)->SetValue(10.0));
        ASSERT_TRUE(Spin(ROW_FREQUENCY)->SetValue(40.0));
        EXPECT_NEAR(toolbar->UpdateDACSettings()[0].m_frequency, 20.0f, 1e-3);
    }
    {
        SCOPED_TRACE("hidden spins holding 0 never store an infinity");
        CDacChannelSettings r = Output(3);
        r.m_entry_flags = 1u;
        toolbar->SetDacSettings({r});
        // The range is widened first so that the spin accepts 0. Deriving a time off from it would
        // divide by zero, even though this protocol does not show the row.
        Spin(ROW_FREQUENCY)->SetRange(0.0, 1000.0);
        Spin(ROW_FREQUENCY)->SetValue(0.0);
        const CDacChannelSettings& out = toolbar->UpdateDACSettings()[0];
        EXPECT_TRUE(std::isfinite(out.m_time_off));
        EXPECT_TRUE(std::isfinite(out.m_frequency));
    }
    {
        SCOPED_TRACE("a width change of 2.5 ms travels unchanged into the text block");
        CDacChannelSettings r = Output(2, 1u << 15);
        // This field is in milliseconds both in the record and on the row, so no conversion to
        // seconds may happen on the way to the text.
        r.m_delta_pulse_width = 2.5f;
        toolbar->SetDacSettings({r});
        EXPECT_TRUE(Shown(ROW_DELTA_ON));
        EXPECT_EQ(Spin(ROW_DELTA_ON)->GetValue(), 2.5);
        const CDacChannelSettings& out = toolbar->UpdateDACSettings()[0];
        EXPECT_FLOAT_EQ(out.m_delta_pulse_width, 2.5f);
        wxMemoryOutputStream stream;
        out.WriteHeader(stream);
        const size_t size = stream.GetSize();
        std::string text(size, '\0');
        stream.CopyTo(text.data(), size);
        const size_t line = text.find("DAC_PARAMETERS:");
        ASSERT_NE(line, std::string::npos);
        std::vector<std::string> fields;
        size_t at = line;
        // Collects the values between the separators: each one starts after ": " and ends at the
        // next colon. Moving past the separator before the next search keeps the loop advancing,
        // and the limit of 24 stops it soon after the field of interest. If no colon follows,
        // substr() takes the rest of the text.
        while ((at = text.find(": ", at)) != std::string::npos && fields.size() < 24) {
            at += 2;
            fields.push_back(text.substr(at, text.find(':', at) - at));
        }
        ASSERT_GE(fields.size(), 23u);
        // Index 22 is the 23rd value after the tag. A conversion to seconds would have given
        // 0.0025 here.
        EXPECT_EQ(fields[22], "2.5000000000000000");
    }
}

TEST_F(ToolbarTest, Screenshot)
{
    testsupport::ToolkitWarningWatch warnings;
    CDacChannelSettings r = Output(1);
    r.m_amplitude = 1.5f;
    r.m_pulse_width = 0.002f;
    r.m_time_off = 0.008f;
    toolbar->SetDacSettings({r, Output(2)});
    parent->Layout();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "stim-toolbar.png"));
    // A layout with more groups widens the toolbar inside its parent.
    ASSERT_TRUE(testsupport::SetControlValue(toolbar->GetProtocolChoice(), "Train"));
    EXPECT_TRUE(Shown(ROW_INTER));
    // The last group's right edge is compared with the toolbar's own width. If choosing Train did
    // not make the toolbar grow, the added controls would be cut off at its border.
    EXPECT_GE(toolbar->GetSize().x, toolbar->GetControl(ROW_INTER)->GetRect().GetRight());
}
