#include "app/DocumentFunctions.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string_view>
#include <vector>

#include <dirent.h>
#include <pwd.h>
#include <unistd.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/wfstream.h>
#include <wx/zipstrm.h>

#include "common/EntryLimits.h"
#include "common/FileNames.h"
#include "common/FolderEntries.h"
#include "common/NumberText.h"
#include "common/StreamRead.h"
#include "common/ZipArchiveReader.h"
#include "datamodule/CBlock.h"
#include "datamodule/CDataModule.h"

namespace {

const char* const APP_NAME = "Plotrella";

struct DeviceType
{
    int code;
    const char* text;
    const char* key; // null: no key
};

const DeviceType DEVICE_TYPES[] = {
    {3, "tvxheron", "TVXHERON"},   {4, "tvxwren", "TVXWREN"},       {5, "tvxrobin", "TVXROBIN"},
    {6, "Dove", "Dove"},           {7, "tvxoriole", "TVXORIOLE"},   {8, "tvxmartin", "TVXMARTIN"},
    {9, "tvxswallow", "TVXSWALLOW"}, {10, "PLOVER400", "PLOVER400"}, {11, "TERN", "TERN"},
    {12, "GullA", "TVXGULLA"},     {13, "GullB", "TVXGULLB"},       {14, "GullC", "TVXGULLC"},
    {15, "GullD", "TVXGULLD"},     {16, "Crane", "TVXCRANE"},       {17, "FinchB", "TVXFINCH"},
    {18, "QVRaven", "QV-RAVEN"},   {19, "QV-OWL", "QV-OWL"},        {20, "QV-KITE", "QV-KITE"},
    {21, "QV-TERN", nullptr},      {22, "QV-Ibis", "QV-IBIS"},      {23, "Egret", "TVXEGRET"},
};

wxString U(const std::string& text)
{
    return wxString::FromUTF8(text.c_str());
}

bool Usable(double rate, double total)
{
    return std::isfinite(rate) && std::isfinite(total) && rate > 0 && total > 0;
}

// R × total in double, so long recordings at high rates cannot overflow.
double PointCount(double rate, double total)
{
    return Usable(rate, total) ? std::floor(rate * total) : 0.0;
}

int ClampToInt(double value)
{
    if (!std::isfinite(value) || value <= 0)
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    return static_cast<int>(value);
}

} // namespace

wxString GetDisplayTimeLabel(double length)
{
    return _("Display Time ") + wxT(":") + CDataModule::MyFormatTime(length);
}

double GetMaxScrollPos(double rate, double total)
{
    const double n = PointCount(rate, total);
    return n > MAX_SCROLL_STEPS - 1 ? static_cast<double>(MAX_SCROLL_STEPS) : n;
}

namespace {

// The thumb of the fixed 10000-step range: `length` of `total` seconds, one step at least.
int StepThumb(double total, double length)
{
    const double steps = std::isfinite(length) && length > 0 ? std::round(length * MAX_SCROLL_STEPS / total) : 0.0;
    return static_cast<int>(std::clamp(steps, 1.0, static_cast<double>(MAX_SCROLL_STEPS)));
}

} // namespace

double ScrollPositionToStart(int position, double rate, double total, double length)
{
    if (!Usable(rate, total) || position <= 0)
        return 0.0;
    const double n = PointCount(rate, total);
    double start = position / rate;
    if (n > MAX_SCROLL_STEPS - 1) {
        const int positions = MAX_SCROLL_STEPS - StepThumb(total, length);
        const double last = std::max(0.0, total - (std::isfinite(length) ? std::max(length, 0.0) : 0.0));
        start = positions > 0 ? std::min(position, positions) * (last / positions) : 0.0;
    }
    return start > 0 && std::isfinite(start) ? start : 0.0;
}

ScrollBarSetting GetScrollBarSetting(double rate, double total, double start, double length)
{
    ScrollBarSetting s;
    if (!Usable(rate, total))
        return s;
    const double n = PointCount(rate, total);
    if (n > MAX_SCROLL_STEPS - 1) {
        s.thumb = StepThumb(total, length);
        s.range = MAX_SCROLL_STEPS;
        const int positions = MAX_SCROLL_STEPS - s.thumb;
        const double last = std::max(0.0, total - (std::isfinite(length) ? std::max(length, 0.0) : 0.0));
        s.position = last > 0 ? std::min(positions, ClampToInt(std::round(start / last * positions))) : 0;
    } else {
        s.position = ClampToInt(rate * start);
        s.thumb = ClampToInt(rate * length);
        s.range = static_cast<int>(n);
    }
    s.page = s.thumb;
    return s;
}

