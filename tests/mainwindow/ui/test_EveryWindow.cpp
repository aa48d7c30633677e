// Every dialog and window that the main frame's menus, tool bars and buttons open, each opened as
// a user opens it, over a document holding data, with the program's own dialogs: each must open
// whole on the smallest desktop the program is made for (a 1280 x 800 screen whose panel and
// window manager leave a work area of 1280 x 720 and put a title bar on every window), with no
// control cut off, no pane squeezed to nothing and no toolkit warning while it opens, is laid out
// and closes. Each one's picture is saved as every-window-<name>.png. The tests run under the
// window manager of tests/support/with-xvfb.sh (PLOTRELLA_XVFB_DESKTOP).
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/display.h>
#include <wx/grid.h>
#include <wx/notebook.h>
#include <wx/splitter.h>
#include <wx/stattext.h>

#include "analysis/ui/CNeurocalculationdialog.h"
#include "common/ui/CFloatSpin.h"
#include "graphs/CChartDialogs.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/FunctionSetupDispatch.h"
#include "mainwindow/ui/CStartUpDocumentDialogs.h"
#include "mainwindow/ui/FrameCommandFixture.h"
#include "stimulator/ui/CStimToolBarPanel.h"
#include "windows/ui/CScopeWindow.h"

namespace everywindow {

// The smallest work area the windows are made for: a 1280 x 800 screen less a desktop's panel.
const wxSize kSmallestWorkArea(1280, 720);

// Where a command's window opens: a modal dialog of its own, or inside the main frame.
enum class Opens
{
    Dialog,
    InFrame,
};

// One window a user can open: its name (and picture's), the command of its menu item or button,
// and where it opens.
struct WindowCase
{
    const char* name;
    int command;
    Opens opens;
};

constexpr Opens DIALOG = Opens::Dialog;
constexpr Opens IN_FRAME = Opens::InFrame;

// To add a window, add its line: {"picture-name", command, DIALOG or IN_FRAME}.
const WindowCase kWindows[] = {
    // File
    {"document-properties", 11031, DIALOG},
    // Edit
    {"find", 5035, DIALOG},
    {"autofind", 11058, DIALOG},
    {"add-mark", 11043, DIALOG},
    {"go-to-time", 11060, DIALOG},
    // Settings
    {"preferences", 5022, DIALOG},
    {"manage-settings", 11091, DIALOG},
    // Windows
    {"marks", 11007, DIALOG},
    {"analysis-window", 11003, IN_FRAME},
    {"xy-window", 11005, IN_FRAME},
    {"fft-window", 11006, IN_FRAME},
    {"journal", 11008, IN_FRAME},
    {"voltmeter", 11038, IN_FRAME},
    {"online-xy", 11039, IN_FRAME},
    // Advanced: analysis modules
    {"pv-loop-module", 11068, DIALOG},
    {"blood-pressure-module", 11069, DIALOG},
    {"ecg-module", 11070, DIALOG},
    {"breath-by-breath-module", 11071, DIALOG},
    {"mixing-chamber-module", 11072, DIALOG},
    {"dose-response-module", 11073, DIALOG},
    {"calcium-module", 11074, DIALOG},
    {"action-potential-module", 11075, DIALOG},
    {"erg-module", 11076, DIALOG},
    {"respiratory-module", 11077, DIALOG},
    // Advanced: marking and between-cursor calculations
    {"automark-peaks", 11063, DIALOG},
    {"automark-ecg", 11062, DIALOG},
    {"automark-blood-pressure", 11065, DIALOG},
    {"automark-pv-loop", 11066, DIALOG},
    {"spike-sorting", 11078, DIALOG},
    {"calibrate-flowhead", 11067, DIALOG},
    {"cursor-spirometry", 12081, DIALOG},
    {"cursor-ecg", 12082, DIALOG},
    {"cursor-blood-pressure", 12083, DIALOG},
    {"cursor-peaks", 12084, DIALOG},
    // Advanced: live result bars
    {"pv-loop-bar", 11011, IN_FRAME},
    {"blood-pressure-bar", 11012, IN_FRAME},
    {"breath-by-breath-bar", 11013, IN_FRAME},
    {"mixing-chamber-bar", 11014, IN_FRAME},
    {"osb-bar", 11015, IN_FRAME},
    // Help
    {"about", 5014, DIALOG},
};

void PrintTo(const WindowCase& c, std::ostream* out)
{
    *out << c.name;
}

template <typename Case>
class EveryWindowFixture : public framecommands::FrameCommandTest, public ::testing::WithParamInterface<Case>
{
protected:
    // The frame as the program makes it, filling the screen, over thirty seconds of two channels.
    void SetUp() override
    {
        FrameCommandTest::SetUp();
        doc->SetDocumentDialogs(&document_dialogs);
        testsupport::ToolkitWarningWatch toolkit;
        Build().SetChartDialogs(chart_dialogs.get());
        WithLongData();
        frame->SetSize(wxDisplay(frame).GetClientArea());
        ASSERT_TRUE(testsupport::WaitUntilPlaced(frame));
        ASSERT_TRUE(testsupport::WaitUntilLaidOut(frame));
    }

