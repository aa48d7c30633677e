// The XY and spectrum windows under a display: a frame hosts one window over a document holding
// one block at 1000 points per second with a cosine and a sine of 1000 points per turn, a pulse
// train and a 50 Hz sine.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/combobox.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/scrolbar.h>
#include <wx/stattext.h>

#include "app/DocumentFixture.h"
#include "common/Events.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CGenGraph.h"
#include "graphs/ui/CSheet.h"
#include "graphs/ui/CTvxFFTGraph.h"
#include "graphs/ui/CTvxXYGraph.h"
#include "model/CDisplayChannel.h"
#include "support/GuiTestSupport.h"
#include "windows/ui/CFFTWindow.h"
#include "windows/ui/CXYWindow.h"
#include "windows/ui/CXYwinChart.h"

namespace xyfftwindows {

using testsupport::ReadAll;
using testsupport::RunPendingEvents;
using testsupport::U;

constexpr int POINTS = 2000;
constexpr double RATE = 1000.0;
constexpr int PULSE_PERIOD = 250;
// Catalogue menu ids.
constexpr int XY_LENGTH = 20787 + 14;
constexpr int XY_AREA_LOOP = 20988 + 3;
constexpr int FFT_FREQ_AT_MAX = 21491 + 10;
constexpr int FFT_MAX_POWER = 21491 + 6;

std::vector<std::string> MenuLabels(const wxMenu& menu)
{
    std::vector<std::string> labels;
    for (const wxMenuItem* item : menu.GetMenuItems())
        if (!item->IsSeparator())
            labels.push_back(item->GetItemLabelText().utf8_string());
    return labels;
}

class ChartWindowTest : public doctest::DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        CDisplayChannel::ResetClassState();
        MakeInitialized();
        CChannelChart::SetPopupHook([this](wxWindow&, wxMenu& menu) {
            ++popups;
            menu_labels = MenuLabels(menu);
        });
    }
    void TearDown() override
    {
        CChannelChart::SetPopupHook(nullptr);
        if (frame)
            frame->Destroy();
        frame = nullptr;
        RunPendingEvents();
        DocumentTest::TearDown();
        CDisplayChannel::ResetClassState();
    }

    // One block of `signals.size()` analog inputs at `rate`, input j's sample k signals[j](k), the
    // whole recording in view.
    void RecordSignals(double rate, int points, const std::vector<std::function<double(int)>>& signals)
    {
        CDataModule& data = doc->m_data_module;
        CAcquisitionSettings s = blocktest::MakeSettings({});
        for (size_t j = 0; j < signals.size(); ++j)
            s.m_analog_ch_used.set(j);
        s.m_speed = rate;
        doc->SetAcquisitionSettings(s, false, false);
        CAcquisitionSettings bs = *doc->GetAcquisitionSettings();
        bs.m_num_ch_points = points;
        data.m_block_list.emplace_back(0);
        CBlock& block = data.m_block_list.back();
        block.SetAcqSettings(bs);
        block.SetupDataChannels();
        std::vector<CDataChannel*> chans = block.GetRecordedChannelVectors();
        for (int k = 0; k < points; ++k)
            for (size_t j = 0; j < signals.size() && j < chans.size(); ++j)
                chans[j]->AppendToOfflineDisplayData(signals[j](k));
        data.UpdateBlockList();
        ASSERT_EQ(ShowWholeRecording(), 0);
    }

    // Inputs 0..3: cosine, sine (1000 points per turn), pulses of 1 lasting 20 points every 250
    // points from point 100, and a 50 Hz sine.
    void Record()
    {
        RecordSignals(RATE, POINTS,
                      {[](int k) { return std::cos(2 * M_PI * k / 1000.0); },
                       [](int k) { return std::sin(2 * M_PI * k / 1000.0); },
                       [](int k) { return k >= 100 && (k - 100) % PULSE_PERIOD < 20 ? 1.0 : 0.0; },
                       [](int k) { return std::sin(2 * M_PI * 50.0 * k / RATE); }});
        ASSERT_EQ(CDisplayChannel::m_num_data_points.load(), POINTS);
        doc->GetChTitlesMap(titles);
        ASSERT_GE(titles.size(), 4u);
        const char* names[] = {"Cos", "Sin", "Pulses", "Sine 50 Hz"};
        auto it = titles.begin();
        for (const char* name : names) {
            int id = (it++)->first;
            doc->FindDsplChannelByMappedIndex(id)->SetTitle(U(name));
        }
        titles.clear();
        doc->GetChTitlesMap(titles);
    }
    std::string Title(int input)
    {
        auto it = titles.begin();
        std::advance(it, input);
        return it->second.utf8_string();
    }
    int Id(int input)
    {
        auto it = titles.begin();
        std::advance(it, input);
        return it->first;
    }

    template <typename W> W& Build()
    {
        frame = new wxFrame(nullptr, wxID_ANY, wxT("Chart"));
        auto* window = new W(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, doc.get());
        frame->SetClientSize(900, 640);
        frame->Show();
        testsupport::PumpUntil([&] { return window->GetClientSize() == wxSize(900, 640); }, std::chrono::seconds(3));
        window->ActivateWindow();
        window->DrawGraph();
        RunPendingEvents();
        return *window;
    }
    // A label click on `grid` (column c) then, when id is not 0, the menu item `id` chosen.
    void LabelClick(wxWindow& window, CSheet* grid, int c, int id = 0)
    {
        wxGridEvent click(grid->GetId(), wxEVT_SHEET_LABEL_LEFT_DOWN, grid, -1, c);
        window.GetEventHandler()->ProcessEvent(click);
        if (id != 0) {
            wxCommandEvent choice(wxEVT_MENU, id);
            window.GetEventHandler()->ProcessEvent(choice);
        }
        RunPendingEvents();
    }
    void Choose(wxComboBox* combo, const std::string& text)
    {
        ASSERT_TRUE(testsupport::SetControlValue(combo, text));
        RunPendingEvents();
    }
    static std::string Cell(CSheet* grid, int row, int col) { return grid->GetCellValue(row, col).utf8_string(); }

    std::map<int, wxString> titles;
    wxFrame* frame = nullptr;
    int popups = 0;
    std::vector<std::string> menu_labels;
    testsupport::TempDir files;
};

