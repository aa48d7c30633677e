// Marks, channels, settings and sequences; import and export; the hardware queries.
#include "app/CPtlDocument.h"

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>

#include "app/DocumentFunctions.h"
#include "app/DocumentTrace.h"
#include "common/BusyIndicator.h"
#include "common/Clock.h"
#include "common/FileNames.h"
#include "model/CHardwareChannel.h"

// ---- Marks, channels and settings

CAcquisitionSettings* CPtlDocument::GetAcquisitionSettings()
{
    DocumentTrace(wxT("CPtlDocument::GetAcquisitionSettings entered\n"));
    return m_data_module.GetAcquisitionSettings();
}

wxArrayString* CPtlDocument::GetPresetMarksVector()
{
    CBusyScope busy;
    return m_data_module.GetPresetMarksVector();
}

wxArrayString* CPtlDocument::GetBlockNameVector()
{
    CBusyScope busy;
    return m_data_module.GetBlockNameVector();
}

std::list<CMark>* CPtlDocument::GetMarkContainer()
{
    CBusyScope busy;
    return m_data_module.GetMarkContainer();
}

int CPtlDocument::ResetDisplayedMarksLocation()
{
    CBusyScope busy;
    return m_data_module.ResetDisplayedMarksLocation();
}

CCompChannelSettings CPtlDocument::GetCompChannelSettings(int menu_id, int source_id, CChannelUnitsSettings* units)
{
    CBusyScope busy;
    return m_data_module.GetCompChannelSettings(menu_id, source_id, units);
}

std::vector<CDacChannelSettings> CPtlDocument::GetDacSettingsVector()
{
    CBusyScope busy;
    return m_data_module.GetDacSettingsVector();
}

// The new settings reach the data module before OnSettingsChanged runs, so what it handles is
// already the new state. The inner block ends the busy indicator first, which leaves it off during
// OnSettingsChanged and the short sleep.
void CPtlDocument::SetDacSettingsVector(std::vector<CDacChannelSettings>& settings, unsigned int mask, bool start_now)
{
    {
        CBusyScope busy;
        m_data_module.SetDacSettingsVector(settings, mask, start_now);
    }
    OnSettingsChanged();
    // Gives the devices a moment to take the new stimulator settings.
    GetClock().SleepMs(10);
}

void CPtlDocument::GetChTitlesMap(std::map<int, wxString>& titles)
{
    CBusyScope busy;
    m_data_module.GetChTitlesMap(titles);
}

int CPtlDocument::AddAutomarks(CAutoMarkData& request, wxString& text)
{
    CBusyScope busy;
    return m_data_module.AddAutomarks(request, text);
}

std::vector<CSweepGroup> CPtlDocument::GetSweepGroupVector()
{
    CBusyScope busy;
    return m_data_module.GetSweepGroupVector();
}

void CPtlDocument::SetSweepGroupVector(std::vector<CSweepGroup> groups)
{
    CBusyScope busy;
    m_data_module.SetSweepGroupVector(groups);
    OnSettingsChanged();
}

// The states and sequences come from the data module, but the selected index comes from the
// document. The index the module reports goes into scratch and is dropped, because
// m_current_sequence_index is the one StartRecording and GetCurrentSequenceLabel use.
int CPtlDocument::GetStatesAndSequences(std::map<int, COutputState>& states, std::vector<COutputSequence>& sequences,
                                        int& current)
{
    DocumentTrace(wxT("CPtlDocument::GetStatesAndSequences entered\n"));
    int scratch = -1;
    const int result = m_data_module.GetStatesAndSequences(states, sequences, scratch);
    current = m_current_sequence_index;
    return result;
}

// OnSettingsChanged runs whatever the data module returns; the caller gets the module's result
// unchanged.
int CPtlDocument::SetStatesAndSequences(std::map<int, COutputState>& states, std::vector<COutputSequence>& sequences)
{
    DocumentTrace(wxT("CPtlDocument::SetStatesAndSequences entered\n"));
    const int result = m_data_module.SetStatesAndSequences(states, sequences);
    OnSettingsChanged();
    return result;
}

wxString CPtlDocument::GetCurrentSequenceLabel() const
{
    return m_data_module.GetSequenceLabel(m_current_sequence_index);
}