    CStartUpDocumentDialogs document_dialogs;
    std::unique_ptr<CChartDialogs> chart_dialogs = MakeProgramChartDialogs();
};

using EveryWindowTest = EveryWindowFixture<WindowCase>;

// The main frame's first showing under the window manager, as the program shows it: the manager
// may confirm the size a window is created with before it tells the window's borders, and the
// frame must never be laid out into a size it is not given. Nothing logs a toolkit warning, the
// frame fills the work area and its tool buttons have their room.
using MainFrameFirstShowTest = framecommands::FrameCommandTest;

TEST_F(MainFrameFirstShowTest, ShowsInTheWorkAreaWithNoToolkitWarning)
{
    testsupport::ToolkitWarningWatch toolkit;
    Build();
    ASSERT_TRUE(testsupport::WaitUntilPlaced(frame));
    const wxRect area = wxDisplay(frame).GetClientArea();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return frame->GetSize().x == area.width; }))
        << "the maximized frame is " << frame->GetSize().x << " wide in a work area " << area.width << " wide";
    ASSERT_TRUE(testsupport::WaitUntilLaidOut(frame));
    const wxRect inside(frame->ClientToScreen(wxPoint(0, 0)), frame->GetClientSize());
    EXPECT_TRUE(area.Contains(inside)) << "the frame's inside " << inside.x << "," << inside.y << " " << inside.width
                                       << "x" << inside.height << " is not within the work area";
    for (int id : {5002, 11023}) {
        wxWindow* button = frame->FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->GetSize(), button->GetBestSize()) << "tool button " << id;
    }
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "main-frame-first-show.png"));
}

// Fails the running test for each shown window below `window` that has no width or no height. A
// grid without rows (a row of column titles, as the scope window's function names) keeps its own
// cell and row-title windows empty: only the grid itself is checked.
void ExpectNoEmptyPane(wxWindow& window, const std::string& what)
{
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        const wxSize size = child->GetSize();
        EXPECT_TRUE(size.x > 0 && size.y > 0) << what << ": " << child->GetClassInfo()->GetClassName() << " \""
                                              << child->GetLabel().utf8_string() << "\" is " << size.x << "x"
                                              << size.y;
        if (auto* grid = dynamic_cast<wxGrid*>(child); grid && grid->GetNumberRows() == 0)
            continue;
        ExpectNoEmptyPane(*child, what);
    }
}

// The shown books (notebooks, list books) below `window`.
void CollectBooks(wxWindow& window, std::vector<wxBookCtrlBase*>& books)
{
    for (wxWindow* child : window.GetChildren()) {
        if (child->IsTopLevel() || !child->IsShown())
            continue;
        if (auto* book = dynamic_cast<wxBookCtrlBase*>(child))
            books.push_back(book);
        CollectBooks(*child, books);
    }
}

// Each page of each book of `window` that is not the one it opens on, shown in turn at the size the
// window opened at: nothing cut off, no pane empty, a picture of each
// (every-window-<name>-page-<book>-<page>.png). The page shown at opening is shown again after.
void ExpectEveryPageWhole(wxWindow& window, const std::string& name)
{
    std::vector<wxBookCtrlBase*> books;
    CollectBooks(window, books);
    for (size_t b = 0; b < books.size(); ++b) {
        wxBookCtrlBase& book = *books[b];
        const int opened = book.GetSelection();
        for (size_t page = 0; page < book.GetPageCount(); ++page) {
            if (static_cast<int>(page) == opened)
                continue;
            book.ChangeSelection(page);
            const std::string what = name + " page \"" + book.GetPageText(page).utf8_string() + "\"";
            ASSERT_TRUE(testsupport::WaitUntilLaidOut(&window)) << what;
            EXPECT_TRUE(testsupport::SaveShownScreenshot(
                &window, "every-window-" + name + "-page-" + std::to_string(b) + "-" + std::to_string(page) + ".png"))
                << what;
            testsupport::ExpectNothingCutOff(window, what);
            ExpectNoEmptyPane(window, what);
        }
        if (opened != wxNOT_FOUND)
            book.ChangeSelection(static_cast<size_t>(opened));
    }
}