// ---------------------------------------------------------------------------------------------
// XY window

class XYWindowTest : public ChartWindowTest
{
protected:
    CXYWindow& BuildLoop()
    {
        Record();
        CXYWindow& w = Build<CXYWindow>();
        Choose(w.GetXStrip()->GetChannelCombo(), Title(0));
        Choose(w.GetYStrip()->GetChannelCombo(), Title(1));
        return w;
    }
    // Threshold levels of the marker strip in graph coordinates (-1 bottom, +1 top).
    void Thresholds(CXYWindow& w, float h1, float h2)
    {
        auto* graph = static_cast<CGenGraph*>(w.GetMarkerStrip()->GetGraph());
        graph->SetCursors(h1, h2);
        wxCommandEvent moved(wxEVT_TVX_CHART_CURSORS_MOVE, CAwinChart::ID_GRAPH);
        moved.SetEventObject(graph);
        graph->GetEventHandler()->ProcessEvent(moved);
        RunPendingEvents();
    }
};

TEST_F(XYWindowTest, ChannelsFallBackAndMarkerStartsWithNone)
{
    Record();
    CXYWindow& w = Build<CXYWindow>();
    // Nothing chosen yet: X and Y are the first display channel, no marker channel.
    EXPECT_EQ(w.GetXChannelId(), -1);
    ASSERT_NE(w.GetXChannel(), nullptr);
    EXPECT_EQ(w.GetXChannel()->GetTitle().utf8_string(), Title(0));
    EXPECT_EQ(w.GetYChannel(), w.GetXChannel());
    EXPECT_EQ(w.GetMarkerChannel(), nullptr);
    EXPECT_EQ(w.GetMarkerStrip()->GetChannelCombo()->GetValue(), wxT("None"));
    EXPECT_TRUE(w.GetMarkers().empty());

    Choose(w.GetYStrip()->GetChannelCombo(), Title(1));
    EXPECT_EQ(w.GetYChannelId(), Id(1));
    EXPECT_EQ(w.GetYChannel()->GetTitle().utf8_string(), Title(1));
    // A channel no longer displayed falls back to the first one, its id to -1.
    w.GetYStrip()->m_channel_id = 999;
    wxCommandEvent chosen(wxEVT_COMBOBOX, CXYwinChart::ID_CHANNEL_COMBO);
    w.GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(w.GetYChannelId(), -1);
    EXPECT_EQ(w.GetYChannel()->GetTitle().utf8_string(), Title(0));
}

TEST_F(XYWindowTest, LoopMeasurementsAndFunctionMenus)
{
    CXYWindow& w = BuildLoop();
    // One whole turn: the measurements run up to, not including, the second cursor.
    CDisplayChannel::SetCursorPositions(0, 1001);
    CSheet* grid = w.GetXYFnGrid();
    const int before = grid->GetNumberCols() - 1;

    // "add function" offers no "Delete" and appends a 70 px column.
    LabelClick(w, grid, before, XY_LENGTH);
    ASSERT_FALSE(menu_labels.empty());
    EXPECT_NE(menu_labels.front(), "Delete");
    LabelClick(w, grid, before + 1, XY_AREA_LOOP);
    ASSERT_EQ(grid->GetNumberCols(), before + 3);
    EXPECT_EQ(grid->GetColWidth(before), 70);
    EXPECT_EQ(grid->GetColLabelValue(before + 1), wxT("Area Loop"));
    w.UpdateGraph();
    EXPECT_EQ(Cell(grid, 0, before), "6.283");
    EXPECT_EQ(Cell(grid, 0, before + 1), "-3.142");

    // A function's label offers "Delete" first; deleting removes the column.
    LabelClick(w, grid, before);
    ASSERT_FALSE(menu_labels.empty());
    EXPECT_EQ(menu_labels.front(), "Delete");
    wxCommandEvent remove(wxEVT_MENU, CXYWindow::ID_XY_FN_DELETE);
    w.GetEventHandler()->ProcessEvent(remove);
    EXPECT_EQ(grid->GetNumberCols(), before + 2);
    EXPECT_EQ(grid->GetColLabelValue(before), wxT("Area Loop"));

    // Without cursors every column shows "-".
    CDisplayChannel::SetCursorPositions(-1, -1);
    w.UpdateXYGridValues();
    EXPECT_EQ(Cell(grid, 0, before), "-");
}

