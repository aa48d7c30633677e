// Journal texts and the audit trail.
#include "datamodule/CDataModule.h"

#include "DataModuleFixture.h"
#include "model/BlockFixtures.h"
#include "support/TestSupport.h"

#include <sstream>

#include <gtest/gtest.h>

#include <wx/utils.h>

using namespace datamoduletest;

namespace {

// Checks the strings a CDataModule builds for the journal (title rows, channel rows, online
// results) and the lines it appends to its export and audit files. Each test makes its own module,
// fills the public settings and lists directly, then compares whole strings, separators and line
// feeds included. Order matters for online results: EnableOnline makes a header pending, and the
// next row fetched from that record uses it up.
FN_STRUCT Column(const wxString& label)
{
    FN_STRUCT fn;
    fn.m_label = label;
    return fn;
}

} // namespace

TEST(JournalTexts, WindowTitleRows)
{
    CDataModule data;
    data.m_display_settings.m_data_separator = 1;
    data.m_awin_fn_map = {Column(wxT("A")), Column(wxT("B"))};
    data.m_xywin_fn_map = {Column(wxT("X"))};
    data.m_fftwin_fn_map = {Column(wxT("F1")), Column(wxT("F2"))};
    // The first argument picks the column list: 1 and 2 share m_awin_fn_map, 3 and 4 take the
    // other two, and 5 gives an empty row. For the shared list, the last argument 0 puts "Title"
    // in front, while 2 repeats the given text once per column, so two columns give "C" twice.
    EXPECT_EQ(data.OnAddTitleToJournal(1, wxT("C"), 0), wxT("Title\tA\tB\t"));
    EXPECT_EQ(data.OnAddTitleToJournal(2, wxT("C"), 2), wxT("C\tC\t"));
    EXPECT_EQ(data.OnAddTitleToJournal(1, wxT("C"), 1), wxT("A\tB\t"));
    EXPECT_EQ(data.OnAddTitleToJournal(3, wxT("C"), 0), wxT("X\t"));
    EXPECT_EQ(data.OnAddTitleToJournal(4, wxT("C"), 2), wxT("F1\tF2\t"));
    EXPECT_EQ(data.OnAddTitleToJournal(5, wxT("C"), 0), wxT(""));
    data.m_display_settings.m_data_separator = 99;
    EXPECT_EQ(data.OnAddTitleToJournal(3, wxT("C"), 0), wxT("X    ")) << "an unknown choice falls back to blanks";
}

TEST(JournalTexts, ChannelRowOrNothingWithoutTheChannel)
{
    CDataModule data;
    data.m_display_settings.m_data_separator = 2;
    EXPECT_EQ(data.OnAddChDataToJournal(0, 1), wxT(""));
    data.m_acquisition_settings = blocktest::MakeSettings({0});
    // The assignment above replaces the whole settings object, so this pointer is set after it and
    // before the channels are rebuilt.
    data.m_acquisition_settings.m_online_calc_data = &data.m_online_calc_list;
    data.OnAcquisitionSettingsChanged(false);
    ASSERT_NE(data.FindDsplChannelByMappedIndex(0), nullptr);
    const wxString title = data.FindDsplChannelByMappedIndex(0)->GetTitle();
    // Without analysis columns the row is the title alone.
    EXPECT_EQ(data.OnAddChDataToJournal(0, 1), title + wxT(", \n"));
    // Passing 4 instead of 1 leaves the row open, without the closing line feed.
    EXPECT_EQ(data.OnAddChDataToJournal(0, 4), title + wxT(", "));
    EXPECT_EQ(data.FindDsplChannelByMappedIndex(77), nullptr);
}

TEST(JournalTexts, OnlineResultsWriteTheirHeaderOncePerSwitchOn)
{
    CDataModule data;
    data.m_display_settings.m_data_separator = 1;
    CTvxOnlineCalcData& bp = data.m_bp_data;
    bp.m_selected_outputs = {0, 2};
    bp.m_outputs[0] = 3.0;
    bp.m_outputs[2] = 72.5;
    data.EnableOnline(2, true);
    EXPECT_EQ(bp.m_on_state, 1);
    // The first fetch after switching on writes the header and moves the state from 1 to 2, so the
    // second fetch gives values alone.
    EXPECT_EQ(data.GetBPDataString(), wxT("#\tHR\t\n3.000000\t72.500000\t\n"));
    EXPECT_EQ(bp.m_on_state, 2);
    EXPECT_EQ(data.GetBPDataString(), wxT("3.000000\t72.500000\t\n"));
    data.EnableOnline(2, false);
    EXPECT_EQ(bp.m_on_state, 0);
    EXPECT_EQ(data.GetBPDataString(), wxT("3.000000\t72.500000\t\n")) << "an idle record still gives its values";

    // An empty selection: one line feed, two with the header pending.
    data.m_osb_data.m_selected_outputs.clear();
    EXPECT_EQ(data.GetOSBDataString(), wxT("\n"));
    data.EnableOnline(5, true);
    EXPECT_EQ(data.GetOSBDataString(), wxT("\n\n"));

    // Indexes beyond the values or the labels give "-" in both rows.
    data.m_mc_data.m_selected_outputs = {1, 12, 15, -1};
    data.EnableOnline(4, true);
    EXPECT_EQ(data.GetMCDataString(), wxString::FromUTF8(" Time \t-\t-\t-\t\n0.000000\t-\t-\t-\t\n"));
    data.m_mb_data.m_selected_outputs = {2};
    // This record was not switched on, so no header precedes its values.
    EXPECT_EQ(data.GetMBDataString(), wxT("0.000000\t\n"));
    data.EnableOnline(9, true);
    data.EnableOnline(0, true);
}

