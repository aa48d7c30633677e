// The journal tables the document builds from the channels of the current view.
#include "DocumentFixture.h"

#include <fstream>
#include <sstream>

using namespace doctest;

namespace {

// Family and function are 0 in each column, so the columns of a test differ by label alone. That
// is enough to tell the cells of a title row apart.
FN_STRUCT Column(const wxString& label)
{
    FN_STRUCT fn;
    fn.m_family = 0;
    fn.m_function = 0;
    fn.m_label = label;
    return fn;
}

// P and Q stay null until SetUpTwoChannels has run, so a test calls it first. They point at
// channels looked up in doc and are not deleted here.
class DocumentJournalTest : public DocumentTest
{
protected:
    // Channels P and Q (analog 0 and 1) in the view over one block, three analysis columns, tab
    // separator, both cursors placed and the read-outs filled.
    void SetUpTwoChannels()
    {
        MakeInitialized();
        AddBlock(0, 200);
        ShowChannels({0, 1});
        ASSERT_EQ(doc->SetDisplayTime(), 0);
        CDataModule& data = doc->m_data_module;
        // The expected texts show the codes in use: 1 writes a tab, 2 a comma and a space, 3 a
        // semicolon and a space. The separator also follows the last cell of a title row.
        data.m_display_settings.m_data_separator = 1;
        data.m_display_settings.m_startup_option_3 = false;
        *data.GetAwinFnMap() = {Column(wxT("A")), Column(wxT("B")), Column(wxT("C"))};
        // The lookup comes after the view is built, and the assert below stops the set-up before a
        // null pointer is used.
        P = Channel(0);
        Q = Channel(1);
        ASSERT_TRUE(P && Q);
        P->SetTitle(wxT("P"));
        Q->SetTitle(wxT("Q"));
        CDisplayChannel::m_num_cursors = 2;
        // The returned strings are dropped. The calls are made for the read-outs they fill, which
        // GetValueOnlyString is asked for later.
        P->GetValueUnitsString(false);
        Q->GetValueUnitsString(false);
    }
    CDisplayChannel* Channel(int id) { return doc->FindDsplChannelByMappedIndex(id); }
    // Off gives a line per channel, on puts the channels side by side on one line.
    void SetHorizontalOption(bool on) { doc->m_data_module.m_display_settings.m_startup_option_3 = on; }
    // Builds the expected cells from the data module's own values, so the tests fix the layout and
    // not the numbers. The tab is fixed here, so the result fits separator code 1 only.
    wxString Values(CDisplayChannel* channel)
    {
        wxArrayString values;
        doc->m_data_module.GetAwinValueVector(channel, values);
        wxString text;
        for (const wxString& v : values)
            text += v + wxT("\t");
        return text;
    }

    CDisplayChannel* P = nullptr;
    CDisplayChannel* Q = nullptr;
};

} // namespace

TEST_F(DocumentJournalTest, TitleRowsByKindAndLayout)
{
    SetUpTwoChannels();
    // With a line per channel, one heading serves both, and its first cell stands over the channel
    // titles.
    EXPECT_EQ(doc->OnAddTitleToJournal(1, false), wxT("Title\tA\tB\tC\t\n"));
    // Side by side, a channel's title is repeated over each of its columns: 2 channels times 3
    // columns give 6 cells in both rows.
    EXPECT_EQ(doc->OnAddTitleToJournal(1, true), wxT("P\tP\tP\tQ\tQ\tQ\t\nA\tB\tC\tA\tB\tC\t\n"));
    EXPECT_EQ(doc->OnAddTitleToJournal(0, false), wxT("P\tQ\t\n"));
    // For kind 4 the text comes from the data module, and the document adds the line end.
    EXPECT_EQ(doc->OnAddTitleToJournal(4, false), doc->m_data_module.OnAddTitleToJournal(4, wxString(), 0) + wxT("\n"));
    SetHorizontalOption(true);
    EXPECT_EQ(doc->OnAddTitleToJournal(2, false), wxT("P\tP\tP\tQ\tQ\tQ\t\nA\tB\tC\tA\tB\tC\t\n"));
    doc->m_data_module.m_display_settings.m_data_separator = 2;
    EXPECT_EQ(doc->OnAddTitleToJournal(0, false), wxT("P, Q, \n"));
}

