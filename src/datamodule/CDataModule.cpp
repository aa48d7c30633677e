#include "datamodule/CDataModule.h"

#include "common/FileNames.h"
#include "common/SafeSave.h"

#include <wx/filename.h>
#include <wx/wfstream.h>
#include <wx/intl.h>

CDataModule::CDataModule()
{
    Reset();
}

CDataModule::~CDataModule()
{
    if (!m_user_folder.empty())
        WritePreferencesFile();
    // The display model must not keep pointers into this module.
    if (CDisplayChannel::p_mark_vector == &m_display_marks)
        CDisplayChannel::p_mark_vector = nullptr;
    if (CDisplayChannel::p_display_settings == &m_display_settings)
        CDisplayChannel::p_display_settings = nullptr;
    if (CDisplayChannel::p_awin_fn_struct_vector == &m_awin_fn_map)
        CDisplayChannel::p_awin_fn_struct_vector = nullptr;
}

int CDataModule::Initialize(const wxString& user_folder)
{
    m_user_folder = user_folder;
    if (!wxDirExists(m_user_folder) && !wxFileName::Mkdir(m_user_folder, 0777, wxPATH_MKDIR_FULL))
        return 43;
    m_temp_folder = PathInFolder(m_user_folder, wxString::FromUTF8(CURRENT_TEMP_FILE_FOLDER));
    DeleteDirectory(m_temp_folder);
    if (!wxFileName::Mkdir(m_temp_folder, 0777, wxPATH_MKDIR_FULL))
        return 43;
    CBlock::SetWorkingFolder(m_temp_folder);
    ReadPreferencesFile();
    return 0;
}

void CDataModule::ReadPreferencesFile()
{
    const wxString path = PathInFolder(m_user_folder, wxString::FromUTF8(CONFIG_FILE));
    if (!wxFileExists(path))
        return;
    wxFileInputStream in(path);
    if (!in.IsOk())
        return;
    m_display_settings.ReadFile(in);
    LoadPaths(in);
}

bool CDataModule::WritePreferencesFile() const
{
    const wxString path = PathInFolder(m_user_folder, wxString::FromUTF8(CONFIG_FILE));
    return SafeSaveFile(path, [this](wxOutputStream& out) {
        m_display_settings.WriteFile(out);
        SavePaths(out);
        return true;
    });
}

wxString CDataModule::GetError(int code)
{
    switch (code) {
    case 0: return _("No Error\n");
    case 15: return _("Error: Opening File for Writing\n");
    case 16: return _("Error: Opening File for Reading\n");
    case 22: return _("Error: Channel Information not available\n");
    case 25: return _("Error: Settings: Mismatch between columns of data in file and numbers of channels recorded\n");
    case 28: return _("Error: Opening Buffer File for Writing\n");
    case 29: return _("Error: Opening Buffer File for Reading\n");
    case 36: return _("Error: Invalid Block Selected \n");
    case 41: return _("Error: Invalid Mark Selected \n");
    case 43: return _("Error: Creating Application Folder in user home directory\n");
    case 44: return _("Error: Creating Folder to Save Online data\n");
    case 45: return _("Error: Deleting Temporary Directory\n");
    case 48: return _("Error: Sweep is already included in this group\n");
    case 52: return _("Error: There is an Existing Mark at the same Location\n");
    default: break;
    }
    return wxString::Format(_("Error %d\n"), code);
}

CTvxOnlineCalcData* CDataModule::OnlineRecord(int k)
{
    CTvxOnlineCalcData* records[NUM_ONLINE_CALC_KINDS] = {&m_pvloop_data, &m_bp_data, &m_mb_data, &m_mc_data,
                                                          &m_osb_data};
    return records[k];
}

void CDataModule::Reset()
{
    m_saved_cursor1 = -1;
    m_saved_cursor2 = -1;
    m_display_times.clear();

    m_online_calc_list.clear();
    for (int k = 0; k < NUM_ONLINE_CALC_KINDS; ++k) {
        CTvxOnlineCalcData* record = OnlineRecord(k);
        record->Reset();
        record->PresetData(OnlineCalcWidthCount(static_cast<OnlineCalcKind>(k)));
        m_online_calc_list.push_back(record);
    }
    m_acquisition_settings.m_online_calc_data = &m_online_calc_list;

    m_time_mode = 0;
    m_display_start = 0.0;
    m_undo_display_start = 0.0;
    m_display_span = 10.0;
    m_display_length = 10.0;
    m_total_time = 0.0;
    m_setting_info.Reset();
    m_import_parameters.Reset();
    m_block_list.clear();

    m_sequences.clear();
    m_sweep_groups.clear();
    m_changed_parts.reset();
    m_mark_times.clear();
    m_preset_marks.clear();
    m_block_names.clear();
    m_awin_fn_map.clear();
    m_xywin_fn_map.clear();
    m_fftwin_fn_map.clear();
    m_online_xywin_fn_map.clear();
    for (int i = 0; i < NUM_ANALYSIS_TYPES; ++i) {
        m_adv_analysis_settings[i].Reset();
        m_adv_analysis_settings[i].m_analysis_type = i;
    }
    if (GetDeviceAcquisitionSettings() == 0)
        OnAcquisitionSettingsChanged(true);
}

void CDataModule::SetCurrentFilename(const wxString& path)
{
    if (!m_user_folder.empty() && path.Contains(m_user_folder))
        return;
    m_last_setting_path = wxFileName(path).GetPath(wxPATH_GET_VOLUME);
}

int CDataModule::UpdateBlockList()
{
    m_block_list.sort();
    m_total_time = 0.0;
    m_mark_times.clear();
    m_block_names.clear();
    for (const CBlock& block : m_block_list) {
        block.GetMarkValuesAndTimes(m_mark_times, m_total_time);
        m_block_names.push_back(block.GetBlockName());
    }
    return 0;
}

void CDataModule::OnAcquisitionSettingsChanged(bool send_event)
{
    m_changed_parts.set(0);

    CAcquisitionSettings& s = m_acquisition_settings;
    std::vector<CDisplayChannel> channels;
    channels.reserve(s.m_analog_ch_used.count() + s.m_dac_ch_used.count() + s.m_din_ch_used.count() +
                     s.m_comp_settings.size());
    auto add_used = [&](const auto& used, std::vector<CChannelUnitsSettings>& units, int kind) {
        for (size_t i = 0; i < used.size(); ++i)
            if (used.test(i) && i < units.size())
                channels.emplace_back(static_cast<int>(i), kind, &units[i], nullptr);
    };
    add_used(s.m_analog_ch_used, s.m_analog_units, 0);
    add_used(s.m_dac_ch_used, s.m_dac_units, 1);
    add_used(s.m_din_ch_used, s.m_din_units, 2);
    for (size_t k = 0; k < s.m_comp_settings.size(); ++k) {
        CChannelUnitsSettings* units = k < s.m_comp_units.size() ? &s.m_comp_units[k] : nullptr;
        channels.emplace_back(static_cast<int>(k), 3, units, &s.m_comp_settings[k]);
    }
    m_display_channels.swap(channels);

    if (!m_display_channels.empty()) {
        CDisplayChannel::p_mark_vector = &m_display_marks;
        CDisplayChannel::SetDisplayAndAwinSettings(&m_display_settings, &m_awin_fn_map);
    }
    // The settings-changed event is posted by the data module's own handler, which comes with
    // the rest of the data module.
    (void)send_event;
}

void CDataModule::SetCursorPositions(long first, long second, bool /*online*/)
{
    if (!m_display_channels.empty())
        CDisplayChannel::SetCursorPositions(first, second);
}