wxArrayString GetDeviceTypeList()
{
    wxArrayString list;
    for (const DeviceType& type : DEVICE_TYPES)
        list.push_back(wxString::FromUTF8(type.text));
    list.push_back(_("File"));
    list.push_back(_("Multiple Devices"));
    return list;
}

int PreselectDeviceType(const wxString& last_used_hardware)
{
    for (const DeviceType& type : DEVICE_TYPES)
        if (type.key && last_used_hardware.Contains(wxString::FromUTF8(type.key)))
            return type.code;
    return FIRST_DEVICE_TYPE_CODE;
}

wxString GetDeviceFolderSuffix(int model_code)
{
    switch (model_code) {
    case 3: return wxT("Heron");
    case 16: return wxT("Crane");
    case 23: return wxT("Egret");
    case 1000: return wxT("Petrel");
    case 1001: return wxT("QVELVIS");
    default: return wxString();
    }
}

const std::vector<int>& GetLanguageChoiceCodes()
{
    static const std::vector<int> codes{56, 78, 87, 151, 43};
    return codes;
}

int MapLanguageCode(int stored)
{
    if (stored >= 56 && stored <= 71)
        return 58;
    switch (stored) {
    case 78:
    case 87:
    case 151:
    case 43:
        return stored;
    default:
        return 58;
    }
}

wxLanguage ToolkitLanguage(int code)
{
    switch (MapLanguageCode(code)) {
    case 78: return wxLANGUAGE_FRENCH;
    case 87: return wxLANGUAGE_GERMAN;
    case 151: return wxLANGUAGE_PORTUGUESE_BRAZILIAN;
    case 43: return wxLANGUAGE_CHINESE;
    default: return wxLANGUAGE_ENGLISH_US;
    }
}

std::vector<DisplayTimeMenuItem> GetDisplayTimeMenuItems(const std::vector<double>& times)
{
    std::vector<DisplayTimeMenuItem> items;
    for (size_t i = 0; i < times.size() && i < 10; ++i)
        items.push_back({DISPLAY_TIME_MENU_FIRST_ID + static_cast<int>(i), U(numtext::FormatFixed(times[i], 6)), false});
    items.push_back({0, wxString(), true});
    items.push_back({DISPLAY_TIME_MENU_MANAGE_ID, _("Manage..."), false});
    return items;
}

bool IsRunMarkerSet(const wxString& path)
{
    std::FILE* file = std::fopen(path.fn_str(), "rb");
    if (!file)
        return false;
    char buffer[64];
    const size_t n = std::fread(buffer, 1, sizeof buffer, file);
    std::fclose(file);
    size_t i = 0;
    while (i < n && (buffer[i] == ' ' || buffer[i] == '\t' || buffer[i] == '\n' || buffer[i] == '\r'))
        ++i;
    if (i < n && (buffer[i] == '+' || buffer[i] == '-'))
        ++i;
    // Only whether the number is zero matters, so the digits are never summed up.
    for (; i < n && buffer[i] >= '0' && buffer[i] <= '9'; ++i)
        if (buffer[i] != '0')
            return true;
    return false;
}

bool ArchiveHoldsEntries(const wxString& path, const std::vector<FolderArchiveEntry>& entries,
                         const std::function<bool(long long bytes)>& report)
{
    // A folder's name may be stored with or without its closing separator.
    const auto key = [](wxString name) {
        while (name.EndsWith(wxT("/")))
            name.RemoveLast();
        return name;
    };
    std::map<wxString, const FolderArchiveEntry*> expected;
    for (const FolderArchiveEntry& entry : entries)
        if (!expected.emplace(key(entry.name), &entry).second)
            return false;

    // Each entry is read no further than the size it should have, and checked at its end (its
    // length, its CRC).
    CZipArchiveReader zip;
    if (!zip.Open(path) || zip.CountedEntries() != zip.Records().size() || zip.BytesAfterArchive() != 0)
        return false;
    for (const CZipRecord& record : zip.Records()) {
        const auto found = expected.find(key(record.name));
        if (found == expected.end() || found->second->folder != record.directory)
            return false;
        const FolderArchiveEntry& wanted = *found->second;
        // Each name once: a second entry of the same name is no longer expected.
        expected.erase(found);
        if (wanted.folder)
            continue;
        if (static_cast<long long>(record.size) != wanted.size)
            return false;
        CZipBoundedEntry entry(zip, record, wanted.size);
        if (!entry.IsOk())
            return false;
        bool stopped = false;
        streamread::ReadPieces(entry.Stream(), [&](const char*, std::size_t size) {
            stopped = report && !report(static_cast<long long>(size));
            return !stopped;
        });
        if (stopped || !entry.Finish())
            return false;
    }
    return expected.empty();
}