TEST_F(XYWindowTest, HeaderWidthReachesEveryStrip)
{
    CXYWindow& w = BuildLoop();
    CSheet* header = w.GetFnGrid();
    LabelClick(w, header, header->GetNumberCols() - 1, 20083);
    ASSERT_GT(header->GetNumberCols(), 1);
    header->SetColWidth(0, 123);
    wxGridEvent resized(header->GetId(), wxEVT_SHEET_COL_SIZE, header, -1, 0);
    w.GetEventHandler()->ProcessEvent(resized);
    EXPECT_EQ((*doc->GetAwinFnMap())[0].m_width, 123);
    for (CXYwinChart* strip : {w.GetXStrip(), w.GetYStrip()})
        EXPECT_EQ(strip->GetValueGrid()->GetColWidth(0), 123);
}

TEST_F(XYWindowTest, MarkersFollowThresholdsAndChannel)
{
    CXYWindow& w = BuildLoop();
    Choose(w.GetMarkerStrip()->GetChannelCombo(), Title(2));
    ASSERT_NE(w.GetMarkerChannel(), nullptr);
    CDisplayChannel* pulses = w.GetMarkerChannel();
    pulses->SetScale(1.5, 0.0);

    // Equal thresholds at half height: one marker per pulse, at its first point.
    Thresholds(w, 0.0f, 0.0f);
    const int expected = (POINTS - 100 + PULSE_PERIOD - 1) / PULSE_PERIOD;
    ASSERT_EQ(static_cast<int>(w.GetMarkers().size()), expected);
    EXPECT_EQ(w.GetMarkers()[0], 100);
    EXPECT_EQ(w.GetMarkers()[1], 100 + PULSE_PERIOD);
    CSheet* sheet = w.GetMarkerSheet();
    ASSERT_EQ(sheet->GetNumberRows(), expected);
    EXPECT_EQ(Cell(sheet, 0, 0), "0.100000");
    EXPECT_EQ(Cell(sheet, 0, 1), "0.809017"); // cos(2 pi 0.1)
    EXPECT_EQ(Cell(sheet, 0, 3), "1.000000");
    EXPECT_EQ(sheet->GetCornerLabelValue(), wxT("Options"));

    // Both thresholds above the largest value (1.425 and 1.4925): none.
    Thresholds(w, 0.9f, 0.99f);
    EXPECT_TRUE(w.GetMarkers().empty());
    EXPECT_EQ(sheet->GetNumberRows(), 0);

    // "None" empties the list at once.
    Thresholds(w, 0.0f, 0.0f);
    ASSERT_FALSE(w.GetMarkers().empty());
    Choose(w.GetMarkerStrip()->GetChannelCombo(), "None");
    EXPECT_EQ(w.GetMarkerChannel(), nullptr);
    EXPECT_TRUE(w.GetMarkers().empty());
    EXPECT_EQ(sheet->GetNumberRows(), 0);
}

TEST_F(XYWindowTest, MarkerTableMenuCopyAndFile)
{
    CXYWindow& w = BuildLoop();
    Choose(w.GetMarkerStrip()->GetChannelCombo(), Title(2));
    w.GetMarkerChannel()->SetScale(1.5, 0.0);
    Thresholds(w, 0.0f, 0.0f);
    const int rows = static_cast<int>(w.GetMarkers().size());

    // The menu opens from the corner and row labels only.
    LabelClick(w, w.GetMarkerSheet(), 0);
    EXPECT_EQ(popups, 0);
    LabelClick(w, w.GetMarkerSheet(), -1);
    EXPECT_EQ(popups, 1);
    EXPECT_EQ(menu_labels, (std::vector<std::string>{"Copy", "Export..."}));

    if (wxTheClipboard->Open()) {
        wxTheClipboard->Clear();
        wxTheClipboard->Close();
        wxCommandEvent copy(wxEVT_MENU, CXYWindow::ID_COPY_MARKERS);
        w.GetEventHandler()->ProcessEvent(copy);
        ASSERT_TRUE(wxTheClipboard->Open());
        wxTextDataObject text;
        EXPECT_TRUE(wxTheClipboard->GetData(text));
        wxTheClipboard->Close();
        const std::string copied = text.GetText().utf8_string();
        EXPECT_EQ(copied.substr(0, copied.find('\n') + 1), "Time\tX Value\tY Value\tMarker Value\n");
        EXPECT_EQ(std::count(copied.begin(), copied.end(), '\n'), rows + 1);
        EXPECT_NE(copied.find("\n0.100000\t0.809017\t0.587785\t1.000000\n"), std::string::npos);
    }

    testsupport::ScopedDialogExpectations expectations;
    const std::string csv = files.File("markers.csv");
    testsupport::ExpectFileDialog(csv, {.save = true});
    wxCommandEvent save(wxEVT_MENU, CXYWindow::ID_EXPORT_MARKERS);
    w.GetEventHandler()->ProcessEvent(save);
    const std::string written = ReadAll(csv);
    EXPECT_EQ(written.substr(0, written.find('\n') + 1), "Time, X Value, Y Value, Marker Value, \n");
    EXPECT_NE(written.find("\n0.100000, 0.809017, 0.587785, 1.000000, \n"), std::string::npos);

    testsupport::ExpectFileDialogCancel();
    w.GetEventHandler()->ProcessEvent(save);
    EXPECT_FALSE(wxFileExists(U(files.File("MarkerData"))));
}

