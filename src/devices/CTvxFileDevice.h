// The playback-file pseudo device (model code 24): stands in for an acquisition unit and plays the
// samples of a playback archive's "playback.txt" entry, looping over the file without end. One
// second of the file is one second of the recording at any recording speed: the file is resampled
// by the ratio of its speed to the recording's (averaged down, interpolated up), and the pacing
// thread `CFileThread` makes the recording speed's rows available period by period on the
// process clock. `ReadData` hands out what the pacing allows and never waits.
//
// Threads: construction, the file choice, `LoadFilePiece` and `Stop` run on the GUI thread,
// `ReadData` on the recording thread and the pacing on its own joinable thread. The counters
// shared between them are atomics; at most one pacing thread exists per device, and `Stop`,
// `StopADConly`, a new start and the destructor wake and join it.
#pragma once

#include "acquisition/CDevice.h"
#include "common/Clock.h"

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

    // Describes the device (four one-volt inputs, a file of 100 rows per second) and asks the user
    // for the playback file. 0.
    int CommonInitialization(int model_code);
    // Parses a playback piece's text as LoadFilePiece does (no message box). 0 or 7.
    int LoadPlaybackText(const std::string& text, const wxString& name);
    // One pacing step: the rows due by the end of the clock's current 10 ms period become
    // available, then the period is waited out (ending early when playback stops).
    void OnRecordTimer();
    int SetInputMode() { return 0; }

    bool IsRunning() const { return m_running.load(); }
    // The file's own speed and the speed rows are delivered at (the recording's, once set up).
    double GetFileSpeed() const { return m_file_speed; }
    double GetRecordingSpeed() const;
    // Rows the pacing has made available since the start.
    long long GetAvailableRows() const { return m_available.load(); }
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
    double m_file_speed = 100.0;
    int m_file_channels = 4;
    std::vector<float> m_file_samples;
    std::atomic<long long> m_available{0};
    long long m_delivered = 0;
    CClock::Duration m_start_time{0};
    CFileThread* m_thread = nullptr;
    wxString m_file_name;
};