namespace {

// The sample rows of a block's sample file: the lines after its header's "END_HEADER" line (all
// lines when it has no header). `header` gets the text up to the end of that line.
long long CountSampleRows(const wxString& path, std::string& header)
{
    wxLogNull quiet;
    wxFFileInputStream in(path, wxT("rb"));
    if (!in.IsOk())
        return 0;
    static const std::string kEnd = "END_HEADER";
    std::string head;
    bool in_rows = false;
    long long rows = 0;
    streamread::ReadPieces(in, [&](const char* data, std::size_t size) {
        std::string_view piece(data, size);
        if (!in_rows) {
            // The header is a few hundred bytes; a file without one is all rows.
            head.append(piece);
            const size_t end = head.find(kEnd);
            if (end == std::string::npos && head.size() < 65536)
                return true;
            size_t from = 0;
            if (end != std::string::npos) {
                const size_t line_end = head.find('\n', end);
                if (line_end == std::string::npos)
                    return true;
                from = line_end + 1;
            }
            in_rows = true;
            header = head.substr(0, from);
            piece = std::string_view(head).substr(from);
            rows += static_cast<long long>(std::count(piece.begin(), piece.end(), '\n'));
            head.clear();
            return true;
        }
        rows += static_cast<long long>(std::count(piece.begin(), piece.end(), '\n'));
        return true;
    });
    return rows;
}

// Hands `visit(path, status)` each entry of `folder` (its status as lstat gives it: a link is a
// link), and with `deep` what the folders in it hold as well; `visit` returns false to stop, and
// then so does this. The folders are read with the system's calls: the standard library's folder
// walk ends the program when memory runs out inside it, where this throws std::bad_alloc.
template <class Visit> bool WalkFolder(const std::string& folder, bool deep, Visit&& visit)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> dir(::opendir(folder.c_str()), &::closedir);
    if (!dir)
        return true;
    bool whole = true;
    folder_entries::ForEach(dir.get(), [&](int, const char* name, const struct stat& status, bool stated) {
        if (!stated)
            return true;
        const std::string path = folder + "/" + name;
        whole = visit(path, status) && !(deep && S_ISDIR(status.st_mode) && !WalkFolder(path, true, visit));
        return whole;
    });
    return whole;
}

// The block folders of a working copy ("blk" and a number), in the order of their numbers.
std::map<long, wxString> BlockFolders(const wxString& folder)
{
    std::map<long, wxString> blocks;
    WalkFolder(std::string(folder.fn_str()), false, [&](const std::string& path, const struct stat& status) {
        const wxString name = wxString::FromUTF8(path.substr(path.rfind('/') + 1).c_str());
        wxString digits;
        long number = 0;
        if (name.StartsWith(wxT("blk"), &digits) && !digits.empty() && digits.IsNumber() && digits.ToLong(&number) &&
            S_ISDIR(status.st_mode))
            blocks.emplace(number, wxString(path.c_str(), *wxConvFileName));
        return true;
    });
    return blocks;
}

} // namespace

bool HoldsRecordedData(const wxString& folder)
{
    for (const auto& [number, path] : BlockFolders(folder)) {
        // The walk stops at the first file that is not empty.
        const bool none = WalkFolder(std::string(path.fn_str()), true, [](const std::string&, const struct stat& status) {
            return !(S_ISREG(status.st_mode) && status.st_size > 0);
        });
        if (!none)
            return true;
    }
    return false;
}

long long FilesBytes(const wxString& folder)
{
    long long bytes = 0;
    WalkFolder(std::string(folder.fn_str()), true, [&](const std::string&, const struct stat& status) {
        if (S_ISREG(status.st_mode))
            bytes += static_cast<long long>(status.st_size);
        return true;
    });
    return bytes;
}

namespace {

// The channels of a block's columns, first seen first: those its settings mark as used, then the
// computed ones.
void AddChannels(WorkingCopySummary& summary, std::set<wxString>& seen, const CAcquisitionSettings& settings)
{
    const auto add = [&](const std::vector<CChannelUnitsSettings>& units, const auto& used) {
        for (size_t i = 0; i < units.size() && i < used.size(); ++i)
            if (used.test(i) && seen.insert(units[i].GetTitle()).second)
                summary.channels.push_back(units[i].GetTitle());
    };
    add(settings.m_analog_units, settings.m_analog_ch_used);
    add(settings.m_dac_units, settings.m_dac_ch_used);
    add(settings.m_din_units, settings.m_din_ch_used);
    for (const CChannelUnitsSettings& units : settings.m_comp_units)
        if (seen.insert(units.GetTitle()).second)
            summary.channels.push_back(units.GetTitle());
}

} // namespace