TEST_F(XYWindowTest, ExportWritesTheCursorSpan)
{
    CXYWindow& w = BuildLoop();
    CDisplayChannel::SetCursorPositions(1000, 0); // reversed: ascending order is used
    wxString path = U(files.File("loop.TXT"));
    ASSERT_EQ(w.Export(path), 0);
    const std::string text = ReadAll(files.File("loop.TXT"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1001);
    EXPECT_EQ(text.substr(0, text.find('\n', text.find('\n') + 1) + 1), "Cos\tSin\t\n1.000000\t0.000000\t\n");
    for (const char* bad : {"loop.csv", "loop.xlsx", "loop.data"}) {
        wxString refused = U(files.File(bad));
        EXPECT_EQ(w.Export(refused), 15);
        EXPECT_FALSE(wxFileExists(refused));
    }
    // A full disk: the writes fail after the file was opened.
    ASSERT_TRUE(wxFileName::Exists(wxT("/dev/full")));
    ASSERT_EQ(symlink("/dev/full", files.File("full.txt").c_str()), 0);
    wxString full = U(files.File("full.txt"));
    EXPECT_EQ(w.Export(full), 15);

    // Both cursors on one point: the title line only.
    CDisplayChannel::SetCursorPositions(400, 400);
    ASSERT_EQ(w.Export(path), 0);
    EXPECT_EQ(ReadAll(files.File("loop.TXT")), Title(0) + "\t" + Title(1) + "\t\n");
}

TEST_F(XYWindowTest, WithoutChannelsNothingIsWritten)
{
    CXYWindow& w = Build<CXYWindow>();
    EXPECT_EQ(w.GetXChannel(), nullptr);
    wxString path = U(files.File("none.txt"));
    EXPECT_EQ(w.Export(path), 15);
    EXPECT_FALSE(wxFileExists(path));
    EXPECT_EQ(w.GetMarkerSheet()->GetNumberRows(), 0);
}

TEST_F(XYWindowTest, Screenshot)
{
    CXYWindow& w = BuildLoop();
    Choose(w.GetMarkerStrip()->GetChannelCombo(), Title(2));
    w.GetMarkerChannel()->SetScale(1.5, 0.0);
    Thresholds(w, 0.0f, 0.0f);
    CDisplayChannel::SetCursorPositions(0, 1000);
    LabelClick(w, w.GetXYFnGrid(), w.GetXYFnGrid()->GetNumberCols() - 1, XY_LENGTH);
    w.GetNotebook()->SetSelection(1);
    RunPendingEvents();
    w.GetNotebook()->SetSelection(0);
    w.UpdateGraph();
    RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "xy-window.png"));
    const wxImage picture = w.GetScreenBitmap().ConvertToImage();
    EXPECT_TRUE(picture.IsOk());

    // The canvas's read-back: the curve in the Y channel's colour, black marker triangles.
    const wxColour line = w.GetYChannel()->GetLineColor();
    auto count = [&](const wxColour& colour) {
        const wxImage canvas = w.GetXYGraph()->CopyImage();
        int n = 0;
        for (int y = 0; y < canvas.GetHeight(); ++y)
            for (int x = 0; x < canvas.GetWidth(); ++x)
                n += wxColour(canvas.GetRed(x, y), canvas.GetGreen(x, y), canvas.GetBlue(x, y)) == colour;
        return n;
    };
    EXPECT_GT(count(line), 100);
    const int with_markers = count(*wxBLACK);
    Choose(w.GetMarkerStrip()->GetChannelCombo(), "None");
    w.GetXYGraph()->UpdateGraphData();
    RunPendingEvents();
    EXPECT_GT(with_markers, count(*wxBLACK) + 4 * 10); // four triangles of some pixels each
}

// ---------------------------------------------------------------------------------------------
// Spectrum window

class FFTWindowTest : public ChartWindowTest
{
protected:
    CFFTWindow& BuildSine()
    {
        Record();
        CDisplayChannel::m_num_cursors = 2;
        CDisplayChannel::SetCursorPositions(0, 1000);
        CFFTWindow& w = Build<CFFTWindow>();
        Choose(w.GetStrip()->GetChannelCombo(), Title(3));
        return w;
    }
    static size_t LargestBin(const std::vector<double>& s)
    {
        return static_cast<size_t>(std::max_element(s.begin(), s.end()) - s.begin());
    }
    wxComboBox* Resolution(CFFTWindow& w) { return testsupport::FindControl<wxComboBox>(w, CFFTWindow::ID_RESOLUTION); }
};

TEST_F(FFTWindowTest, SpectrumResolutionAndMeasurements)
{
    CFFTWindow& w = BuildSine();
    EXPECT_EQ(w.GetTitle()->GetLabel().utf8_string(), "Power Spectrum of " + Title(3));
    ASSERT_EQ(w.GetSpectrum().size(), 500u);
    EXPECT_EQ(LargestBin(w.GetSpectrum()), 50u);

    CSheet* grid = w.GetFFTFnGrid();
    const int first = grid->GetNumberCols() - 1;
    LabelClick(w, grid, first, FFT_FREQ_AT_MAX);
    EXPECT_NE(menu_labels.front(), "Delete");
    w.GetGraph()->SetCursorPosition(0, 499);
    w.FFTgraphCursorsChanged();
    EXPECT_EQ(Cell(grid, 0, first), "50.000");

    Choose(Resolution(w), "10 Hz");
    ASSERT_EQ(w.GetSpectrum().size(), 50u);
    EXPECT_EQ(LargestBin(w.GetSpectrum()), 5u);

    // Too fine for the selection: the message, and no spectrum left shown or measured.
    testsupport::ScopedDialogExpectations expectations;
    testsupport::ExpectMessageBox(wxID_OK, {.message = "Insufficient data in selection to calculate spectrum at "
                                                       "requested resolution",
                                            .caption = "Message Dialog"});
    Choose(Resolution(w), "0.01 Hz");
    EXPECT_TRUE(w.GetSpectrum().empty());
    w.DrawFFTGraph();
    EXPECT_EQ(Cell(grid, 0, first), "-");
}

