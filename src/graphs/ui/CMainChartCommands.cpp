// The channel commands of the main chart's strips: units and calibration, offset, inversion,
// input modes, hiding, minimising, restoring and deleting a strip's channel, and adding, changing
// and setting up computed channels. Every change to the recording set-up is made on a copy of the
// document's acquisition settings and stored back, which rebuilds the views.
#include <vector>

#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/numdlg.h>

#include "app/CPtlDocument.h"
#include "common/MessageCaption.h"
#include "common/SharedConstants.h"
#include "common/TraceLog.h"
#include "graphs/CChartDialogs.h"
#include "graphs/FunctionSetupDispatch.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CChannelChart.h"
#include "graphs/ui/CMainChartPanel.h"
#include "graphs/ui/ChannelCommands.h"
#include "graphs/ui/wxTvxGraph.h"
#include "model/CAcquisitionSettings.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CCompChannelSettings.h"
#include "model/CDisplayChannel.h"
#include "model/CMainWinChView.h"

using namespace chartfunctions;

using channelcommands::FIRST_COMPUTED_ID;

void CMainChartPanel::RebindChannels()
{
    // The input mode is stored by the data module, which rebuilds its display channels; the
    // views and strips take the new ones at once rather than when the settings event arrives.
    m_document->OnAcquisitionSettingsChanged();
    ChangeView();
}

void CMainChartPanel::SetInputMode(wxCommandEvent& event)
{
    int strip = -1;
    CDisplayChannel* channel = CurrentChannel(strip);
    if (!channel || !m_document)
        return;
    m_document->SetInputMode(channel->GetMappedIndex(), event.GetId() - ID_CH_INPUT_MODE_FIRST);
    RebindChannels();
}

void CMainChartPanel::OnCustomInputMode(wxCommandEvent&)
{
    int strip = -1;
    CDisplayChannel* channel = CurrentChannel(strip);
    if (!channel || !m_document)
        return;
    const int mapped = channel->GetMappedIndex();
    CChannelUnitsSettings* units = m_document->GetChannelUnitsSettings(mapped);
    if (!units)
        return;
    const int mode_type = units->GetChModeType();
    // The mode list is kept on channel 0, or on channel 2 for the channels from 2 on of a unit
    // whose mode type is 5 (channels 0 and 1 keep their own).
    CChannelUnitsSettings* source = nullptr;
    if (mode_type == 5)
        source = mapped <= 1 ? units : m_document->GetChannelUnitsSettings(2);
    else
        source = m_document->GetChannelUnitsSettings(0);
    if (!source)
        return;
    std::vector<CChannelMode> edited;
    int chosen = units->m_mode_index;
    if (!Dialogs().InputManager(this, source->GetChannelModeVector(), units->m_mode_index, mode_type, edited, chosen))
        return;
    source->SetChannelModeVector(edited, false);
    if (units != source)
        units->SetChannelModeVector(edited, false);
    m_document->SetInputMode(mapped, chosen + 1);
    RebindChannels();
}

// ---------------------------------------------------------------------------------------------
// Computed channels

void CMainChartPanel::OnFnSetup(wxCommandEvent&)
{
    SetupFunction(CurrentStrip());
}

void CMainChartPanel::SetupFunction(int strip)
{
    if (strip < 0 || !m_document)
        return;
    CDisplayChannel* channel = m_view->m_chart_channels[static_cast<size_t>(strip)].m_dspl_channel;
    if (!channel)
        return;
    const int mapped = channel->GetMappedIndex();
    const int k = mapped - FIRST_COMPUTED_ID;
    CAcquisitionSettings copy = *m_document->GetAcquisitionSettings();
    if (k < 0 || static_cast<size_t>(k) >= copy.m_comp_settings.size())
        return;
    CCompChannelSettings& record = copy.m_comp_settings[static_cast<size_t>(k)];
    int raw = record.m_raw_ch[0];
    const int function = record.m_fn_type;
    const int sub = record.m_sub_fn_type;
    WriteTraceLine(wxString::Format(wxT("CMainChartPanel::OnFnSetup  current_ch = %d raw_ch = %d fn_type = %d"), mapped,
                                    raw, function));

    const CFunctionSetup setup = FunctionSetupFor(function, sub);
    const wxString caption = setup.caption[0] ? wxGetTranslation(setup.caption) : wxString();
    CDisplayChannel* source = setup.needs_raw ? m_document->FindDsplChannelByMappedIndex(raw) : nullptr;
    std::vector<float> samples;
    if (source && setup.needs_samples) {
        const int n = std::max(0, source->GetSize());
        samples.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            samples[static_cast<size_t>(i)] = source->GetScaledDataForGraph(i);
    }

    if (setup.dialog == EFunctionDialog::NotImplemented) {
        wxLogMessage(_("Not Yet Implemented"));
    } else if (setup.needs_raw && !source) {
        wxMessageBox(_("Raw Data Channel is not available."),
                     MessageCaptionText(EMessageKind::Information), wxOK | wxCENTRE, this);
    } else {
        switch (setup.form) {
        case EDialogForm::None: break;
        case EDialogForm::Record: Dialogs().SetupFunctionRecord(this, setup.dialog, caption, record); break;
        case EDialogForm::Settings:
            Dialogs().SetupFunctionSettings(this, setup.dialog, caption, setup.construct_arg, copy, k);
            break;
        case EDialogForm::Document:
            Dialogs().SetupFunctionDocument(this, setup.dialog, caption, setup.construct_arg, m_document, copy, k,
                                            record);
            break;
        case EDialogForm::Source:
            Dialogs().SetupFunctionSource(this, setup.dialog, caption, record, source, copy, k);
            break;
        case EDialogForm::Samples:
            Dialogs().SetupFunctionSamples(this, setup.dialog, caption, record, source->GetUnitName(),
                                           source->GetYMax(), source->GetYMin(), samples.data(),
                                           static_cast<int>(samples.size()), false);
            break;
        case EDialogForm::Online:
            Dialogs().SetupOnlineCalculation(this, setup.dialog, caption, m_document, setup.online_slot,
                                             m_document->GetOnlineData(setup.online_slot), record);
            break;
        case EDialogForm::Number: {
            wxNumberEntryDialog prompt(nullptr,
                                       _("The Channel Data can be time shifted to the right ( positive) or the left "
                                         "(negative)"),
                                       _("Time in msec: "), caption, TimeShiftToMilliseconds(record.m_param[1]),
                                       TIME_SHIFT_MIN_MS, TIME_SHIFT_MAX_MS);
            if (prompt.ShowModal() == wxID_OK)
                record.m_param[1] = MillisecondsToTimeShift(prompt.GetValue());
            break;
        }
        }
    }
    m_document->SetAcquisitionSettings(copy, false, true);
    // Storing the settings rebuilt the display channels: the strips take the new ones.
    ChangeView();
}