WorkingCopySummary DescribeWorkingCopy(const wxString& folder)
{
    WorkingCopySummary summary;
    summary.bytes = FilesBytes(folder);
    std::set<wxString> seen;
    for (const auto& [number, path] : BlockFolders(folder)) {
        ++summary.blocks;
        std::string header;
        const long long rows = CountSampleRows(PathInFolder(path, DATA_FILE), header);
        // The settings as the recovered block reads them: a copy cut short by the crash is
        // completed from the sample file's header, its channels and speed.
        CAcquisitionSettings settings;
        bool read = false;
        bool speed_known = false;
        {
            wxLogNull quiet;
            wxFFileInputStream in(PathInFolder(path, BLK_SETTING_FILE), wxT("rb"));
            std::string bytes;
            read = in.IsOk() && streamread::ReadAll(in, bytes, static_cast<size_t>(GetEntryLimits().block_settings));
            if (read) {
                CBlock::SettingsDamage damage = CBlock::ReadSettingsText(bytes, settings);
                CBlock::CompleteCutSettings(settings, damage, header);
                speed_known = !damage.SpeedUnknown() && CAcquisitionSettings::IsPossibleSpeed(settings.m_speed);
            }
        }
        // Its channels are those of its columns even when its speed is not known.
        if (read)
            AddChannels(summary, seen, settings);
        // A speed that is not possible, or that nothing gave, tells no length: the block shows at
        // the usual speed, not its own.
        if (!speed_known) {
            ++summary.blocks_of_unknown_length;
            continue;
        }
        summary.seconds += static_cast<double>(rows) / settings.m_speed;
    }
    return summary;
}

wxString WorkingCopyText(const WorkingCopySummary& summary)
{
    wxString text;
    if (summary.blocks > 0) {
        text = wxString::Format(wxPLURAL("%d block", "%d blocks", summary.blocks), summary.blocks);
        if (summary.blocks_of_unknown_length < summary.blocks) {
            wxString time = CDataModule::MyFormatTime(summary.seconds);
            time.Trim().Trim(false);
            text << wxT(", ") << wxString::Format(_("%s in all"), time);
        }
        if (summary.blocks_of_unknown_length > 0)
            text << wxT(" ") << wxString::Format(_("(%d of unknown length)"), summary.blocks_of_unknown_length);
        if (!summary.channels.empty()) {
            wxString names;
            for (const wxString& name : summary.channels)
                names << (names.empty() ? wxString() : wxString(wxT(", "))) << name;
            text << wxT(", ") << wxString::Format(_("of the channels %s"), names);
        }
        text << wxT("; ");
    }
    return text + SizeText(summary.bytes);
}

namespace {

// A folder the environment names, its bytes read as file names are (a home folder named after a
// student, "Åsa", whatever the language the program runs in); empty when unset or not absolute.
wxString FolderFromEnvironment(const char* name)
{
    const char* const value = std::getenv(name);
    if (!value || value[0] != '/')
        return wxString();
    wxString folder(value, *wxConvFileName);
    if (folder.empty())
        folder = wxString::FromUTF8(value);
    return folder;
}

// The home folder: HOME, or where it is unset, empty or no absolute path, the system's record of
// the user (a relative HOME would put the user folder wherever the program was started).
wxString HomeFolder()
{
    const wxString home = FolderFromEnvironment("HOME");
    if (!home.empty())
        return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
        found->pw_dir[0] == '/') {
        wxString recorded(found->pw_dir, *wxConvFileName);
        if (recorded.empty())
            recorded = wxString::FromUTF8(found->pw_dir);
        if (!recorded.empty())
            return recorded;
    }
    return wxGetHomeDir();
}

} // namespace

wxString GetUserDataFolder()
{
    wxString base = FolderFromEnvironment("XDG_DATA_HOME");
    if (base.empty())
        base = HomeFolder() + wxT("/.local/share");
    return base + wxFILE_SEP_PATH + wxString::FromUTF8(APP_NAME);
}

bool IsOwnUserFolder(const wxString& folder)
{
    if (folder.empty())
        return false;
    wxFileName name = wxFileName::DirName(folder);
    name.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    const wxArrayString dirs = name.GetDirs();
    if (dirs.empty() || dirs.back() != wxString::FromUTF8(APP_NAME))
        return false;
    wxFileName home = wxFileName::DirName(HomeFolder());
    home.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
    return !name.SameAs(home);
}
