#include "mainwindow/RecordingControl.h"

#include <cmath>

#include <wx/intl.h>

#include "app/CPtlDocument.h"
#include "common/SharedConstants.h"
#include "datamodule/CUiServices.h"

int CDocumentRecordingCalls::StartRecording(int mode) { return m_document->StartRecording(mode); }

int CDocumentRecordingCalls::StopRecording() { return m_document->StopRecording(); }

void CDocumentRecordingCalls::EnableOnline(int slot, bool on) { m_document->EnableOnline(slot, on); }

wxString CDocumentRecordingCalls::GetErrorText(int code) const { return CPtlDocument::GetError(code); }

wxString RecordingPromptCaption(int code) { return CUiServices::MessageCaption(CUiServices::KindOfResult(code)); }

wxString SpeedLabelText(float speed)
{
    // Truncation of a value outside int's range, or of NaN, is undefined: keep it in range.
    auto truncated = [](double value) {
        if (!(value > 0.0))
            return 0;
        if (value >= 2147483647.0)
            return 2147483647;
        return static_cast<int>(value);
    };
    if (speed >= 1.0f || !(speed > 0.0f))
        return wxString::Format(wxT("%s: %d %s"), _("Speed "), truncated(speed), _("s/sec"));
    return wxString::Format(wxT("%s: %d %s"), _("Speed "), truncated(1.0 / speed), _("sec/s"));
}

CRecordingControl::CRecordingControl(IRecordingDocument* document) : m_document(document) { Reset(); }

void CRecordingControl::Reset()
{
    m_state = IDLE;
    m_save_to_disk = true;
    SetPreviewSaveDataMode(true);
}

CRecordingPrompt CRecordingControl::Refused(int code) const
{
    CRecordingPrompt prompt;
    prompt.show = true;
    prompt.code = code;
    prompt.caption = RecordingPromptCaption(code);
    prompt.message = m_document ? m_document->GetErrorText(code) : wxString();
    return prompt;
}

wxString StartingLabel()
{
    return wxGetTranslation(wxString::FromUTF8("Starting\u2026"));
}

CRecordingPrompt CRecordingControl::OnStart(const BarsShown& bars)
{
    const wxString label = m_label;
    // Until the recording has started (a unit may take seconds to send its first samples) the
    // button says so; a stop is waited for.
    if (m_state != WAITING)
        m_label = m_state == PREVIEW || m_state == RECORDING ? _("Wait") : StartingLabel();
    if (!m_document)
        return {};
    for (int slot = 1; slot <= NUM_ONLINE_SLOTS; ++slot)
        m_document->EnableOnline(slot, bars[static_cast<size_t>(slot - 1)]);
    if (m_state == WAITING)
        return {};

    const int state = m_state;
    m_state = WAITING;
    int code = 0;
    if (state == PREVIEW || state == RECORDING)
        code = m_document->StopRecording();
    else
        code = m_document->StartRecording(m_save_to_disk ? MODE_RECORD : MODE_PREVIEW);
    if (code == 0)
        return {};
    m_state = state;
    m_label = label;
    return Refused(code);
}

CRecordingPrompt CRecordingControl::OnSaveToDiskClick()
{
    CRecordingPrompt prompt;
    if (m_state == IDLE) {
        m_save_to_disk = !m_save_to_disk;
    } else if (m_state == PREVIEW && !m_save_to_disk && m_document) {
        // A refused switch leaves the preview running unsaved; showing green would claim
        // that data are being saved.
        const int code = m_document->StartRecording(MODE_SWITCH_TO_DISK);
        if (code == 0) {
            m_state = RECORDING;
            m_save_to_disk = true;
        } else {
            prompt = Refused(code);
        }
    }
    SetPreviewSaveDataMode(m_save_to_disk);
    return prompt;
}

void CRecordingControl::OnRecordingStarted(bool to_disk)
{
    m_state = to_disk ? RECORDING : PREVIEW;
    SetPreviewSaveDataMode(to_disk);
}

bool CRecordingControl::OnRecordingStopped(bool thread_stopped, CRecordingPrompt* refused)
{
    // The acquisition ended on its own: ask for the stop, whose notification completes it. While
    // idle nothing runs that could send that notification, so the panel stays idle.
    if (thread_stopped && (m_state == PREVIEW || m_state == RECORDING)) {
        m_label = _("Wait");
        if (m_document) {
            const int code = m_document->StopRecording();
            if (code != 0 && refused)
                *refused = Refused(code);
        }
        return true;
    }
    m_state = IDLE;
    SetPreviewSaveDataMode(m_save_to_disk);
    return false;
}

void CRecordingControl::SetPreviewSaveDataMode(bool save)
{
    if (m_state != IDLE)
        m_label = _("Stop");
    else
        m_label = save ? _("Record") : _("Preview");
    m_colour = save ? RecordColour.ToColour() : PreviewColour.ToColour();
}
