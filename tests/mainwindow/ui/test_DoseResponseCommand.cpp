// The main frame's dose-response command under the program's own chart dialogs.
#include "analysis/ui/AnalysisModules.h"
#include "analysis/ui/CDRcalculationsdialog.h"
#include "graphs/ui/CSheet.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "windows/ui/CWxChartDialogs.h"

#include <wx/textctrl.h>

namespace doseresponsecommand {

// The menu command that Run() sends to the frame.
constexpr int DOSE_RESPONSE_COMMAND = 11073;

class DoseResponseCommandTest : public framecommands::FrameCommandTest
{
protected:
    // Builds the frame, then gives it the chart dialogs and registers the analysis modules with
    // them; Run() needs both before it sends the command.
    void BuildWithData()
    {
        Build().SetChartDialogs(&chart_dialogs);
        RegisterAnalysisModules(chart_dialogs);
        AddData();
        // The file name matters: the dialog title that Run() waits for ends in "rat12", this name
        // without folder and extension.
        wxString name = testsupport::U(dir.File("rat12.tvxdat"));
        doc->SetFileName(name);
    }
    // Runs the command; the dialog gets concentration `conc` typed into its entry row.
    void Run(const char* conc, int code)
    {
        testsupport::ScopedDialogExpectations expect;
        testsupport::ExpectDialog(
            "Dose Response Calculations : rat12",
            [conc](wxDialog& dialog) {
                auto& d = static_cast<CDRcalculationsdialog&>(dialog);
                d.m_conc_table->SetCellValue(0, 0, wxString::FromUTF8(conc));
                // SetCellValue() changes the cell without sending an event, so the event that a
                // user's edit would cause is sent by hand.
                wxGridEvent changed(CDRcalculationsdialog::ID_CONC_TABLE, wxEVT_GRID_CELL_CHANGED, d.m_conc_table, 0,
                                    0);
                d.GetEventHandler()->ProcessEvent(changed);
                // An idle event is also sent by hand, so that the dialog's idle handling has run
                // before the name is typed and the dialog is answered.
                wxIdleEvent idle;
                d.GetEventHandler()->ProcessEvent(idle);
                testsupport::SetControlValue(d.m_name_text, "Agonist");
            },
            code);
        Send(DOSE_RESPONSE_COMMAND);
    }

    CWxChartDialogs chart_dialogs;
};

TEST_F(DoseResponseCommandTest, OkStoresTheModuleRecordAndCancelNothing)
{
    BuildWithData();
    Run("3", wxID_OK);
    // This is a copy, so the comparison after the cancelled run is against the record as OK left
    // it.
    const COfflineCalcData stored = doc->GetAdvAnalysisTableSettings(5);
    // Guards the reads of entries 12 and 13 below; entry 13 holds the typed concentration.
    ASSERT_GE(stored.m_params.size(), 14u);
    EXPECT_EQ(stored.m_params[12], 1.0);
    EXPECT_EQ(stored.m_params[13], 3.0);
    ASSERT_FALSE(stored.m_texts.empty());
    EXPECT_EQ(stored.m_texts[0], wxT("Agonist"));

    // A different concentration is typed this time, so a Cancel that stored anything would show up
    // as 7 in place of 3.
    Run("7", wxID_CANCEL);
    EXPECT_EQ(doc->GetAdvAnalysisTableSettings(5), stored);
}

} // namespace doseresponsecommand