// An index of -2 keeps the present selection and only passes it to the data module again with the
// label. With sequence 3 selected, -2 sends 3 and reports no settings change, while 1 stores 1,
// sends it and calls OnSettingsChanged. Every other value, -1 included, is stored as given.
int CPtlDocument::SetCurrentSequence(wxString& label, int index)
{
    const int before = m_current_sequence_index;
    if (index != -2)
        m_current_sequence_index = index;
    const int result = m_data_module.SetCurrentSequence(label, m_current_sequence_index);
    if (m_current_sequence_index != before)
        OnSettingsChanged();
    return result;
}

// Here block is a position in the block list, not the index a block carries;
// GetBlockSamplingSpeedByIndex looks up the latter. With three blocks, 0 to 2 give their speeds
// and 3 gives 0. The value -1 asks for the block under the display centre, and anything lower
// gives 0. Callers must be ready for 0 before dividing by the speed.
float CPtlDocument::GetBlockSamplingSpeed(int block)
{
    const std::list<CBlock>& blocks = m_data_module.m_block_list;
    if (block >= 0) {
        if (block >= static_cast<int>(blocks.size()))
            return 0.0f;
        // A std::list has no random access, so the iterator walks to the position. The size check
        // above keeps it from reaching end(), which must not be dereferenced.
        auto it = blocks.begin();
        std::advance(it, block);
        return it->GetSpeed();
    }
    if (block != -1)
        return 0.0f;
    // The block the single-block analyses choose.
    double offset = 0.0;
    const CBlock* centre = m_data_module.BlockUnderDisplayCentre(offset);
    return centre ? centre->GetSpeed() : 0.0f;
}

// Without a block under the display centre, first and last keep the values the caller gave them,
// so they must be set before the call. The offset and the start time are needed only to make the
// calls and are dropped.
void CPtlDocument::MapDisplayRangeToCentreBlock(long& first, long& last)
{
    double offset = 0.0;
    const CBlock* centre = m_data_module.BlockUnderDisplayCentre(offset);
    if (!centre)
        return;
    wxDateTime start_time;
    m_data_module.MapDisplayRange(*centre, first, last, start_time);
}

float CPtlDocument::GetBlockSamplingSpeedByIndex(int block_index) const
{
    for (const CBlock& block : m_data_module.m_block_list)
        if (block.GetBlkIndex() == block_index)
            return block.GetSpeed();
    return 0.0f;
}

// ---- Import and export

int CPtlDocument::ImportFile(CTextImportParameters parameters)
{
    CBusyScope busy;
    // The import reports its progress while the new settings' channels have no data yet.
    CDisplayChannel::CReplacement replacing;
    m_import_parameters = parameters;
    DocumentTrace(wxT("CPtlDocument::Import File \n"));
    // The edits below are gathered in this copy and handed over in one SetAcquisitionSettings
    // call, once every channel has been set up.
    CAcquisitionSettings copy = *m_data_module.GetAcquisitionSettings();
    copy.m_speed = parameters.m_speed;
    // Every column gets a channel, whatever inputs the selected unit has.
    copy.WidenAnalogChannels(parameters.m_num_channels);
    // Starts with no channel displayed; the loop switches on only those that receive a column.
    copy.m_ch_displayed.reset();
    // Runs over all analog channels, not just the imported columns, so that leftovers are switched
    // off. With 3 columns and 8 channels, 0 to 2 are set up and 3 to 7 get mode -1 and lose their
    // used flag.
    for (int i = 0; i < copy.GetNumAnalogCh(); ++i) {
        CChannelUnitsSettings* units = copy.GetChannelUnitsSettings(i);
        if (!units)
            continue;
        const size_t column = static_cast<size_t>(i);
        if (i < parameters.m_num_channels) {
            // A column heading may run over several lines; a channel title is one line.
            if (column < parameters.m_titles.size()) {
                wxString title = parameters.m_titles[column];
                // The pair is replaced before the single characters, so that a Windows line break
                // becomes one space instead of two.
                title.Replace(wxT("\r\n"), wxT(" "));
                title.Replace(wxT("\r"), wxT(" "));
                title.Replace(wxT("\n"), wxT(" "));
                units->m_user_title = title;
            }
            // A column the file names no unit for takes the unit of its channel's input (none
            // without one), never the unit the channel had before.
            wxString unit;
            if (column < parameters.m_unit_names.size())
                unit = parameters.m_unit_names[column];
            if (unit.empty())
                if (const CHardwareChannel* input = units->GetHardwareChannel())
                    unit = input->GetDefaultUnit();
            units->m_unit_name = unit;
            units->m_default_unit_name = unit;
            // A channel that was switched off with a negative mode is turned on again for its
            // column; a mode already chosen stays.
            if (units->m_mode_index < 0)
                units->m_mode_index = 0;
            copy.m_ch_displayed.set(column);
            // The used flags may be fewer than the channels, so the position is checked before it
            // is set.
            if (column < copy.m_analog_ch_used.size())
                copy.m_analog_ch_used.set(column);
        } else {
            units->m_mode_index = -1;
            if (column < copy.m_analog_ch_used.size())
                copy.m_analog_ch_used.reset(column);
        }
    }
    // The settings go in before the import, so that each column finds its channel when the data
    // module reads the file.
    SetAcquisitionSettings(copy, false, true);
    return m_data_module.ImportFile(parameters);
}