TEST_F(DocumentJournalTest, AllDataRowsPerChannelOrOnOneLine)
{
    SetUpTwoChannels();
    const wxString p = P->GetValueOnlyString();
    const wxString q = Q->GetValueOnlyString();
    ASSERT_FALSE(p.empty());
    // Here no separator stands between the read-out and the line end. In the one-line form below,
    // one follows each read-out.
    EXPECT_EQ(doc->OnAddAllDataToJournal(0, false), wxT("P\t") + p + wxT("\nQ\t") + q + wxT("\n"));
    SetHorizontalOption(true);
    EXPECT_EQ(doc->OnAddAllDataToJournal(0, false), wxT("P\t") + p + wxT("\tQ\t") + q + wxT("\t\n"));
    SetHorizontalOption(false);

    const wxString vp = Values(P);
    const wxString vq = Values(Q);
    // Three columns must give three tabs. This checks the helper's text before the expectations
    // below are built from it.
    EXPECT_EQ(vp.Freq('\t'), 3);
    EXPECT_EQ(doc->OnAddAllDataToJournal(1, false), wxT("P\t") + vp + wxT("\nQ\t") + vq + wxT("\n"));
    // Automatic find: the values alone, every channel on one line.
    EXPECT_EQ(doc->OnAddAllDataToJournal(1, true), vp + vq + wxT("\n"));
    EXPECT_EQ(doc->OnAddAllDataToJournal(2, true), vp + vq + wxT("\n"));
    SetHorizontalOption(true);
    // Unlike the automatic find, this form keeps the titles. vp already ends in a tab, so Q
    // follows it directly.
    EXPECT_EQ(doc->OnAddAllDataToJournal(2, false), wxT("P\t") + vp + wxT("Q\t") + vq + wxT("\n"));
    // Kinds without a data table give an empty text, without even a line end.
    for (int kind : {3, 4, -1})
        EXPECT_EQ(doc->OnAddAllDataToJournal(kind, false), wxT("")) << kind;
}

TEST_F(DocumentJournalTest, ChannelRowFollowsTheJournalChannel)
{
    SetUpTwoChannels();
    // Neither -1 nor 77 matches a channel of the view, and both must give an empty text.
    doc->m_journal_channel = -1;
    EXPECT_EQ(doc->OnAddChDataToJournal(1), wxT(""));
    doc->m_journal_channel = 77;
    EXPECT_EQ(doc->OnAddChDataToJournal(1), wxT(""));
    doc->m_journal_channel = 0;
    // Kinds 0 and 4 give the title cell alone and leave the line open, while kind 3 below gives a
    // finished row with its line end.
    EXPECT_EQ(doc->OnAddChDataToJournal(0), wxT("P\t"));
    EXPECT_EQ(doc->OnAddChDataToJournal(4), wxT("P\t"));
    doc->m_journal_channel = 1;
    EXPECT_EQ(doc->OnAddChDataToJournal(3), wxT("Q\t") + Values(Q) + wxT("\n"));
}

TEST_F(DocumentJournalTest, WindowAndOnlineTextsPassThrough)
{
    SetUpTwoChannels();
    CDataModule& data = doc->m_data_module;
    // The list is replaced before the value is added, so 1.5 is its only cell whatever the set-up
    // left there.
    data.m_xy_values = wxArrayString();
    data.m_xy_values.Add(wxT("1.5"));
    data.m_fft_values.Add(wxT("7"));
    data.m_fft_values.Add(wxT("8"));
    EXPECT_EQ(doc->OnAddXYDataToJournal(), wxT("1.5\t\n"));
    EXPECT_EQ(doc->OnAddFFTDataToJournal(), wxT("7\t8\t\n"));

    data.m_bp_data.m_selected_outputs = {2};
    data.m_bp_data.m_outputs[2] = 72.5;
    data.EnableOnline(2, true);
    const wxString first = data.GetBPDataString();
    // Enabling again starts the output over, so the document's first text can equal the one just
    // taken from the data module. The call after it gives the values alone.
    data.EnableOnline(2, true);
    EXPECT_EQ(doc->OnAddOnlineBPDataToJournal(), first);
    EXPECT_EQ(doc->OnAddOnlineBPDataToJournal(), wxT("72.500000\t\n"));
    // Each of the others hands over the data module's own text.
    EXPECT_EQ(doc->OnAddOnlinePVLoopDataToJournal(), data.GetPVLoopDataString());
    EXPECT_EQ(doc->OnAddOnlineMBDataToJournal(), data.GetMBDataString());
    EXPECT_EQ(doc->OnAddOnlineMCDataToJournal(), data.GetMCDataString());
    EXPECT_EQ(doc->OnAddOnlineOSBDataToJournal(), data.GetOSBDataString());
}