// Shows `window` at the size it opens at and checks it whole: its inside within the work area with
// its title bar above it on the screen, nothing cut off, no pane empty, on every page of its books;
// saves its picture. (The
// window manager draws the border of a window as large as the work area off the screen, so the
// window's outer rectangle may start a pixel before it.)
void ExpectOpensWhole(wxWindow& window, const std::string& name)
{
    ASSERT_TRUE(testsupport::SaveShownScreenshot(&window, "every-window-" + name + ".png")) << name;
    const wxRect area = wxDisplay(&window).GetClientArea();
    const wxRect inside(window.ClientToScreen(wxPoint(0, 0)), window.GetClientSize());
    EXPECT_TRUE(area.Contains(inside)) << name << ": its inside at " << inside.x << "," << inside.y << " "
                                       << inside.width << "x" << inside.height;
    EXPECT_GT(inside.y, area.y) << name << ": no room for its title bar";
    EXPECT_LE(window.GetSize().x, kSmallestWorkArea.x + 2) << name;
    EXPECT_LE(window.GetSize().y, kSmallestWorkArea.y + 2) << name;
    testsupport::ExpectNothingCutOff(window, name);
    ExpectNoEmptyPane(window, name);
    ExpectEveryPageWhole(window, name);
}

TEST_P(EveryWindowTest, OpensWholeOnTheSmallestDesktop)
{
    const WindowCase& c = GetParam();
    ASSERT_EQ(wxDisplay(frame).GetClientArea().GetSize(), kSmallestWorkArea)
        << "the every-window test runs on a desktop of 1280 x 720 (PLOTRELLA_XVFB_DESKTOP=1)";
    testsupport::ToolkitWarningWatch toolkit;
    testsupport::ScopedDialogExpectations expect;
    if (c.opens == DIALOG) {
        testsupport::CDialogHook::Get().Expect([&c](wxDialog& dialog) {
            ExpectOpensWhole(dialog, c.name);
            return wxID_CANCEL;
        });
    }
    Send(c.command);
    if (c.opens == IN_FRAME)
        ExpectOpensWhole(*frame, c.name);
    testsupport::RunPendingEvents();
}

