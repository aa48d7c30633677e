// The spectrum window: one channel over the display time in a time strip with two time cursors,
// and below it the power spectrum of the samples between them, with its own frequency and power
// ranges, two frequency cursors and a one-row grid of spectrum measurements.
//
// The spectrum is recomputed when the channel, the resolution or "Normalize" change and when a
// time-cursor drag ends (the strip canvas's button click on left release), never during a drag.
// Redrawing is lazy: m_redraw_needed redraws everything, m_fft_redraw_needed the spectrum only,
// at the next idle time. The frame's calls are also counted (CStandInCalls), which its tests read.
#pragma once

#include <vector>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "windows/SpectrumView.h"
#include "windows/StandInCalls.h"
#include "windows/ui/IChartWindow.h"

class CAxisPanel;
class CDisplayChannel;
class CPtlDocument;
class CSheet;
class CTvxFFTGraph;
class CXYwinChart;
class wxCheckBox;
class wxComboBox;
class wxGridEvent;
class wxIdleEvent;
class wxScrollBar;
class wxScrollEvent;
class wxSplitterWindow;
class wxStaticText;

class CFFTWindow : public wxPanel, public IChartWindow, public CStandInCalls
{
public:
    enum
    {
        ID_WINDOW = 11108,
        ID_SPLITTER = 16615,
        ID_UPPER_PANE = 16616,
        ID_SNAP = 16617,
        ID_FN_SCROLL = 16618,
        ID_FN_GRID = 16619,
        ID_STRIP = 16620,
        ID_TIME_LABEL_FIRST = 16621,
        ID_DISPLAY_SCROLL = 16626,
        ID_LOWER_PANE = 16627,
        ID_MENU_BUTTON = 16628,
        ID_ZOOM_IN = 16629,
        ID_AUTOSCALE = 16630,
        ID_ZOOM_OUT = 16631,
        ID_HALF = 16632,
        ID_BETWEEN_CURSORS = 16633,
        ID_DOUBLE = 16634,
        ID_DUAL_CURSOR = 16635,
        ID_TITLE = 16636,
        ID_FFT_FN_GRID = 16637,
        ID_Y_AXIS = 16638,
        ID_GRAPH = 16639,
        ID_FREQ_SCROLL = 16640,
        ID_X_AXIS = 16641,
        ID_RESOLUTION = 16642,
        ID_NORMALIZE = 16643,
        ID_FN_DELETE = 20082,
        ID_FN_FIRST = 20083,
        ID_FN_LAST = 20785,
        ID_FFT_FN_DELETE = 21490,
        ID_FFT_FN_FIRST = 21491,
        ID_FFT_FN_LAST = 22193,
        ID_ADD_TITLE_TO_JOURNAL = 11052,
        ID_ADD_ALL_DATA_TO_JOURNAL = 11053,
    };

    // `document`: the document shown (not owned; null: none).
    CFFTWindow(wxWindow* parent, wxWindowID id = ID_WINDOW, const wxPoint& pos = wxDefaultPosition,
               const wxSize& size = wxDefaultSize, long style = 0, CPtlDocument* document = nullptr);

    // ---- The chart-window contract
    wxWindow* GetChartWindow() override { return this; }
    void ActivateWindow() override;
    void UpdateGraph() override;
    void OnMoveCursor(int, wxWindow*) override { Count("OnMoveCursor"); }
    void OnResetChSize() override { Count("OnResetChSize"); }
    wxBitmap GetScreenBitmap() override;
    // Writes the samples between the time cursors and the whole spectrum in the format of the
    // path's extension; 0, or 15 when nothing could be written.
    int Export(wxString& path);
    wxString m_last_export_path;

    // ---- Own operations
    void UpdateChannels();
    // Recomputes the spectrum; a refusal shows the message and leaves no spectrum.
    void CalculateFFTArray();
    void DrawGraph();
    // Refills the display for the document's display time and labels the time strip with it;
    // without a display the labels are cleared rather than left from an earlier span.
    bool ShowDisplayTime();
    void DrawFFTGraph();
    void FFTgraphCursorsChanged();
    void UpdateFnGrid();
    void UpdateFFTfnGrid();
    void PowerAutoscale();
    wxBitmap CopyFFTGraphToBitmap();

