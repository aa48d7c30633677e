// The telemetry configuration dialog under a display: as the receiver driver's confirmation step,
// and its file buttons with their failures.
#include "common/SafeSave.h"
#include "common/TraceLog.h"
#include "datamodule/CDataModule.h"
#include "devices/CtvxIbisDevice.h"
#include "devices/ui/TelemetryConfigurationDialog.h"
#include "support/GuiTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/wfstream.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using testsupport::ClickButton;
using testsupport::ExpectDialog;
using testsupport::FindControl;
using testsupport::SetControlValue;
using Dlg = TelemetryConfigurationDialog;

// The value field of channel box `box`, row `row` (nine text fields, box by box).
wxTextCtrl* Field(wxDialog& dialog, int box, int row)
{
    // Counts text fields in the order the search meets them: box 0 row 2 is field 2, and box 1 row
    // 0 is field 3. A text field added to the dialog ahead of these would shift every index.
    return testsupport::FindControlOfType<wxTextCtrl>(dialog, static_cast<size_t>(box * 3 + row));
}

wxStaticBox* ChannelBox(wxDialog& dialog, int box)
{
    // The jack box, twelve jack boxes, the configuration box, then the three channel boxes.
    return testsupport::FindControlOfType<wxStaticBox>(dialog, static_cast<size_t>(14 + box));
}

// Chooses `path` in the next file dialog and removes the file before the dialog answers, as when
// the file goes away between choosing and opening it.
void ExpectVanishingFile(const std::string& path)
{
    // The path is captured by value because the callback runs after this function has returned.
    testsupport::CDialogHook::Get().Expect([path](wxDialog& dialog) -> int {
        auto* files = dynamic_cast<wxFileDialogBase*>(&dialog);
        // Any other kind of dialog is cancelled, so that an unexpected window does not keep the
        // test waiting.
        if (!files)
            return wxID_CANCEL;
        EXPECT_TRUE(testsupport::SetChooserPath(*files, path));
        // The removal must follow the selection: the chooser is still given an existing file, and
        // the failure comes when the dialog under test opens it.
        wxRemoveFile(wxString::FromUTF8(path));
        return wxID_OK;
    });
}

class TelemetryDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log path and the confirmation are program-wide settings, so the former values are
        // kept for TearDown. The log goes into the temporary folder, where the first test also
        // finds the written settings file.
        previous_log = GetTraceLogPath();
        SetTraceLogPath(testsupport::U(folder.File("trace.log")));
        previous = SetTelemetrySettingsConfirmation(&confirmation);
    }
    void TearDown() override
    {
        // The confirmation is a member of this fixture and is destroyed after TearDown, so it has
        // to be unregistered here, before the program is left with a pointer to it.
        SetTelemetrySettingsConfirmation(previous);
        SetTraceLogPath(previous_log);
    }

    testsupport::ScopedDialogExpectations expectations;
    testsupport::TempDir folder;
    CTelemetryDialogConfirmation confirmation;
    CTelemetrySettingsConfirmation* previous = nullptr;
    wxString previous_log;
};

} // namespace

