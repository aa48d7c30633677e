// The main frame reaches each of its five chart windows through the chart-window interface: a
// recorder put in the place of every window kind sees the calls the frame makes, whatever the
// real window behind that kind is.
#include <algorithm>
#include <string>
#include <vector>

#include <wx/panel.h>

#include "FrameCommandFixture.h"
#include "windows/ui/IChartWindow.h"

namespace {

using namespace framecommands;
using mainframe::WINDOW_ANALYSIS;
using mainframe::WINDOW_FFT;
using mainframe::WINDOW_MAIN;
using mainframe::WINDOW_SCOPE;
using mainframe::WINDOW_XY;

class RecordingChartWindow : public wxPanel, public IChartWindow
{
public:
    explicit RecordingChartWindow(wxWindow* parent) : wxPanel(parent, wxID_ANY) { Hide(); }

    wxWindow* GetChartWindow() override { return this; }
    void ActivateWindow() override { calls.push_back("ActivateWindow"); }
    void UpdateGraph() override { calls.push_back("UpdateGraph"); }
    void OnViewChanged() override { calls.push_back("OnViewChanged"); }
    void OnAcqSettingsChanged() override { calls.push_back("OnAcqSettingsChanged"); }
    void OnFileChanged() override { calls.push_back("OnFileChanged"); }
    void OnMoveCursor(int step, wxWindow*) override { calls.push_back("OnMoveCursor " + std::to_string(step)); }
    void OnResetChSize() override { calls.push_back("OnResetChSize"); }
    wxBitmap GetScreenBitmap() override
    {
        calls.push_back("GetScreenBitmap");
        return wxBitmap(7, 5);
    }

    std::vector<std::string> calls;
};

using Calls = std::vector<std::string>;

class ChartWindowContractTest : public FrameCommandTest
{
protected:
    // A frame whose five window kinds are recorders, the recording panel's shown.
    CMainFrame& BuildWithRecorders()
    {
        CMainFrame& f = Build();
        for (int kind = 0; kind < 5; ++kind) {
            IChartWindow* own = f.GetChartWindow(kind);
            EXPECT_EQ(own->GetChartWindow()->GetId(), 11104 + kind);
            recorders[kind] = new RecordingChartWindow(own->GetChartWindow()->GetParent());
            f.SetChartWindow(kind, recorders[kind]);
            // The real window steps aside so that the recorder alone stands for its kind.
            own->GetChartWindow()->Hide();
        }
        EXPECT_EQ(f.GetChartWindow(5), nullptr);
        EXPECT_EQ(f.GetChartWindow(-1), nullptr);
        Send(11002);
        Clear();
        return f;
    }
    void Clear()
    {
        for (RecordingChartWindow* r : recorders)
            r->calls.clear();
    }
    // The calls of every kind but `kind` are empty.
    void ExpectOthersUntouched(int kind)
    {
        for (int k = 0; k < 5; ++k) {
            if (k != kind) {
                EXPECT_EQ(recorders[k]->calls, Calls{}) << "kind " << k;
            }
        }
    }