TEST_F(FFTWindowTest, NormalizeAutoscalesThePower)
{
    CFFTWindow& w = BuildSine();
    ASSERT_TRUE(testsupport::SetControlValue(testsupport::FindControl<wxCheckBox>(w, CFFTWindow::ID_NORMALIZE), "1"));
    RunPendingEvents();
    const std::vector<double>& s = w.GetSpectrum();
    ASSERT_FALSE(s.empty());
    EXPECT_DOUBLE_EQ(*std::max_element(s.begin(), s.end()), 1.0);
    EXPECT_DOUBLE_EQ(w.GetPowerView().max, 1.1);
    EXPECT_DOUBLE_EQ(w.GetPowerView().min, 0.0);
}

TEST_F(FFTWindowTest, DragEndSnapsTheCursors)
{
    CFFTWindow& w = BuildSine();
    auto release = [&] {
        wxCommandEvent up(wxEVT_BUTTON, CAwinChart::ID_GRAPH);
        w.GetEventHandler()->ProcessEvent(up);
        RunPendingEvents();
    };
    // A mouse-up without a cursor move changes nothing.
    CDisplayChannel::SetCursorPositions(100, 700);
    release();
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 700);

    wxCommandEvent moved(wxEVT_TVX_CHART_CURSORS_MOVE, CAwinChart::ID_GRAPH);
    w.GetEventHandler()->ProcessEvent(moved);
    release();
    EXPECT_EQ(CDisplayChannel::GetCursor1PointIndex(), 100);
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 1100);
    EXPECT_EQ(w.GetSpectrum().size(), 500u);

    // With "SnapToGrid" off the cursors stay.
    ASSERT_TRUE(testsupport::SetControlValue(testsupport::FindControl<wxCheckBox>(w, CFFTWindow::ID_SNAP), "0"));
    CDisplayChannel::SetCursorPositions(100, 1700);
    w.GetEventHandler()->ProcessEvent(moved);
    release();
    EXPECT_EQ(CDisplayChannel::GetCursor2PointIndex(), 1700);
}

TEST_F(FFTWindowTest, ViewButtonsAndFrequencyAxis)
{
    CFFTWindow& w = BuildSine();
    auto click = [&](int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        w.GetEventHandler()->ProcessEvent(event);
        RunPendingEvents();
    };
    w.SetFrequencyView({0.6, 1.0});
    click(CFFTWindow::ID_DOUBLE);
    EXPECT_DOUBLE_EQ(w.GetFrequencyView().from, 0.2);
    click(CFFTWindow::ID_DOUBLE);
    EXPECT_DOUBLE_EQ(w.GetFrequencyView().from, 0.0);
    EXPECT_EQ(w.GetFrequencyScroll()->GetRange(), 1000);
    // Both frequency cursors on one bin keep one bin's width.
    w.GetGraph()->SetCursorPosition(100, 100);
    long b1 = 0, b2 = 0;
    w.GetGraph()->GetCursorLocation(b1, b2);
    ASSERT_EQ(b1, b2);
    click(CFFTWindow::ID_BETWEEN_CURSORS);
    EXPECT_DOUBLE_EQ(w.GetFrequencyView().from, (b1 - 0.5) / 500.0);
    EXPECT_DOUBLE_EQ(w.GetFrequencyView().to, (b1 + 0.5) / 500.0);

    w.SetPowerView({0, 1});
    click(CFFTWindow::ID_ZOOM_IN);
    EXPECT_DOUBLE_EQ(w.GetPowerView().min, 0.25);
    EXPECT_DOUBLE_EQ(w.GetPowerView().max, 0.75);

    wxCommandEvent axis(wxEVT_TVX_AXIS_AUTOSCALE, CFFTWindow::ID_X_AXIS);
    w.GetEventHandler()->ProcessEvent(axis);
    EXPECT_DOUBLE_EQ(w.GetFrequencyView().from, 0.0);
    EXPECT_DOUBLE_EQ(w.GetFrequencyView().to, 1.0);
}

TEST_F(FFTWindowTest, ExportAndScreenshot)
{
    CFFTWindow& w = BuildSine();
    wxString path = U(files.File("spectrum.xls"));
    ASSERT_EQ(w.Export(path), 0);
    const std::string text = ReadAll(files.File("spectrum.xls"));
    EXPECT_EQ(text.substr(0, text.find('\n') + 1), Title(3) + "\tFFT\n");
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1001);
    wxString refused = U(files.File("spectrum.csv"));
    EXPECT_EQ(w.Export(refused), 15);

    CSheet* grid = w.GetFFTFnGrid();
    LabelClick(w, grid, grid->GetNumberCols() - 1, FFT_FREQ_AT_MAX);
    LabelClick(w, grid, grid->GetNumberCols() - 1, FFT_MAX_POWER);
    w.SetFrequencyView({0, 0.25});
    w.PowerAutoscale();
    RunPendingEvents();
    EXPECT_TRUE(testsupport::SaveShownScreenshot(frame, "fft-window.png"));
}