TEST_F(DocumentJournalTest, EachResultRowGivesItsOwnJournalEntry)
{
    MakeInitialized();
    CDataModule& data = doc->m_data_module;
    data.m_display_settings.m_data_separator = 1;
    CTvxOnlineCalcData& bp = data.m_bp_data;
    // Slot 16 is selected but never set and prints as 0.000000. Slot 30 shows a dash both as
    // heading and as value.
    bp.m_selected_outputs = {0, 2, 16, 30};
    // The ring is prepared after the outputs are selected and before the first row is published.
    bp.PrepareResultRing();
    data.EnableOnline(2, true);
    // Two rows published between two refreshes, then drained: each entry holds its own values,
    // whatever the record's results are by the time the events are handled.
    for (double beat : {1.0, 2.0}) {
        bp.m_outputs[0] = beat;
        bp.m_outputs[2] = 60.0 + beat;
        bp.PublishOutputs();
    }
    // Changed after both rows were published: a 99 in either entry would mean that the text was
    // made from the current results and not from the drained row.
    bp.m_outputs[0] = 99.0;
    std::vector<wxString> entries;
    CTvxResultRow row;
    while (bp.DrainRow(row))
        entries.push_back(doc->OnAddOnlineDataToJournal(2, row));
    ASSERT_EQ(entries.size(), 2u);
    // Only the first entry after enabling carries the heading line. Its second value is 60 + 1 =
    // 61.
    EXPECT_EQ(entries[0], wxT("#\tHR\tP1:PH\t-\t\n1.000000\t61.000000\t0.000000\t-\t\n"));
    EXPECT_EQ(entries[1], wxT("2.000000\t62.000000\t0.000000\t-\t\n"));

    // A row without values stands for the current results; unknown slots give nothing.
    EXPECT_EQ(doc->OnAddOnlineDataToJournal(2, CTvxResultRow()), wxT("99.000000\t62.000000\t0.000000\t-\t\n"));
    EXPECT_EQ(doc->OnAddOnlineDataToJournal(0, row), wxT(""));
    EXPECT_EQ(doc->OnAddOnlineDataToJournal(6, row), wxT(""));

    // Numbers are written with a decimal point under a decimal-comma locale, in both forms.
    testsupport::CommaLocale comma;
    data.m_display_settings.m_data_separator = 3;
    data.m_pvloop_data.m_selected_outputs = {1};
    data.m_pvloop_data.m_outputs[1] = 1.5;
    EXPECT_EQ(doc->OnAddOnlinePVLoopDataToJournal(), wxT("1.5; \n"));
    EXPECT_EQ(doc->OnAddOnlineBPDataToJournal(), wxT("99.000000; 62.000000; 0.000000; -; \n"));
}

TEST_F(DocumentJournalTest, TracedTextsReachTheLogAsTheyStand)
{
    SetUpTwoChannels();
    // The title holds printf conversions. Were the text used as a format, %s and %d would be
    // replaced, or would read arguments that nobody passed.
    P->SetTitle(wxT("100%s %d"));
    const wxString title = doc->OnAddTitleToJournal(0, false);
    const wxString all = doc->OnAddAllDataToJournal(0, false);
    std::ifstream in(GetTraceLogPath().fn_str());
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("100%s %d\tQ\t"), std::string::npos);
    // Twelve bytes are the 8 of the title, its tab and 3 of the read-out, so the search reaches
    // past the title into the data.
    EXPECT_NE(log.str().find(std::string(all.utf8_str()).substr(0, 12)), std::string::npos);
    EXPECT_EQ(title, wxT("100%s %d\tQ\t\n"));
}