TEST_F(TelemetryDialogTest, ReceiverOffersTheChannelsConfirmedInTheDialog)
{
    // Nothing opens yet: the callback runs when the device is constructed below, since the driver
    // asks for confirmation in its constructor.
    ExpectDialog("Telemetry Configuration Dialog", [](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetId(), Dlg::ID_DIALOG);
        EXPECT_EQ(dialog.GetParent(), nullptr);
        auto* choice = FindControl<wxChoice>(dialog, Dlg::ID_TRANSMITTER);
        ASSERT_NE(choice, nullptr);
        EXPECT_EQ(choice->GetStringSelection(), "TA-F20");
        EXPECT_EQ(ChannelBox(dialog, 0)->GetLabel(), "Channel 1: Temperature");
        // The first transmitter has a single channel, so the other boxes and the unneeded third
        // row are hidden, not absent. That keeps the indices used by Field and ChannelBox fixed.
        EXPECT_FALSE(ChannelBox(dialog, 1)->IsShown());
        EXPECT_FALSE(Field(dialog, 0, 2)->IsShown());
        ASSERT_TRUE(SetControlValue(choice, "HD-X11"));
        EXPECT_EQ(ChannelBox(dialog, 1)->GetLabel(), "Channel 2: ECG");
        EXPECT_EQ(Field(dialog, 0, 0)->GetValue(), "750");
        // Check boxes are numbered from 0 but labelled from 1. Ticking 0 and 2 enables jacks 1 and
        // 3, which sets bits 0 and 2: 1 + 4 = 5, the JACKS_ENABLED value in the file.
        ASSERT_TRUE(SetControlValue(FindControl<wxCheckBox>(dialog, Dlg::ID_FIRST_JACK_CHECK + 0), "1"));
        ASSERT_TRUE(SetControlValue(FindControl<wxCheckBox>(dialog, Dlg::ID_FIRST_JACK_CHECK + 2), "1"));
        // The radio buttons choose whose calibration the fields show, independently of which jacks
        // are enabled. From here on the fields belong to jack 3.
        ASSERT_TRUE(SetControlValue(FindControl<wxRadioButton>(dialog, Dlg::ID_FIRST_JACK_RADIO + 2), "1"));
        ASSERT_TRUE(SetControlValue(Field(dialog, 0, 0), "700"));
        // Text that is no number does not replace the stored value: after leaving jack 3 and
        // coming back, the field reads 850 again.
        ASSERT_TRUE(SetControlValue(Field(dialog, 0, 1), "abc"));
        EXPECT_TRUE(testsupport::SaveShownScreenshot(&dialog, "telemetry_config.png"));
        // Switching to another jack is what takes the typed values over into the record, so the
        // test leaves jack 3 and returns to see them.
        ASSERT_TRUE(SetControlValue(FindControl<wxRadioButton>(dialog, Dlg::ID_FIRST_JACK_RADIO + 6), "1"));
        // One group: choosing jack 7 clears the others.
        EXPECT_FALSE(FindControl<wxRadioButton>(dialog, Dlg::ID_FIRST_JACK_RADIO + 2)->GetValue());
        EXPECT_FALSE(FindControl<wxRadioButton>(dialog, Dlg::ID_FIRST_JACK_RADIO + 0)->GetValue());
        EXPECT_EQ(testsupport::FindControlOfType<wxStaticBox>(dialog, 13)->GetLabel(), "Configuration for Jack :7");
        ASSERT_TRUE(SetControlValue(FindControl<wxRadioButton>(dialog, Dlg::ID_FIRST_JACK_RADIO + 2), "1"));
        EXPECT_EQ(Field(dialog, 0, 0)->GetValue(), "700");
        EXPECT_EQ(Field(dialog, 0, 1)->GetValue(), "850");
    }, wxID_OK);
    CtvxIbisDevice device(-1, 22);
    std::vector<std::string> names;
    for (unsigned i = 0; i < device.GetNumAnalogInputs(); ++i)
        names.push_back(device.GetAnalogInputChannelPointer(i)->GetModes()[0].m_name.utf8_string());
    // Two enabled jacks with four signals each give eight channels, in jack order and named with
    // the jack's label number.
    EXPECT_EQ(names, (std::vector<std::string>{"J1:Pressure", "J1:ECG", "J1:Temp", "J1:Activity", "J3:Pressure",
                                               "J3:ECG", "J3:Temp", "J3:Activity"}));
    const std::string written = testsupport::ReadAll(folder.File("cur_ibis_setting.qviset"));
    EXPECT_NE(written.find("TRANSMITTER_KIND: 12: \nJACKS_ENABLED: 5: \n"), std::string::npos) << written;
    // Jack 1 was enabled but not edited, so its calibration still starts with 750, while jack 3
    // has the typed 700 followed by the untouched 850.
    EXPECT_NE(written.find("CAL_DATA:750.0000000000000000:"), std::string::npos);
    EXPECT_NE(written.find("CAL_DATA:700.0000000000000000:850.0000000000000000:"), std::string::npos);
}

TEST_F(TelemetryDialogTest, CloseBoxStillHandsTheRecordBack)
{
    ExpectDialog("Telemetry Configuration Dialog", [](wxDialog& dialog) {
        ASSERT_TRUE(SetControlValue(FindControl<wxChoice>(dialog, Dlg::ID_TRANSMITTER), "PA-C20"));
        ASSERT_TRUE(SetControlValue(FindControl<wxCheckBox>(dialog, Dlg::ID_FIRST_JACK_CHECK + 0), "0"));
        // Check box 11 is jack 12, so the mask is 1 shifted left by 11, which is 0x800. Jack 1 is
        // cleared first to leave that bit alone.
        ASSERT_TRUE(SetControlValue(FindControl<wxCheckBox>(dialog, Dlg::ID_FIRST_JACK_CHECK + 11), "1"));
        ASSERT_TRUE(SetControlValue(testsupport::FindControlOfType<wxSpinCtrl>(dialog), "4"));
    }, wxID_CANCEL);
    CtvxIbisDevice device(-1, 22);
    EXPECT_EQ(device.GetIbisSetting().m_transmitter_kind, 6);
    EXPECT_EQ(device.GetIbisSetting().m_jacks_enabled, 0x800u);
    EXPECT_EQ(device.GetIbisSetting().m_activity_sensitivity, 4);
    // One enabled jack with this transmitter gives two channels, so the values set before closing
    // reached the driver despite the cancel answer.
    ASSERT_EQ(device.GetNumAnalogInputs(), 2u);
    EXPECT_EQ(device.GetAnalogInputChannelPointer(0)->GetModes()[0].m_name, "J12:Pressure");
}