// Builds the list in the order of the current view. It also writes each looked-up pointer back
// into the view's entry, null included, so the call refreshes the view as well as reading it.
std::vector<CDisplayChannel*> CPtlDocument::ExportChannelList()
{
    std::vector<CDisplayChannel*> channels;
    for (Dspl_Channel_info& entry : GetCurrentView()->m_chart_channels) {
        int id = entry.m_mapped_index;
        entry.m_dspl_channel = m_data_module.FindDsplChannelByMappedIndex(id);
        // The writers read every channel they are given: an entry without a channel is left out.
        if (entry.m_dspl_channel)
            channels.push_back(entry.m_dspl_channel);
    }
    return channels;
}

int CPtlDocument::Export(wxString& path, int& block_count, int window_kind, int decimation_type,
                         int decimation_value, bool titles, bool time_column, bool file_per_block)
{
    CBusyScope busy;
    DocumentTrace(wxT("CPtlDocument::Export \n"));
    std::vector<CDisplayChannel*> channels = ExportChannelList();
    // Window kind 0 passes start 0 and length -1 instead of the displayed window; any other kind
    // exports what the display shows now.
    double start = window_kind == 0 ? 0.0 : m_display_start;
    double length = window_kind == 0 ? -1.0 : m_display_length;
    if (wxFileName(path).GetExt().Contains(wxT("tvxdata")))
        return 0;
    return m_data_module.Export(path, block_count, channels, start, length, decimation_type, decimation_value, titles,
                                time_column, file_per_block);
}

int CPtlDocument::ExportScopeData(wxString& path, int& count, const std::vector<int>& sweeps, int decimation_type,
                                  int decimation_value, bool titles, bool time_column, bool file_per_block)
{
    CBusyScope busy;
    DocumentTrace(wxT("CPtlDocument::ExportScopeData\n"));
    std::vector<CDisplayChannel*> channels = ExportChannelList();
    // The offset is the one UpdateScopeDisplayGraph works with, and SetDisplaySweep puts it back
    // to 0.
    double offset = m_scope_display[1];
    double length = m_display_length;
    return m_data_module.ExportScopeData(path, count, channels, offset, length, sweeps, decimation_type,
                                         decimation_value, titles, time_column, file_per_block);
}

// ---- Hardware queries

bool CPtlDocument::IsRecordingInScopeMode()
{
    // The mode is fetched again on each call and stored in the document, so this query also
    // updates m_acquisition_mode.
    m_acquisition_mode = m_data_module.GetAcquisitionMode();
    return (m_data_module.GetRecordingMode() & RECORD_RUNNING) != 0 && IsScopeMode();
}

// Returns a folder that exists, creating it on first use. If that fails, the user folder is
// returned and the failure is only logged, so callers get a path either way.
wxString CPtlDocument::GetStimSettingsFolder()
{
    const wxString folder = PathInFolder(m_user_folder, wxT("stim_settings"));
    if (wxDirExists(folder))
        return folder;
    bool created = false;
    {
        // Silences the library's own error message while the folder is made. It must go out of
        // scope before wxLogMessage below, which it would silence too.
        wxLogNull quiet;
        created = wxFileName::Mkdir(folder, 0777, wxPATH_MKDIR_FULL);
    }
    if (created)
        return folder;
    wxLogMessage(wxT("%s%s"), CDataModule::GetError(43), folder);
    return m_user_folder;
}

wxString CPtlDocument::GetDeviceExptAppendString()
{
    return GetDeviceFolderSuffix(m_data_module.GetDeviceModelNumber());
}