void CMainChartPanel::AddNewFunction(wxCommandEvent& event)
{
    if (!m_document || !m_view)
        return;
    const int menu_id = event.GetId();
    int strip = -1;
    CDisplayChannel* channel = CurrentChannel(strip);
    if (!channel)
        return;
    const int mapped = channel->GetMappedIndex();
    CAcquisitionSettings copy = *m_document->GetAcquisitionSettings();

    if (CChannelChart::m_ch_fn_add) {
        const int k = static_cast<int>(copy.m_comp_units.size());
        if (!copy.HasRoomForCompChannel()) {
            wxLogMessage(_("No more computed channels can be added."));
            return;
        }
        CChannelUnitsSettings units;
        units.m_default_title = wxString::Format(wxT("%s %d"), _("Comp Ch"), k + 1);
        const CCompChannelSettings record = m_document->GetCompChannelSettings(menu_id, mapped, &units);
        Dspl_Channel_info entry(FIRST_COMPUTED_ID + k);
        entry.m_size = 1.0f;
        m_view->m_chart_channels.push_back(entry);
        copy.m_comp_units.push_back(units);
        copy.m_comp_settings.push_back(record);
        copy.m_ch_displayed.set(static_cast<size_t>(FIRST_COMPUTED_ID + k));
        m_document->SetAcquisitionSettings(copy, false, true);
        ChangeView();
        const int v = ShownCount();
        if (v > 0 && m_strip_count >= v) {
            CChannelChart::m_current_ch_id = ID_FIRST_STRIP - 1 + v;
            ShowRecordedDataAgain();
            SetupFunction(v - 1);
            // Storing the settings left the rebuilt display channels without samples: the
            // recorded display is filled again first, so that the autoscale fits the new
            // channel's values rather than an empty buffer.
            if (!m_strips[v - 1]->IsRecording())
                m_document->SetDisplayTime();
            wxCommandEvent autoscale(wxEVT_BUTTON, CChannelChart::ID_AUTOSCALE);
            m_strips[v - 1]->OnChButtonAutoscaleClick(autoscale);
        }
        OnChSizeReset();
        return;
    }

    const int k = mapped - FIRST_COMPUTED_ID;
    if (k < 0 || static_cast<size_t>(k) >= copy.m_comp_settings.size() ||
        static_cast<size_t>(k) >= copy.m_comp_units.size())
        return;
    CCompChannelSettings& current = copy.m_comp_settings[static_cast<size_t>(k)];
    CChannelUnitsSettings units = copy.m_comp_units[static_cast<size_t>(k)];
    const CCompChannelSettings replacement = m_document->GetCompChannelSettings(menu_id, current.m_raw_ch[0], &units);
    if (replacement.m_fn_type != current.m_fn_type || replacement.m_sub_fn_type != current.m_sub_fn_type) {
        current = replacement;
        copy.m_ch_displayed.set(static_cast<size_t>(mapped));
        copy.m_comp_units[static_cast<size_t>(k)] = units;
        m_document->SetAcquisitionSettings(copy, false, true);
        ChangeView();
        ShowRecordedDataAgain();
    }
    SetupFunction(strip);
}

void CMainChartPanel::ShowRecordedDataAgain()
{
    // The set-ups read the data in view (a periodic channel's percentages are of its range), and
    // storing the settings left the rebuilt display channels without the recorded samples.
    if (!(m_document->GetRecordingMode() & RECORD_RUNNING) && m_document->GetTotalTimeInFile() > 0.0)
        m_document->SetDisplayTime();
}