INSTANTIATE_TEST_SUITE_P(Windows, EveryWindowTest, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<WindowCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

// The windows a user opens only after a step in another one: a module's own dialogs, the
// stimulator panel, the plot of the spike-sorting module, a computed channel's set-up.
class EveryWindowAfterAStepTest;

struct StepCase
{
    const char* name;
    std::function<void(EveryWindowAfterAStepTest&, const std::string&)> open;
};

void PrintTo(const StepCase& c, std::ostream* out)
{
    *out << c.name;
}

class EveryWindowAfterAStepTest : public EveryWindowFixture<StepCase>
{
public:
    using EveryWindowFixture<StepCase>::chart_dialogs;
    using EveryWindowFixture<StepCase>::doc;
    using EveryWindowFixture<StepCase>::frame;
    using EveryWindowFixture<StepCase>::Send;
    using EveryWindowFixture<StepCase>::AddBlock;
    using EveryWindowFixture<StepCase>::dir;
    using EveryWindowFixture<StepCase>::ShowChannels;
};

// The shown button below `root` whose label is `label`; null when there is none.
wxButton* FindButton(wxWindow& root, const wxString& label)
{
    for (wxWindow* child : root.GetChildren()) {
        if (child->IsTopLevel())
            continue;
        if (auto* button = dynamic_cast<wxButton*>(child); button && button->GetLabelText() == label)
            return button;
        if (wxButton* found = FindButton(*child, label))
            return found;
    }
    return nullptr;
}

// Opens the module of menu command `module`, presses its button `label` and checks the dialog
// that button opens (answered with Cancel), then cancels the module.
StepCase ModuleDialog(const char* name, int module, const char* label)
{
    return {name, [module, label](EveryWindowAfterAStepTest& t, const std::string& shot) {
                testsupport::CDialogHook::Get().Expect([label, shot](wxDialog& dialog) {
                    wxButton* button = FindButton(dialog, wxString::FromUTF8(label));
                    EXPECT_NE(button, nullptr) << label;
                    if (!button)
                        return wxID_CANCEL;
                    testsupport::CDialogHook::Get().Expect([shot](wxDialog& inner) {
                        ExpectOpensWhole(inner, shot);
                        return wxID_CANCEL;
                    });
                    testsupport::ClickButton(dialog, button->GetId());
                    return wxID_CANCEL;
                });
                t.Send(module);
            }};
}

// The step of the sweep manager: sweeps stored as a group, Preferences > Channel's acquisition
// mode "Scope:Multiple" (which makes the document's display channels anew), the scope window.
void MakeSweeps(EveryWindowAfterAStepTest& t)
{
    t.AddBlock(1, 1500, 1000.0);
    t.AddBlock(2, 1500, 1000.0);
    std::vector<CSweepGroup> groups(1);
    groups[0].SetName(wxT("Control"));
    groups[0].AddSweep(1);
    groups[0].AddSweep(2);
    t.doc->SetSweepGroupVector(groups);
    CAcquisitionSettings settings = *t.doc->GetAcquisitionSettings();
    settings.m_acq_mode = 2;
    settings.m_sweep_count = 2;
    settings.m_sweep_delay = 0.5f;
    settings.m_stop_mode_time = 1.5f;
    t.doc->SetAcquisitionSettings(settings, false, true);
    testsupport::RunPendingEvents();
}

const StepCase kStepWindows[] = {
    {"scope-window-after-sweeps",
     [](EveryWindowAfterAStepTest& t, const std::string& shot) {
         MakeSweeps(t);
         t.Send(11004);
         ASSERT_NE(t.frame->GetScopeWindow(), nullptr);
         EXPECT_TRUE(t.frame->GetScopeWindow()->IsShownOnScreen());
         ExpectOpensWhole(*t.frame, shot);
     }},
    {"sweep-manager",
     [](EveryWindowAfterAStepTest& t, const std::string& shot) {
         MakeSweeps(t);
         t.Send(11004);
         CScopeWindow* scope = t.frame->GetScopeWindow();
         ASSERT_NE(scope, nullptr);
         testsupport::CDialogHook::Get().Expect([shot](wxDialog& dialog) {
             ExpectOpensWhole(dialog, shot);
             return wxID_CANCEL;
         });
         wxCommandEvent open(wxEVT_MENU, CScopeWindow::ID_MENU_SWEEP_MANAGER);
         open.SetEventObject(scope);
         scope->GetEventHandler()->ProcessEvent(open);
     }},
    {"stimulator-panel",
     [](EveryWindowAfterAStepTest& t, const std::string& shot) {
         // The step: a unit with a stimulator output, as the simulated first-generation unit.
         t.doc->GetAcquisitionSettings()->m_num_dac_ch = 1;
         t.Send(11010);
         auto* panel = testsupport::FindControlOfType<CStimToolBarPanel>(*t.frame);
         ASSERT_NE(panel, nullptr);
         EXPECT_TRUE(panel->IsShownOnScreen());
         ExpectOpensWhole(*t.frame, shot);
     }},
    ModuleDialog("ecg-load-presets", 11070, "Load Presets..."),
    ModuleDialog("module-algorithms", 11069, "Algorithms"),
    ModuleDialog("module-table-options", 11069, "Table Options"),
    {"spike-sorting-plot",
     [](EveryWindowAfterAStepTest& t, const std::string& shot) {
         // The step: three seconds at 1000 samples/s whose channel holds twelve triangular spikes,
         // spike k at sample 100 + 250 k, 3 + k % 3 high over a baseline of -0.5, 5 samples either
         // side; found with Find All Spikes, then Height vs Width plotted.
         constexpr int kSpikes = 12;
         const auto spikes = [](int i) {
             const int k = std::clamp((i - 100 + 125) / 250, 0, kSpikes - 1);
             const double height = 3.0 + k % 3;
             const double shape = std::max(0.0, 1.0 - std::abs(i - (100 + 250 * k)) / 5.0);
             return -0.5 + (height + 0.5) * shape;
         };
         t.doc->m_data_module.m_block_list.clear();
         t.AddBlock(0, 3000, 1000.0, spikes);
         t.doc->m_data_module.UpdateTotalRecordingTime();
         t.ShowChannels({0, 1});
         t.doc->m_display_start = 0.0;
         t.doc->m_display_length = 3.0;
         t.doc->SetDisplayTime();
         testsupport::RunPendingEvents();
         testsupport::CDialogHook::Get().Expect([shot](wxDialog& dialog) {
             auto* d = dynamic_cast<CNeurocalculationdialog*>(&dialog);
             auto* book = testsupport::FindControl<wxNotebook>(dialog, CNeurocalculationdialog::ID_NOTEBOOK);
             EXPECT_NE(d, nullptr);
             EXPECT_NE(book, nullptr);
             if (!d || !book)
                 return wxID_CANCEL;
             book->SetSelection(1);
             EXPECT_TRUE(testsupport::SetControlValue(d->m_min_amplitude_spin, "1"));
             EXPECT_TRUE(testsupport::SetControlValue(d->m_spike_duration_spin, "20"));
             EXPECT_TRUE(testsupport::ClickButton(dialog, CNeurocalculationdialog::ID_FIND_SPIKES));
             testsupport::RunPendingEvents();
             book->SetSelection(2);
             wxButton* plot = FindButton(dialog, wxT("Plot"));
             EXPECT_NE(plot, nullptr);
             if (plot)
                 testsupport::ClickButton(dialog, plot->GetId());
             testsupport::RunPendingEvents();
             ExpectOpensWhole(dialog, shot);
             // The graph shows a point for each spike at the height it was written with.
             EXPECT_NE(d->m_status_text->GetLabel(), wxT("No spikes to plot: find the spikes first"));
             EXPECT_TRUE(d->m_xy_graph->IsShownOnScreen());
             EXPECT_EQ(d->m_x_axis->GetTitle(), wxT("Width (msec)"));
             EXPECT_TRUE(d->m_y_axis->GetTitle().StartsWith(wxT("Height")));
             EXPECT_EQ(d->m_measure_points.size(), static_cast<size_t>(kSpikes));
             const double* scale = d->m_measure_scale;
             for (size_t k = 0; k < d->m_measure_points.size(); ++k)
                 EXPECT_NEAR(scale[3] + d->m_measure_points[k].y * (scale[2] - scale[3]), 3.0 + k % 3, 1e-4) << k;
             return wxID_CANCEL;
         });
         t.Send(11078);
     }},
    {"text-import",
     [](EveryWindowAfterAStepTest& t, const std::string& shot) {
         // The step: a text file with a title and a units line, chosen in File > Import's chooser.
         const std::string path = t.dir.File("ecg.csv");
         std::ofstream(path) << "'Elapsed time','II','V5'\n'hh:mm:ss','uV','mV'\n0,1,2\n1,2,3\n";
         testsupport::ExpectFileDialog(path);
         testsupport::CDialogHook::Get().Expect([shot](wxDialog& dialog) {
             ExpectOpensWhole(dialog, shot);
             return wxID_CANCEL;
         });
         t.Send(11024);
     }},
    {"cross-time-setup",
     [](EveryWindowAfterAStepTest& t, const std::string& shot) {
         testsupport::CDialogHook::Get().Expect([shot](wxDialog& dialog) {
             ExpectOpensWhole(dialog, shot);
             return wxID_CANCEL;
         });
         CAcquisitionSettings copy = *t.doc->GetAcquisitionSettings();
         t.chart_dialogs->SetupFunctionSettings(t.frame, chartfunctions::EFunctionDialog::CrossTime,
                                                wxT("Cross Time Channel Setup Dialog"), -1, copy, 0);
     }},
};

TEST_P(EveryWindowAfterAStepTest, OpensWholeOnTheSmallestDesktop)
{
    const StepCase& c = GetParam();
    ASSERT_EQ(wxDisplay(frame).GetClientArea().GetSize(), kSmallestWorkArea)
        << "the every-window test runs on a desktop of 1280 x 720 (PLOTRELLA_XVFB_DESKTOP=1)";
    testsupport::ToolkitWarningWatch toolkit;
    testsupport::ScopedDialogExpectations expect;
    c.open(*this, c.name);
    testsupport::RunPendingEvents();
}

INSTANTIATE_TEST_SUITE_P(StepWindows, EveryWindowAfterAStepTest, ::testing::ValuesIn(kStepWindows),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

} // namespace everywindow