// Each label of `axis` lies whole within it, apart from the others; `ends` are the texts that
// must be among them (the labels of the range's two ends).
void ExpectLabelsWhole(const CAxisPanel& axis, const std::vector<std::string>& ends, const std::string& what)
{
    const wxRect inside(wxPoint(0, 0), axis.GetClientSize());
    const std::vector<CAxisPanel::LabelPlace> places = axis.GetLabelPlaces();
    EXPECT_GE(places.size(), 2u) << what;
    std::vector<std::string> texts;
    for (size_t i = 0; i < places.size(); ++i) {
        const wxRect& r = places[i].rect;
        texts.push_back(places[i].text.utf8_string());
        EXPECT_TRUE(inside.Contains(r)) << what << " \"" << texts.back() << "\" at " << r.x << "," << r.y << " "
                                        << r.width << "x" << r.height << " in " << inside.width << "x"
                                        << inside.height;
        for (size_t j = 0; j < i; ++j)
            EXPECT_FALSE(r.Intersects(places[j].rect)) << what << " \"" << texts.back() << "\" over \""
                                                       << texts[j] << "\"";
    }
    for (const std::string& end : ends)
        EXPECT_NE(std::find(texts.begin(), texts.end(), end), texts.end()) << what << " has no label " << end;
    // The labels left out where they are crowded keep even steps between those shown (the last
    // one aside, which is shown where it has room).
    std::vector<double> values;
    for (const std::string& text : texts)
        values.push_back(std::stod(text));
    for (size_t i = 2; i + 1 < values.size(); ++i)
        EXPECT_NEAR(values[i] - values[i - 1], values[1] - values[0], 1e-9 + 1e-6 * std::fabs(values[1] - values[0]))
            << what << " between \"" << texts[i - 1] << "\" and \"" << texts[i] << "\"";
}

// The header row shows no scroll bar while the function columns fit, and one when they do not;
// the labels of the time strip's value axis, the power axis and the frequency axis are whole,
// the ends' labels included.
TEST_F(FFTWindowTest, HeaderScrollsOnlyWhenNeededAndAxisLabelsAreWhole)
{
    CFFTWindow& w = BuildSine();
    w.SetPowerView({0, 1});
    w.DrawFFTGraph();
    RunPendingEvents();
    auto* scroll = testsupport::FindControl<wxScrollBar>(w, CFFTWindow::ID_FN_SCROLL);
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->IsShown()) << "a scroll bar beside the one \"add function\" column";

    // The strip's channel runs from -5 to 5 V, the power from 0 to 1 and the frequency from 0 to
    // 500 Hz (half of 1000 samples/s).
    CAxisPanel* strip_axis = w.GetStrip()->GetAxis();
    ASSERT_NE(strip_axis, nullptr);
    ASSERT_LT(strip_axis->GetClientSize().y, 100) << "the strip is short, as the window opens";
    ExpectLabelsWhole(*strip_axis, {"5", "-5"}, "strip axis");
    auto* power = testsupport::FindControl<CAxisPanel>(w, CFFTWindow::ID_Y_AXIS);
    auto* frequency = testsupport::FindControl<CAxisPanel>(w, CFFTWindow::ID_X_AXIS);
    ASSERT_NE(power, nullptr);
    ASSERT_NE(frequency, nullptr);
    ExpectLabelsWhole(*power, {"1.00", "0.00"}, "power axis");
    ExpectLabelsWhole(*frequency, {"0", "500"}, "frequency axis");

    // Functions wider than the row: the scroll bar shows.
    CSheet* header = w.GetFnGrid();
    for (int k = 0; k < 6; ++k)
        LabelClick(w, header, header->GetNumberCols() - 1, CFFTWindow::ID_FN_FIRST + k);
    frame->SetClientSize(300, 640);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return scroll->IsShown(); }, std::chrono::seconds(5)))
        << "no scroll bar for " << header->GetNumberCols() << " columns ending at "
        << header->GetColRight(header->GetNumberCols() - 1) << " in a header " << header->GetClientSize().x
        << " wide";
}

// A 5.00 Hz tremor with 12.30 Hz and 1.73 Hz beside it, 60 s at 500 samples/s; 18 s selected.
// Each peak is read off the drawn spectrum (the columns of its top step) through the frequency
// axis as the user reads it (its tick positions on the screen and their labels), at both
// resolutions: a bin is drawn centred on its own frequency, k x 500 / N.
class FFTAxisTest : public ChartWindowTest
{
protected:
    static constexpr double kRate = 500.0;
    static constexpr int kPoints = 30000;