TEST(JournalTexts, PVLoopExportAppendsWithDecimalPoints)
{
    testsupport::TempDir dir;
    // With a decimal comma, 412.5 would become "412,5" and could not be told from two
    // comma-separated fields.
    testsupport::CommaLocale comma;
    CDataModule data;
    CTvxOnlineCalcData& pv = data.m_pvloop_data;
    pv.m_selected_outputs = {2, 3};
    pv.m_outputs[2] = 412.5;
    pv.m_outputs[3] = 101.25;
    pv.m_export_choice = 2;
    pv.m_export_path = U(dir.File("pv.txt"));
    data.EnableOnline(1, true);
    // With export choice 2 the rows go to the file, so the journal text is empty.
    EXPECT_EQ(data.GetPVLoopDataString(), wxT(""));
    EXPECT_EQ(data.GetPVLoopDataString(), wxT(""));
    EXPECT_EQ(ReadAll(dir.File("pv.txt")), " HR  ,  ESP , \n412.5, 101.25, \n412.5, 101.25, \n");

    // A file that cannot be opened hands the results to the journal instead, with a message.
    LogCapture log;
    // The parent of this path is a regular file, so opening must fail.
    pv.m_export_path = U(dir.File("pv.txt/below"));
    // Switching on again makes the header pending once more, which is why the fallback text starts
    // with it.
    data.EnableOnline(1, true);
    const wxString text = data.GetPVLoopDataString();
    EXPECT_TRUE(text.StartsWith(wxT(" HR  ,  ESP , \n"))) << text;
    EXPECT_EQ(pv.m_on_state, 2);
    EXPECT_NE(log.All().find("Error: Opening File for Writing"), std::string::npos);
    EXPECT_NE(log.All().find(dir.File("pv.txt/below")), std::string::npos);

    // Journal mode uses the "%g" form and the chosen separator, with a decimal point too.
    pv.m_export_choice = 0;
    data.m_display_settings.m_data_separator = 3;
    EXPECT_EQ(data.GetPVLoopDataString(), wxT("412.5; 101.25; \n"));
}

TEST(AuditTrail, LinesAreAppendedAsTheyStand)
{
    testsupport::TempDir dir;
    CDataModule data;
    EXPECT_EQ(data.WriteAuditData(wxT("lost")), 0) << "no user folder";
    ASSERT_EQ(data.Initialize(U(dir.File("user"))), 0);
    EXPECT_EQ(data.GetJournalFilename(), U(dir.File("user/journal.xml")));
    // Only the length of this stamp is used, so a clock tick before the write does not matter.
    const wxString before = wxNow();
    EXPECT_EQ(data.WriteAuditData(wxT("50% done")), 1);
    // Used as a format string, this text would ask for arguments that do not exist; it must arrive
    // unchanged.
    EXPECT_EQ(data.WriteAuditData(wxT("%s %d")), 1);
    EXPECT_EQ(data.GetAuditFilename(), U(dir.File("user/audit.txt")));
    std::istringstream audit(ReadAll(dir.File("user/audit.txt")));
    const size_t stamp = before.utf8_string().size();
    std::string line;
    ASSERT_TRUE(std::getline(audit, line));
    EXPECT_EQ(line.substr(stamp), " : 50% done");
    ASSERT_TRUE(std::getline(audit, line));
    EXPECT_EQ(line.substr(stamp), " : %s %d");
    // Exactly two lines exist: the text written before Initialize was dropped, not kept for later.
    EXPECT_FALSE(std::getline(audit, line));

    // An audit file that cannot be opened.
    data.m_audit_filename = U(dir.File("user/audit.txt/x"));
    EXPECT_EQ(data.WriteAuditData(wxT("x")), 0);
}
