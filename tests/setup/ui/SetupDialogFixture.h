// The harness of the set-up dialog tests: a document with analog inputs 0 and 1 over one stored
// block and computed channels added on them, the main chart over it wired to the program's chart
// dialogs (with the set-up floor's function set-ups), and "Setup Function" sent to a computed
// channel's strip as its menu would send it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/mstream.h>

#include "app/DocumentFixture.h"
#include "common/FunctionCatalogue.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CMainChartPanel.h"
#include "model/CAcquisitionSettings.h"
#include "model/CDisplayChannel.h"
#include "setup/ui/CFunctionSetupDialogs.h"
#include "support/GuiTestSupport.h"
#include "windows/ui/CWxChartDialogs.h"

namespace setuptest {

// Settings in their written text form.
inline std::string SettingsText(const CAcquisitionSettings& s)
{
    wxMemoryOutputStream out;
    s.WriteFile(out, 1.0, 0, 0);
    std::string text(out.GetSize(), '\0');
    out.CopyTo(text.data(), text.size());
    return text;
}

// The channel ids a drop-down offers, and the id of its selected entry (-1 for none).
inline std::vector<int> OfferedIds(const wxComboBox& combo)
{
    std::vector<int> ids;
    for (unsigned i = 0; i < combo.GetCount(); ++i)
        ids.push_back(static_cast<int>(reinterpret_cast<wxIntPtr>(combo.GetClientData(i))));
    return ids;
}
inline int ChosenId(const wxComboBox& combo)
{
    const int at = combo.GetSelection();
    return at < 0 ? -1 : OfferedIds(combo)[static_cast<size_t>(at)];
}

class SetupDialogTest : public doctest::DocumentTest
{
protected:
    static constexpr int FIRST_COMPUTED = 128;

    void SetUp() override
    {
        DocumentTest::SetUp();
        CDisplayChannel::ResetClassState();
        CChannelChart::m_current_ch_id = -1;
        CChannelChart::m_ch_fn_add = false;
        MakeInitialized();
        AddBlocks();
        ShowChannels({0, 1});
        program_dialogs.SetFunctionSetups(std::make_unique<CFunctionSetupDialogs>());
    }
    void TearDown() override
    {
        if (frame)
            frame->Destroy();
        testsupport::RunPendingEvents();
        DocumentTest::TearDown();
        CDisplayChannel::ResetClassState();
    }

    // The stored data: one block of 200 rows unless a test needs other samples.
    virtual void AddBlocks() { AddBlock(0, 200); }

    // Adds a computed channel of `function` (sub-function `sub`) on `source`, displayed; its index.
    int AddComputed(int function, int sub, int source)
    {
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        CChannelUnitsSettings units;
        const CCompChannelSettings record =
            doc->GetCompChannelSettings(m_Comp_fn_MENU_ID_START[function] + sub, source, &units);
        s.m_comp_units.push_back(units);
        s.m_comp_settings.push_back(record);
        const int k = static_cast<int>(s.m_comp_settings.size()) - 1;
        s.m_ch_displayed.set(static_cast<size_t>(FIRST_COMPUTED + k));
        doc->SetAcquisitionSettings(s, false, false);
        return k;
    }
    // Changes computed channel k's record in the document.
    template <typename Edit> void EditRecord(int k, Edit edit)
    {
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        edit(s.m_comp_settings[static_cast<size_t>(k)]);
        doc->SetAcquisitionSettings(s, false, false);
        // Storing the settings rebuilt the display channels: a shown chart takes the new ones, as
        // the main window has it do on the settings-changed event.
        if (panel)
            panel->ChangeView();
    }

    // The main chart over the document's channels, in a shown frame.
    void ShowChart()
    {
        doc->UpdateCurrentView();
        ASSERT_EQ(doc->SetDisplayTime(), 0);
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Main chart"));
        panel = new CMainChartPanel(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, doc.get());
        panel->SetChartDialogs(&program_dialogs);
        frame->SetClientSize(600, 500);
        frame->Show();
        testsupport::RunPendingEvents();
    }
    // The strip showing channel `id`; -1 when none does.
    int StripOf(int id) const
    {
        for (int i = 0; i < panel->GetStripCount(); ++i)
            if (panel->GetStrip(i)->GetDsplChannel() && panel->GetStrip(i)->GetDsplChannel()->GetMappedIndex() == id)
                return i;
        return -1;
    }
    // "Setup Function" from the strip of computed channel k.
    void SetupFunction(int k)
    {
        const int strip = StripOf(FIRST_COMPUTED + k);
        ASSERT_GE(strip, 0) << "no strip shows computed channel " << k;
        CChannelChart::m_current_ch_id = CMainChartPanel::ID_FIRST_STRIP + strip;
        wxCommandEvent event(wxEVT_MENU, ID_CH_SETUP_FUNCTION);
        panel->GetStrip(strip)->GetEventHandler()->ProcessEvent(event);
        testsupport::RunPendingEvents();
    }

    CCompChannelSettings& Record(int k) { return doc->GetAcquisitionSettings()->m_comp_settings[static_cast<size_t>(k)]; }
    CChannelUnitsSettings& Units(int k) { return doc->GetAcquisitionSettings()->m_comp_units[static_cast<size_t>(k)]; }
    // The document's settings in their written text form.
    std::string SettingsText() { return setuptest::SettingsText(*doc->GetAcquisitionSettings()); }

    CWxChartDialogs program_dialogs;
    wxFrame* frame = nullptr;
    CMainChartPanel* panel = nullptr;
};

} // namespace setuptest