    CFFTWindow& BuildTremor()
    {
        // The time cursors dragged to 2 s and 20 s.
        return BuildSignal(kRate, kPoints, 1000, 10000, [](int k) {
            const double t = k / kRate;
            return std::sin(2 * M_PI * 5.0 * t) + 0.6 * std::sin(2 * M_PI * 12.3 * t) +
                   0.3 * std::sin(2 * M_PI * 1.73 * t);
        });
    }
    // The spectrum window on `signal` at `rate`, its time cursors dragged to points c1 and c2.
    CFFTWindow& BuildSignal(double rate, int points, long c1, long c2, const std::function<double(int)>& signal)
    {
        RecordSignals(rate, points, {signal});
        doc->GetChTitlesMap(titles);
        CDisplayChannel::m_num_cursors = 2;
        CDisplayChannel::SetCursorPositions(0, std::min(2000L, points - 1L));
        CFFTWindow& w = Build<CFFTWindow>();
        Choose(w.GetStrip()->GetChannelCombo(), Title(0));
        CDisplayChannel::SetCursorPositions(c1, c2);
        wxCommandEvent moved(wxEVT_TVX_CHART_CURSORS_MOVE, CAwinChart::ID_GRAPH);
        w.GetEventHandler()->ProcessEvent(moved);
        wxCommandEvent up(wxEVT_BUTTON, CAwinChart::ID_GRAPH);
        w.GetEventHandler()->ProcessEvent(up);
        RunPendingEvents();
        return w;
    }
    // The frequency axis set to 0 .. 20 Hz as its scale dialog does, the power autoscaled and the
    // frequency cursors moved to the far right, out of the peaks' way.
    void ShowUpTo20Hz(CFFTWindow& w)
    {
        auto* axis = testsupport::FindControl<CAxisPanel>(w, CFFTWindow::ID_X_AXIS);
        axis->SetTitleAndScaling(wxT("Frequency (Hz)"), 20.0, 0.0, 0, 5, false, wxT("%g"), *wxBLACK);
        axis->PostScaleChangedEvent();
        RunPendingEvents();
        ASSERT_TRUE(testsupport::ClickButton(w, CFFTWindow::ID_AUTOSCALE));
        RunPendingEvents();
        const long last = static_cast<long>(w.GetSpectrum().size()) - 1;
        w.GetGraph()->SetCursorPosition(last, last);
        w.GetGraph()->CtvxBaseGraph::UpdateGraphData();
        RunPendingEvents();
    }
    // Screen column -> Hz through the frequency axis's first and last labelled ticks.
    struct AxisReading
    {
        double x0 = 0, hz0 = 0, x1 = 1, hz1 = 1;
        double Hz(double screen_x) const { return hz0 + (screen_x - x0) * (hz1 - hz0) / (x1 - x0); }
    };
    static AxisReading ReadAxis(const CAxisPanel& axis)
    {
        const CAxisTicks& t = axis.GetTicks();
        AxisReading r;
        const int w = axis.GetClientSize().x;
        EXPECT_GE(t.m_labels.size(), 2u);
        if (t.m_labels.size() < 2 || t.m_major_ticks.size() < t.m_labels.size())
            return r;
        const size_t last = t.m_labels.size() - 1;
        r.x0 = axis.ClientToScreen(wxPoint(0, 0)).x + t.m_major_ticks[0] * w;
        r.x1 = axis.ClientToScreen(wxPoint(0, 0)).x + t.m_major_ticks[last] * w;
        r.hz0 = std::stod(t.m_labels[0].utf8_string());
        r.hz1 = std::stod(t.m_labels[last].utf8_string());
        return r;
    }
    // The frequency under the middle of the top step of the trace within `near` +- `within` Hz.
    static double PeakHz(CFFTWindow& w, double near, double within)
    {
        CTvxFFTGraph* graph = w.GetGraph();
        const wxImage im = graph->CopyImage();
        const AxisReading axis = ReadAxis(*testsupport::FindControl<CAxisPanel>(w, CFFTWindow::ID_X_AXIS));
        const wxColour trace = w.GetChannel()->GetLineColor();
        const int left = graph->ClientToScreen(wxPoint(0, 0)).x;
        auto hz = [&](int column) { return axis.Hz(left + column + 0.5); };
        auto is_trace = [&](int x, int y) {
            return im.GetRed(x, y) == trace.Red() && im.GetGreen(x, y) == trace.Green() &&
                   im.GetBlue(x, y) == trace.Blue();
        };
        for (int y = 0; y < im.GetHeight(); ++y) {
            int first = -1, last = -1;
            for (int x = 0; x < im.GetWidth(); ++x) {
                if (std::fabs(hz(x) - near) > within || !is_trace(x, y))
                    continue;
                if (first < 0)
                    first = x;
                last = x;
            }
            if (first >= 0)
                return (hz(first) + hz(last)) / 2;
        }
        ADD_FAILURE() << "no trace near " << near << " Hz";
        return -1;
    }
};

TEST_F(FFTAxisTest, PeaksSitOnTheirFrequenciesAtBothResolutions)
{
    CFFTWindow& w = BuildTremor();
    struct Case
    {
        const char* resolution;
        double bin_hz;
        size_t bins;
        // Where the peaks of 5.00, 12.30 and 1.73 Hz must be read: the bins nearest to them.
        double peaks[3];
    };
    const Case cases[] = {
        {"0.1 Hz", 0.1, 2500, {5.0, 12.3, 1.7}},
        {"1 Hz", 1.0, 250, {5.0, 12.0, 2.0}},
    };
    const double signal[3] = {5.0, 12.3, 1.73};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.resolution);
        Choose(testsupport::FindControl<wxComboBox>(w, CFFTWindow::ID_RESOLUTION), c.resolution);
        ASSERT_EQ(w.GetSpectrum().size(), c.bins);
        ShowUpTo20Hz(w);
        // The axis the user reads runs 0 .. 20 Hz and the power axis starts at 0.
        auto* frequency = testsupport::FindControl<CAxisPanel>(w, CFFTWindow::ID_X_AXIS);
        EXPECT_EQ(frequency->GetTicks().m_labels.front(), wxT("0"));
        EXPECT_EQ(frequency->GetTicks().m_labels.back(), wxT("20"));
        double max = 0, min = -1;
        testsupport::FindControl<CAxisPanel>(w, CFFTWindow::ID_Y_AXIS)->GetScale(max, min);
        EXPECT_EQ(min, 0.0);
        for (int p = 0; p < 3; ++p)
            EXPECT_NEAR(PeakHz(w, signal[p], c.bin_hz < 1 ? 0.5 : 1.5), c.peaks[p], 0.04) << signal[p] << " Hz";
        testsupport::SaveShownScreenshot(frame, std::string("fft-peaks-") + (c.bin_hz < 1 ? "0.1" : "1") + "Hz.png");
    }
}