TEST_F(TelemetryDialogTest, SaveAndLoadGoThroughSettingsFilesAndReportFailures)
{
    CQVIbisSetting record;
    record.m_transmitter_kind = 12;
    // Twelve jacks with nine values each, three boxes of three rows; Field(dialog, 0, 0) edits the
    // first value of the jack shown.
    record.m_cal_data.assign(12, std::vector<double>{750, 850, 950, 1, 0, 0, 35, 37, 39});
    record.m_activity_sensitivity = 3;
    Dlg dialog(nullptr, Dlg::ID_DIALOG, wxT("Telemetry Configuration Dialog"));
    dialog.SetTelemetrySettings(record);
    const std::string base = folder.File("mine");

    // Saved under a name without extension: "mine.qviset", read back with the dialog's values.
    ASSERT_TRUE(SetControlValue(Field(dialog, 0, 0), "725.5"));
    testsupport::ExpectFileDialog(base, {.save = true, .wildcard = "QV-Ibis Settings file (*.qviset)|*.qviset"});
    ASSERT_TRUE(ClickButton(dialog, Dlg::ID_SAVE));
    CQVIbisSetting read;
    {
        wxFileInputStream in(testsupport::U(base + ".qviset"));
        ASSERT_TRUE(in.IsOk());
        read.ReadFile(in);
    }
    EXPECT_EQ(read.m_transmitter_kind, 12);
    EXPECT_EQ(read.m_cal_data.at(0).at(0), 725.5);
    EXPECT_EQ(read.m_activity_sensitivity, 3);

    // A save that cannot be written is told with the message of code 15.
    {
        // The limit of 0 lasts until the end of this block. The file dialog is queued before the
        // message box because the hook answers dialogs in the order they appear.
        CSafeSaveWriteLimit full_disk(0);
        testsupport::ExpectFileDialog(base + ".qviset", {.save = true});
        testsupport::ExpectMessageBox(wxID_OK, {.message = CDataModule::GetError(15).utf8_string()});
        ASSERT_TRUE(ClickButton(dialog, Dlg::ID_SAVE));
    }

    // Loading: a file in capitals is ignored; one that cannot be opened keeps the values being
    // edited and tells code 16; a readable one replaces them.
    const std::string capitals = folder.File("other.QVISET");
    // A copy of a readable file, so the capitals in the extension are the only reason for it to be
    // ignored.
    wxCopyFile(testsupport::U(base + ".qviset"), testsupport::U(capitals));
    // 1.5 differs from the 725.5 in the files, so a load that took effect would show in this
    // field.
    ASSERT_TRUE(SetControlValue(Field(dialog, 0, 0), "1.5"));
    testsupport::ExpectFileDialog(capitals, {.save = false});
    ASSERT_TRUE(ClickButton(dialog, Dlg::ID_LOAD));
    EXPECT_EQ(Field(dialog, 0, 0)->GetValue(), "1.5");
    const std::string vanishing = folder.File("gone.qviset");
    wxCopyFile(testsupport::U(base + ".qviset"), testsupport::U(vanishing));
    ExpectVanishingFile(vanishing);
    testsupport::ExpectMessageBox(wxID_OK, {.message = CDataModule::GetError(16).utf8_string()});
    ASSERT_TRUE(ClickButton(dialog, Dlg::ID_LOAD));
    EXPECT_EQ(Field(dialog, 0, 0)->GetValue(), "1.5");
    // The same file was the target of the failed save; reading 725.5 from it shows that the
    // failure left its earlier contents whole.
    testsupport::ExpectFileDialog(base + ".qviset", {.save = false});
    ASSERT_TRUE(ClickButton(dialog, Dlg::ID_LOAD));
    EXPECT_EQ(Field(dialog, 0, 0)->GetValue(), "725.5");
    dialog.Destroy();
}
