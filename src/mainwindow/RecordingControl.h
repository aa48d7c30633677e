// Recording control of the recording panel, without windows: the Record / Preview / Stop button's
// state machine over the four document calls it needs. The panel only shows what this class
// decides (the button's label and colour, the prompt after a refusal) and carries out the
// display side of the notifications.
//
// States: 0 idle, 1 preview running, 2 recording to disk, 3 waiting for the data module's
// start or stop notification. The document answers a start or stop with 0 or an error code; the
// real change of state comes with the notification (OnRecordingStarted, OnRecordingStopped).
#pragma once

#include <array>

#include <wx/colour.h>
#include <wx/string.h>

class CPtlDocument;

// The document calls of recording control.
class IRecordingDocument
{
public:
    virtual ~IRecordingDocument() = default;
    // 65 records to disk, 64 previews, 1 turns a running preview into a recording. 0 or a code.
    virtual int StartRecording(int mode) = 0;
    virtual int StopRecording() = 0;
    virtual void EnableOnline(int slot, bool on) = 0;
    // The message of a start or stop result code.
    virtual wxString GetErrorText(int code) const = 0;
};

// The four calls answered by the application's document.
class CDocumentRecordingCalls : public IRecordingDocument
{
public:
    explicit CDocumentRecordingCalls(CPtlDocument* document) : m_document(document) {}
    int StartRecording(int mode) override;
    int StopRecording() override;
    void EnableOnline(int slot, bool on) override;
    wxString GetErrorText(int code) const override;

private:
    CPtlDocument* m_document;
};

// A message to show after the document refused a request: "Error Dialog" for a code above 0,
// "Warning Dialog" otherwise, with the message of the code the document answered.
struct CRecordingPrompt
{
    bool show = false;
    int code = 0;
    wxString caption;
    wxString message;
};

// The caption of the prompt for a refusal code.
wxString RecordingPromptCaption(int code);

// The Record button's label from the press until the recording has started: "Starting…".
wxString StartingLabel();

// The speed readout: "Speed : 200 s/sec" for 1 sample per second or more (the speed truncated),
// "Speed : 2 sec/s" below (the interval truncated); a speed of 0 or less, or not a number, reads
// as "Speed : 0 s/sec".
wxString SpeedLabelText(float speed);

class CRecordingControl
{
public:
    enum State
    {
        IDLE = 0,
        PREVIEW = 1,
        RECORDING = 2,
        WAITING = 3,
    };
    static constexpr int MODE_RECORD = 65;
    static constexpr int MODE_PREVIEW = 64;
    static constexpr int MODE_SWITCH_TO_DISK = 1;
    static constexpr int NUM_ONLINE_SLOTS = 5;
    // Whether the result bar of online slots 1 to 5 is shown.
    using BarsShown = std::array<bool, NUM_ONLINE_SLOTS>;

    explicit CRecordingControl(IRecordingDocument* document = nullptr);
    void SetDocument(IRecordingDocument* document) { m_document = document; }

    // Idle, save to disk, "Record" on the record colour.
    void Reset();

    // The Record button: sets the online slots from the bars, then starts (idle) or stops
    // (preview, recording); while waiting nothing more. After a refusal the state and label
    // are put back and the prompt says what to show.
    CRecordingPrompt OnStart(const BarsShown& bars);
    // The save-to-disk button: idle toggles the choice; a preview asks the document to record to
    // disk (state 2 on success; on a refusal the preview goes on and the prompt is set);
    // recording or waiting changes nothing. The look then follows the choice.
    CRecordingPrompt OnSaveToDiskClick();
    // The data module's started notification.
    void OnRecordingStarted(bool to_disk);
    // The data module's stopped notification (thread_stopped: the recording thread ended or the
    // hardware failed). Returns true when the acquisition ended on its own while running: the
    // button reads "Wait", the document was asked to stop and the stop notification that follows
    // completes it. Otherwise the panel is idle again. A stop that failed (the buffer file could
    // not be written: a full disk) fills `refused` for the user to read; what was recorded is kept.
    bool OnRecordingStopped(bool thread_stopped, CRecordingPrompt* refused = nullptr);
    // The label and colour for the choice `save` (state and choice unchanged).
    void SetPreviewSaveDataMode(bool save);

    int GetState() const { return m_state; }
    bool IsRunning() const { return m_state != IDLE; }
    bool IsSaveToDisk() const { return m_save_to_disk; }
    const wxString& GetLabel() const { return m_label; }
    const wxColour& GetColour() const { return m_colour; }

private:
    CRecordingPrompt Refused(int code) const;

    IRecordingDocument* m_document = nullptr;
    int m_state = IDLE;
    bool m_save_to_disk = true;
    wxString m_label;
    wxColour m_colour;
};
