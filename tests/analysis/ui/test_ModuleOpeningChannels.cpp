// Without a stored channel each analysis module opens on the first channel whose unit it
// measures: the action-potential module on a membrane voltage, the respiratory and metabolic
// modules on a breathing volume (litres before millilitres), the blood-pressure module on a
// pressure, or on a pulse wave rather than an ECG lead when the document has no pressure.
#include "analysis/ui/CAPcalculationsdialog.h"
#include "analysis/ui/CBPcalculationsdialog.h"
#include "analysis/ui/CMetabolicCalculationsDialog.h"
#include "analysis/ui/CRESPcalculationsdialog.h"

#include "datamodule/SignalBlocks.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "model/CDisplayChannel.h"
#include "support/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <wx/combobox.h>

#include <string>
#include <utility>
#include <vector>

namespace {

class ModuleOpeningChannel : public framecommands::FrameCommandTest
{
protected:
    void SetUp() override
    {
        CDisplayChannel::ResetClassState();
        FrameCommandTest::SetUp();
    }
    void TearDown() override
    {
        FrameCommandTest::TearDown();
        CDisplayChannel::ResetClassState();
    }

    // One block at 100 points per second of channels titled and in the units given, in id order.
    void MakeChannels(const std::vector<std::pair<const char*, const char*>>& channels)
    {
        std::vector<signaltest::Signal> signals(channels.size(), [](int i) { return static_cast<float>(i % 100); });
        signaltest::AddSignalBlock(doc->m_data_module, 0, 1000, signals, 100.0);
        doc->m_data_module.UpdateTotalRecordingTime();
        CAcquisitionSettings s = *doc->GetAcquisitionSettings();
        for (size_t k = 0; k < channels.size(); ++k) {
            s.m_analog_units[k].SetTitle(wxString::FromUTF8(channels[k].first));
            s.m_analog_units[k].m_unit_name = wxString::FromUTF8(channels[k].second);
        }
        doc->SetAcquisitionSettings(s, false, false);
        doc->UpdateCurrentView();
        doc->SetDisplayTime();
    }

    // The channel title `Dialog` shows in the combo `pick` returns, once opened on the document.
    template <typename Dialog, typename Pick> std::string Opened(const wchar_t* caption, Pick pick)
    {
        auto* dialog = new Dialog(nullptr, wxID_ANY, caption);
        dialog->UpdateDialogWithData(doc.get());
        dialog->Show();
        testsupport::RunPendingEvents();
        const std::string shown = pick(*dialog)->GetStringSelection().utf8_string();
        dialog->Destroy();
        testsupport::RunPendingEvents();
        return shown;
    }
    std::string ApChannel()
    {
        return Opened<CAPcalculationsdialog>(L"Action Potential Calculations Dialog",
                                             [](CAPcalculationsdialog& d) { return d.m_channel_combo; });
    }
    std::string RespChannel()
    {
        return Opened<CRESPcalculationsdialog>(L"Respiratory Calculations Dialog",
                                               [](CRESPcalculationsdialog& d) { return d.m_volume_combo; });
    }
    std::string MetabolicVolume()
    {
        auto* dialog = new CMetabolicCalculationsDialog(nullptr, 0, wxID_ANY, wxT("Metabolic Calculations Dialog"));
        dialog->UpdateDialogWithData(doc.get());
        testsupport::RunPendingEvents();
        const std::string shown =
            dialog->m_channel_combos[CMetabolicSetup::VOLUME]->GetStringSelection().utf8_string();
        dialog->Destroy();
        testsupport::RunPendingEvents();
        return shown;
    }
    std::string BpChannel()
    {
        return Opened<CBPcalculationsdialog>(L"Blood Pressure Calculations Dialog",
                                             [](CBPcalculationsdialog& d) { return d.m_pressure_channel_combo[0]; });
    }
};

} // namespace

// A calcium channel in nM first, then a membrane voltage, a lung volume and a pressure.
TEST_F(ModuleOpeningChannel, EachModuleOpensOnAChannelOfItsKind)
{
    MakeChannels({{"Ca", "nM"}, {"Vm", "mV"}, {"Lung", "L"}, {"Paw", "cmH2O"}, {"ABP", "mmHg"}});
    EXPECT_EQ(ApChannel(), "Vm");
    EXPECT_EQ(RespChannel(), "Lung");
    EXPECT_EQ(BpChannel(), "Paw"); // the first channel in a pressure unit

    // A stored channel the document has wins.
    COfflineCalcData record = doc->GetAdvAnalysisTableSettings(7);
    record.m_channels = {0};
    doc->SetAdvAnalysisTableSettings(7, record);
    EXPECT_EQ(ApChannel(), "Ca");
}

// Two ECG leads and a finger pulse wave in "NU": no pressure, so the blood-pressure module opens
// on the pulse wave, not on the first lead; a document of leads only opens on the first lead.
TEST_F(ModuleOpeningChannel, WithoutAPressureTheBloodPressureModuleTakesThePulseWave)
{
    MakeChannels({{"II", "mV"}, {"V", "mV"}, {"PLETH", "NU"}});
    EXPECT_EQ(BpChannel(), "PLETH");
    EXPECT_EQ(ApChannel(), "II");
    EXPECT_EQ(RespChannel(), "PLETH");
}

// A metabolic cart's CO2 and O2 in %, its flow in L/s, a second O2 and the spirometer's volume
// in L: the metabolic module's volume is the spirometer's (it was the second O2, the fourth
// channel), as the respiratory module's is; beside a heart's volume in mL both take the
// spirometer's in L.
TEST_F(ModuleOpeningChannel, TheBreathingModulesOpenOnTheBreathingVolume)
{
    MakeChannels({{"CO2", "%"}, {"O2", "%"}, {"Flow", "L/s"}, {"O2 (2)", "%"}, {"Spirometer", "L"}});
    EXPECT_EQ(MetabolicVolume(), "Spirometer");
    EXPECT_EQ(RespChannel(), "Spirometer");
}

TEST_F(ModuleOpeningChannel, TheBreathingModulesPreferLitresToAHeartsMillilitres)
{
    MakeChannels({{"LV Vol", "mL"}, {"CO2", "%"}, {"O2", "%"}, {"Spiro 1", "L"}, {"Spiro 2", "L"}});
    EXPECT_EQ(MetabolicVolume(), "Spiro 1");
    EXPECT_EQ(RespChannel(), "Spiro 1");
}