    // ---- Inspection
    CXYwinChart* GetStrip() const { return m_strip; }
    CTvxFFTGraph* GetGraph() const { return m_graph; }
    CSheet* GetFFTFnGrid() const { return m_fft_fn_grid; }
    CSheet* GetFnGrid() const { return m_fn_grid; }
    wxStaticText* GetTitle() const { return m_title; }
    wxScrollBar* GetFrequencyScroll() const { return m_freq_scroll; }
    const std::vector<double>& GetSpectrum() const { return m_spectrum; }
    const spectrumview::FrequencyView& GetFrequencyView() const { return m_freq; }
    const spectrumview::PowerView& GetPowerView() const { return m_power; }
    void SetFrequencyView(const spectrumview::FrequencyView& view) { m_freq = view; }
    void SetPowerView(const spectrumview::PowerView& view) { m_power = view; }
    float GetPeriod() const { return m_fft_period; }
    CDisplayChannel* GetChannel() const { return m_fft_ch; }
    bool IsRedrawDue() const { return m_redraw_needed || m_fft_redraw_needed; }

    // ---- Event handlers
    void OnFnScroll(wxScrollEvent& event);
    void OnDisplayScroll(wxScrollEvent& event);
    void OnFrequencyScroll(wxScrollEvent& event);
    void OnGraphMenuClick(wxCommandEvent& event);
    void OnViewButton(wxCommandEvent& event);
    void OnDualCursor(wxCommandEvent& event);
    void OnDoneDraggingCursor(wxCommandEvent& event);
    void OnTimeCursorsChange(wxCommandEvent& event);
    void OnFFTCursorsChange(wxCommandEvent& event);
    void OnFFTOffsetChange(wxCommandEvent& event);
    void OnIdle(wxIdleEvent& event);
    void OnChannelChosen(wxCommandEvent& event);
    void OnResolutionChanged(wxCommandEvent& event);
    void OnNormalize(wxCommandEvent& event);
    void OnLeftDownFFTfnGrid(wxGridEvent& event);
    void OnLeftDownChfnGrid(wxGridEvent& event);
    void OnFnAddChange(wxCommandEvent& event);
    void DeleteFnColumn(wxCommandEvent& event);
    void OnFFTFnAddChange(wxCommandEvent& event);
    void DeleteFFTFnColumn(wxCommandEvent& event);
    void OnCopyGraph(wxCommandEvent& event);
    void OnYAxisAutoscale(wxCommandEvent& event);
    void OnYAxisScaleChanged(wxCommandEvent& event);
    void OnXAxisScaleChanged(wxCommandEvent& event);
    void OnXAxisAutoscale(wxCommandEvent& event);

private:
    void CreateControls();
    void UpdateAxisLabels();
    void MarkFFTRedraw();
    double Speed() const;
    // The frequency at the right end of the spectrum's bin range.
    double RangeHz() const;

    CPtlDocument* m_document = nullptr;
    int m_fft_ch_id = -1;
    CDisplayChannel* m_fft_ch = nullptr;
    std::vector<double> m_spectrum;
    float m_fft_period = 1.0f;
    // Samples per segment of the spectrum shown.
    int m_fft_points = 0;
    spectrumview::FrequencyView m_freq;
    spectrumview::PowerView m_power;
    bool m_redraw_needed = false;
    // The display channels' generation when m_fft_ch was taken: after a replacement (a settings
    // change) nothing draws from it until the window takes the new channel.
    unsigned m_bound_generation = 0;
    bool m_fft_redraw_needed = false;
    bool m_time_cursors_moved = false;
    int m_first_fn_col = 0;
    // The upper pane's width the function columns were last fitted to.
    int m_fn_fit_width = -1;
    int m_clicked_col = -1;

    wxSplitterWindow* m_splitter = nullptr;
    wxPanel* m_upper = nullptr;
    wxPanel* m_lower = nullptr;
    wxCheckBox* m_snap = nullptr;
    wxScrollBar* m_fn_scroll = nullptr;
    CSheet* m_fn_grid = nullptr;
    CXYwinChart* m_strip = nullptr;
    wxStaticText* m_time_labels[5] = {};
    wxScrollBar* m_display_scroll = nullptr;
    wxStaticText* m_title = nullptr;
    wxComboBox* m_resolution = nullptr;
    wxCheckBox* m_normalize = nullptr;
    CSheet* m_fft_fn_grid = nullptr;
    CAxisPanel* m_y_axis = nullptr;
    CTvxFFTGraph* m_graph = nullptr;
    wxScrollBar* m_freq_scroll = nullptr;
    CAxisPanel* m_x_axis = nullptr;
};