// 45 samples/s at 1-Hz resolution: segments of 45 points, an odd number, keep 22 bins of 1 Hz
// (bin k at k x 45 / 45 Hz, not k x 45 / 44). A 20 Hz sine with a 7 Hz one beside it is read at
// 20 and 7 Hz off the drawn spectrum and at 20 Hz in the table, and the axis ends at 22 Hz.
TEST_F(FFTAxisTest, AnOddSegmentKeepsItsBinsOnTheirFrequencies)
{
    constexpr double rate = 45.0;
    CFFTWindow& w = BuildSignal(rate, 2700, 0, 2699, [](int k) {
        return std::sin(2 * M_PI * 20.0 * k / rate) + 0.5 * std::sin(2 * M_PI * 7.0 * k / rate);
    });
    Choose(testsupport::FindControl<wxComboBox>(w, CFFTWindow::ID_RESOLUTION), "1 Hz");
    ASSERT_EQ(w.GetSpectrum().size(), 22u);
    ASSERT_TRUE(testsupport::ClickButton(w, CFFTWindow::ID_AUTOSCALE));
    RunPendingEvents();

    CSheet* grid = w.GetFFTFnGrid();
    const int column = grid->GetNumberCols() - 1;
    LabelClick(w, grid, column, FFT_FREQ_AT_MAX);
    w.GetGraph()->SetCursorPosition(0, 21);
    w.GetGraph()->CtvxBaseGraph::UpdateGraphData();
    w.FFTgraphCursorsChanged();
    RunPendingEvents();
    EXPECT_EQ(Cell(grid, 0, column), "20.000");

    double max = 0, min = 0;
    testsupport::FindControl<CAxisPanel>(w, CFFTWindow::ID_X_AXIS)->GetScale(max, min);
    EXPECT_DOUBLE_EQ(max, 22.0);
    EXPECT_DOUBLE_EQ(min, 0.0);
    EXPECT_NEAR(PeakHz(w, 20.0, 0.8), 20.0, 0.04);
    EXPECT_NEAR(PeakHz(w, 7.0, 0.8), 7.0, 0.04);
    testsupport::SaveShownScreenshot(frame, "fft-odd-segment.png");
}

// The five time labels under the strip as a user reads them, in seconds ("0.750 sec" is 0.75).
std::vector<double> StripSeconds(CFFTWindow& w)
{
    std::vector<double> seconds;
    for (int i = 0; i < 5; ++i) {
        const wxString text =
            testsupport::FindControl<wxStaticText>(w, CFFTWindow::ID_TIME_LABEL_FIRST + i)->GetLabel();
        double value = 0;
        seconds.push_back(text.Strip(wxString::both).BeforeFirst(' ').ToCDouble(&value) ? value : -1.0);
    }
    return seconds;
}

TEST_F(FFTWindowTest, TheTimeStripReadsTheMainChartsSpan)
{
    CFFTWindow& w = BuildSine();
    EXPECT_EQ(StripSeconds(w), (std::vector<double> {0.0, 0.5, 1.0, 1.5, 2.0}));

    // Away from the window, the main chart shows 0.5 to 1.5 s and the selection is shorter than
    // a segment: on the way back the refusal's message stands over the strip, which already reads
    // the chart's span, and so does it once the message is answered.
    w.Hide();
    doc->m_display_start = 0.5;
    doc->m_display_length = 1.0;
    ASSERT_EQ(doc->SetDisplayTime(), 0);
    CDisplayChannel::SetCursorPositions(100, 150);
    std::vector<double> under_message;
    testsupport::ScopedDialogExpectations expectations;
    testsupport::CDialogHook::Get().Expect([&](wxDialog&) {
        under_message = StripSeconds(w);
        return wxID_OK;
    });
    w.Show();
    w.ActivateWindow();
    RunPendingEvents();
    const std::vector<double> span {0.5, 0.75, 1.0, 1.25, 1.5};
    EXPECT_EQ(under_message, span);
    EXPECT_EQ(StripSeconds(w), span);
    EXPECT_TRUE(w.GetSpectrum().empty());
}

TEST_F(FFTWindowTest, AFileWithNoChannelShownNamesNoChannelAndNoSpan)
{
    CFFTWindow& w = BuildSine();
    ASSERT_FALSE(w.GetSpectrum().empty());
    // A recording whose channels are all left off the display (as a file with none shown opens).
    doc->m_data_module.m_display_channels.clear();
    w.ActivateWindow();
    RunPendingEvents();
    EXPECT_EQ(w.GetChannel(), nullptr);
    EXPECT_EQ(w.GetTitle()->GetLabel().utf8_string(), "Power Spectrum");
    EXPECT_TRUE(w.GetSpectrum().empty());
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(testsupport::FindControl<wxStaticText>(w, CFFTWindow::ID_TIME_LABEL_FIRST + i)->GetLabel(), "")
            << "label " << i;
}

TEST_F(FFTWindowTest, WithoutChannelNothingIsWritten)
{
    CFFTWindow& w = Build<CFFTWindow>();
    EXPECT_EQ(w.GetChannel(), nullptr);
    wxString path = U(files.File("none.txt"));
    EXPECT_EQ(w.Export(path), 15);
    EXPECT_FALSE(wxFileExists(path));
}

} // namespace xyfftwindows