    RecordingChartWindow* recorders[5] = {};
};

TEST_F(ChartWindowContractTest, EveryKindIsSwitchedUpdatedAndAskedThroughTheInterface)
{
    CMainFrame& f = BuildWithRecorders();
    AddData();
    struct Case
    {
        int command;
        int mode;
        int kind;
        const char* activation;
    };
    const Case cases[] = {
        {11003, 0, WINDOW_ANALYSIS, "ActivateWindow"}, {11003, 2, WINDOW_SCOPE, "ActivateWindow"},
        {11004, 3, WINDOW_SCOPE, "OnViewChanged"},     {11005, 0, WINDOW_XY, "ActivateWindow"},
        {11006, 0, WINDOW_FFT, "ActivateWindow"},      {11002, 0, WINDOW_MAIN, "ActivateWindow"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        SCOPED_TRACE(c.kind);
        doc->m_acquisition_mode = c.mode;
        Clear();
        Send(c.command);
        ASSERT_EQ(f.GetCurrentWindow(), c.kind);
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(recorders[k]->IsShown(), k == c.kind) << "kind " << k;
        EXPECT_EQ(recorders[c.kind]->calls, Calls{c.activation});
        ExpectOthersUntouched(c.kind);

        // Redraw, strip sizes, the cursor step and the picture go to the window shown only.
        Clear();
        f.UpdateGraph();
        Send(11045);
        Send(12077);
        Send(11054);
        EXPECT_TRUE(f.GetScreenBitmap().IsOk());
        EXPECT_EQ(recorders[c.kind]->calls,
                  (Calls{"UpdateGraph", "OnResetChSize", "OnMoveCursor 1", "GetScreenBitmap", "GetScreenBitmap"}));
        ExpectOthersUntouched(c.kind);

        // A view change rebuilds the recording panel, analysis or scope window when shown; the
        // XY and FFT windows only redraw and take the view when next activated.
        Clear();
        f.ViewChanged();
        const bool rebuilds = c.kind <= WINDOW_SCOPE;
        const Calls on_view = rebuilds ? Calls{"OnViewChanged", "UpdateGraph"} : Calls{"UpdateGraph"};
        EXPECT_EQ(recorders[c.kind]->calls, on_view);
        ExpectOthersUntouched(c.kind);

        // New acquisition settings reach the recording panel whatever is shown, rebuild an
        // analysis or scope window that is shown, and make a shown XY or FFT window take its
        // channels and the display time anew.
        Clear();
        f.OnAcqSettingsChanged();
        if (c.kind == WINDOW_MAIN) {
            EXPECT_EQ(recorders[WINDOW_MAIN]->calls, Calls{"OnAcqSettingsChanged"});
        } else {
            EXPECT_EQ(recorders[WINDOW_MAIN]->calls, Calls{"OnAcqSettingsChanged"});
            const Calls on_settings =
                c.kind == WINDOW_ANALYSIS || c.kind == WINDOW_SCOPE ? Calls{"OnViewChanged"} : Calls{"ActivateWindow"};
            EXPECT_EQ(recorders[c.kind]->calls, on_settings);
        }
    }

    // A new file: the recording panel, the analysis and the scope window forget the old one.
    Clear();
    f.OpenNewFile(false);
    for (int k = 0; k < 5; ++k) {
        const auto& calls = recorders[k]->calls;
        const bool told = std::find(calls.begin(), calls.end(), "OnFileChanged") != calls.end();
        EXPECT_EQ(told, k <= WINDOW_SCOPE) << "kind " << k;
    }
}

TEST_F(ChartWindowContractTest, WithoutDataTheAnalysisCommandsLeaveTheRecordingPanelShown)
{
    CMainFrame& f = BuildWithRecorders();
    ASSERT_EQ(doc->GetTotalTimeInFile(), 0.0);
    for (int command : {11003, 11004, 11005, 11006}) {
        SCOPED_TRACE(command);
        testsupport::ScopedDialogExpectations expect;
        if (command == 11004) // the scope window says why it stays
            testsupport::ExpectMessageBox(wxID_OK, {.caption = "Scope Window"});
        Send(command);
        EXPECT_EQ(f.GetCurrentWindow(), WINDOW_MAIN);
        EXPECT_TRUE(recorders[WINDOW_MAIN]->IsShown());
        for (int k = 1; k < 5; ++k) {
            EXPECT_FALSE(recorders[k]->IsShown()) << "kind " << k;
            EXPECT_EQ(recorders[k]->calls, Calls{}) << "kind " << k;
        }
    }
}

TEST_F(ChartWindowContractTest, ArrowKeysMoveTheShownWindowsCursorByTheKeyStep)
{
    CMainFrame& f = BuildWithRecorders();
    AddData();
    struct Case
    {
        int kind;
        int command; // 12076 Left, 12077 Right
        std::vector<int> keys;
        int step;
    };
    const Case cases[] = {
        {WINDOW_MAIN, 12077, {WXK_SHIFT, WXK_CONTROL}, 16},
        {WINDOW_MAIN, 12076, {}, -1},
        {WINDOW_MAIN, 12076, {WXK_SHIFT}, -6},
        {WINDOW_MAIN, 12077, {WXK_CONTROL}, 11},
        {WINDOW_XY, 12077, {WXK_SHIFT, WXK_CONTROL}, 16},
        {WINDOW_FFT, 12076, {}, -1},
        {WINDOW_SCOPE, 12076, {WXK_CONTROL, WXK_SHIFT}, -16},
    };
    const int switch_command[] = {11002, 11003, 11004, 11005, 11006};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        SCOPED_TRACE(c.step);
        doc->m_acquisition_mode = c.kind == WINDOW_SCOPE ? 2 : 0; // the scope window shows sweeps only
        Send(switch_command[c.kind]);
        ASSERT_EQ(f.GetCurrentWindow(), c.kind);
        Clear();
        dialogs.keysDown = c.keys;
        Send(c.command);
        EXPECT_EQ(recorders[c.kind]->calls, Calls{"OnMoveCursor " + std::to_string(c.step)});
        ExpectOthersUntouched(c.kind);
    }
    dialogs.keysDown.clear();
}

} // namespace
