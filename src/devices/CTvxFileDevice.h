// The playback-file pseudo device (model code 24): stands in for an acquisition unit and plays the
// samples of a playback archive's "playback.txt" entry at the file's own speed, looping over the
// file without end. The pacing thread `CFileThread` makes rows available period by period;
// `ReadData` hands out what the pacing allows and never waits.
//
// Threads: construction, the file choice, `LoadFilePiece` and `Stop` run on the GUI thread,
// `ReadData` on the recording thread and the pacing on its own joinable thread. The counters
// shared between them are atomics; at most one pacing thread exists per device, and `Stop`,
// `StopADConly`, a new start and the destructor wake and join it.
#pragma once

#include "acquisition/CDevice.h"

#include <wx/thread.h>

#include <atomic>
#include <memory>
#include <vector>

class CTvxFileDevice;
struct CPlaybackPiece;

// The pacing thread: one pacing step of its device after another while the device plays.
class CFileThread : public wxThread
{
public:
    explicit CFileThread(CTvxFileDevice* device);
    std::atomic<bool> m_running{false};

protected:
    ExitCode Entry() override;

private:
    CTvxFileDevice* m_device;
};

class CTvxFileDevice : public CDevice
{
public:
    static constexpr int MODEL_CODE = 24;

    CTvxFileDevice();
    explicit CTvxFileDevice(int usb_index);
    CTvxFileDevice(int usb_index, int model_code);
    // A copy takes the base part only.
    CTvxFileDevice(const CTvxFileDevice& other);
    CTvxFileDevice& operator=(const CTvxFileDevice& other);
    ~CTvxFileDevice() override;

    int ChangeOutputSetting(const CSequenceMessage& message) override;
    int CheckDevice() override;
    int SetDOutput(unsigned value) override;
    int Stop() override;
    int StopADConly() override;
    int StartDacs(unsigned mask, bool send_settings, bool start) override;
    int StopDacs(unsigned mask) override;
    int Restart(unsigned mask) override;
    int Pause() override;
    int ReadData(float* values, int capacity, int& rows, long& event_row, std::atomic<int>& keep_waiting,
                 wxString& event_text) override;
    wxString GetFilename() override;
    // Parses the "playback.txt" entry as it streams in. 0, or 7 with a message (another entry, a
    // refused text).
    int LoadFilePiece(wxInputStream& stream, wxString& name) override;
    int StartAcquisition(bool start_stimulators) override;
    int InitializeDevice() override;

    // Describes the device (four one-volt inputs at 100 rows per second) and asks the user for
    // the playback file. 0.
    int CommonInitialization(int model_code);
    // Parses a playback piece's text as LoadFilePiece does (no message box). 0 or 7.
    int LoadPlaybackText(const std::string& text, const wxString& name);
    // One pacing step: the period's rows become available, then the period is waited out (in
    // steps of at most 10 ms, ending early when playback stops).
    void OnRecordTimer();
    int SetInputMode() { return 0; }

    bool IsRunning() const { return m_running.load(); }
    int GetTickMs() const { return m_tick_ms; }
    int GetRowsPerTick() const { return m_rows_per_tick; }
    int GetFileChannels() const { return m_file_channels; }
    const std::vector<float>& GetFileSamples() const { return m_file_samples; }
    bool HasPacingThread() const { return m_thread != nullptr; }

private:
    void DescribeInputs(int count);
    // The parsed piece (when `result` is 0) becomes what the device plays; otherwise the device
    // plays nothing from four inputs.
    void TakePlaybackPiece(int result, CPlaybackPiece& piece);
    // Ends playback and joins the pacing thread (if any).
    void EndPacing();

    std::atomic<bool> m_running{false};
    int m_tick_ms = 10;
    int m_rows_per_tick = 1;
    int m_file_channels = 4;
    std::vector<float> m_file_samples;
    std::atomic<long long> m_available{0};
    std::size_t m_file_index = 0;
    long long m_delivered = 0;
    CFileThread* m_thread = nullptr;
    wxString m_file_name;
};
