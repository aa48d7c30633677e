/*
 * Decides from names and paths what the file commands of the main frame do: what kind of file is
 * opened or saved, which documents belong to an experiment or setting, and where converted or
 * imported data goes. The functions keep no changing state between calls. The disk is consulted
 * for the folder listing and the document search, while the test for an output name already in use
 * is left to the caller.
 */
#include "mainwindow/FileCommandRules.h"

#include <algorithm>
#include <new>

#include <wx/dir.h>
#include <wx/filename.h>
#include <wx/intl.h>
#include <wx/log.h>

namespace mainframe {

namespace {

// Takes the text after the last dot, without the dot: "run.tvxset.bak" gives "bak" and so is no
// settings file.
wxString ExtensionOf(const wxString& path)
{
    return wxFileName(path).GetExt();
}

} // namespace

OpenKind OpenKindForPath(const wxString& path)
{
    // Since these are substring tests, "tvxdata2" counts as data too, while "TVXDATA" matches
    // nothing.
    const wxString ext = ExtensionOf(path);
    if (ext.Contains(wxT("tvxdata")))
        return OpenKind::Data;
    if (ext.Contains(wxT("tvxset")) || ext.Contains(wxT("tvxply")))
        return OpenKind::Settings;
    if (ext.Contains(wxT("tvxseq")))
        return OpenKind::Sequences;
    if (ext.Contains(wxT("tvd")))
        return OpenKind::EarlierVersion;
    return OpenKind::None;
}

bool HasMemoryToSpare(std::size_t bytes)
{
    // A call of the allocation function itself: a new-expression whose result is unused may be
    // left out by the compiler.
    void* trial = ::operator new(bytes, std::nothrow);
    // With std::nothrow a refused request comes back as null instead of as an exception.
    if (!trial)
        return false;
    ::operator delete(trial);
    return true;
}

wxString OpenFileWildcard()
{
    return wxT("Data file (*.tvxdata)|*.tvxdata|Settings(*.tvxset)|*.tvxset|Output Sequences(*.tvxseq)|*.tvxseq");
}

wxString SaveAsWildcard()
{
    // The order of the entries fixes the indexes used by SaveAsExtensionForFilter: the Open
    // entries take 0 to 2, the journal formats 3 and 4. An entry added to the Open wildcard shifts
    // the later ones.
    return OpenFileWildcard() + wxT("|Journal as webpage(*.html)|*.html|Journal as XML(*.xml)|*.xml");
}

wxString SaveAsExtensionForFilter(int filter_index)
{
    static const wxChar* const extensions[] = {wxT("tvxdata"), wxT("tvxset"), wxT("tvxseq"), wxT("html"), wxT("xml")};
    // The bound 5 is the length of the table above and must grow with it.
    if (filter_index < 0 || filter_index >= 5)
        return wxString();
    return extensions[filter_index];
}

wxString ApplySaveAsExtension(const wxString& path, int filter_index)
{
    wxFileName name(path);
    // Any extension counts, so "run.1" stays as it is, while "run" with entry 3 becomes
    // "run.html". A path that ends in a folder is returned unchanged.
    if (name.HasExt() || name.GetName().empty())
        return path;
    const wxString ext = SaveAsExtensionForFilter(filter_index);
    return ext.empty() ? path : path + wxT(".") + ext;
}

SaveAsKind SaveAsKindForPath(const wxString& path)
{
    // Fewer kinds than for opening: "tvxply" and "tvd" files can be opened but give None here.
    const wxString ext = ExtensionOf(path);
    if (ext.Contains(wxT("tvxdata")))
        return SaveAsKind::Data;
    if (ext.Contains(wxT("tvxset")))
        return SaveAsKind::Settings;
    if (ext.Contains(wxT("tvxseq")))
        return SaveAsKind::Sequences;
    if (ext.Contains(wxT("html")) || ext.Contains(wxT("xml")))
        return SaveAsKind::Journal;
    return SaveAsKind::None;
}

wxString SaveAsDefaultName(const wxString& data_file_path, const wxString& untitled)
{
    if (data_file_path.empty())
        return untitled;
    return wxFileName(data_file_path).GetName();
}

bool ExperimentPageMatches(ExperimentPage page, const wxString& name, const wxString& base, const wxString& suffix)
{
    switch (page) {
    case ExperimentPage::Introduction: {
        // "Introduction" must stand after the first character: search from position 1 on.
        return name.length() > 1 && name.find(wxT("Introduction"), 1) != wxString::npos;
    }
    case ExperimentPage::Background: return name.Contains(base + wxT("_Background"));
    // With base "Pump" and suffix "_A" the name must hold "Pump_Setup_A"; an empty suffix accepts
    // every "Pump_Setup" name. Background and Lab pages ignore the suffix.
    case ExperimentPage::Setup: return name.Contains(base + wxT("_Setup") + suffix);
    case ExperimentPage::Lab: return name.Contains(base + wxT("_Labs"));
    case ExperimentPage::Appendix: return name.Contains(base + wxT("_Appendix") + suffix);
    }
    return false;
}

// Must stay in step with ExperimentPageMatches, because the user is told this text as what was
// searched for.
wxString ExperimentPagePattern(ExperimentPage page, const wxString& base, const wxString& suffix)
{
    switch (page) {
    case ExperimentPage::Introduction: return wxT("Introduction");
    case ExperimentPage::Background: return base + wxT("_Background");
    case ExperimentPage::Setup: return base + wxT("_Setup") + suffix;
    case ExperimentPage::Lab: return base + wxT("_Labs");
    case ExperimentPage::Appendix: return base + wxT("_Appendix") + suffix;
    }
    return wxString();
}

wxString MissingExperimentPageText(ExperimentPage page, const wxString& folder, const wxString& base,
                                   const wxString& suffix)
{
    const wxString pattern = ExperimentPagePattern(page, base, suffix);
    const wxString where = page == ExperimentPage::Introduction ? _("after its first letter") : _("anywhere");
    return wxString::Format(_("No page of this experiment was found: a document whose name holds \"%s\" (%s) "
                              "was looked for in the folder\n%s"),
                            pattern, where, folder);
}

std::vector<wxString> ProgramDocumentFolders(const wxString& working_folder, const wxString& program_folder)
{
    std::vector<wxString> folders;
    const auto add = [&folders](wxFileName folder) {
        // Normalizing comes before the comparison, so one folder written in two ways is listed
        // once, at its earliest place.
        folder.Normalize(wxPATH_NORM_DOTS | wxPATH_NORM_ABSOLUTE);
        const wxString path = folder.GetPath(wxPATH_GET_VOLUME);
        if (!path.empty() && std::find(folders.begin(), folders.end(), path) == folders.end())
            folders.push_back(path);
    };
    if (!working_folder.empty())
        add(wxFileName::DirName(working_folder));
    if (!program_folder.empty()) {
        add(wxFileName::DirName(program_folder));
        // For a program in "/opt/app/bin" this becomes "/opt/app/share/plotrella" once the dots
        // are resolved.
        add(wxFileName::DirName(program_folder + wxT("/../share/plotrella")));
    }
    return folders;
}

wxString FindInFolders(const wxString& name, const std::vector<wxString>& folders)
{
    // The order of the folders is the priority: a copy in an earlier folder hides later ones.
    for (const wxString& folder : folders) {
        const wxFileName candidate(folder, name);
        if (candidate.FileExists())
            return candidate.GetFullPath();
    }
    return wxString();
}

wxString MissingDocumentText(const wxString& what, const wxString& name, const std::vector<wxString>& folders)
{
    wxString text = wxString::Format(_("The %s \"%s\" was not found. It was looked for in:"), what, name);
    for (const wxString& folder : folders)
        text += wxT("\n") + folder;
    return text;
}

std::vector<wxString> SelectExperimentPages(ExperimentPage page, const std::vector<wxString>& names,
                                            const wxString& base, const wxString& suffix)
{
    std::vector<wxString> chosen;
    for (const wxString& name : names) {
        if (!ExperimentPageMatches(page, name, base, suffix))
            continue;
        chosen.push_back(name);
        if (page == ExperimentPage::Introduction)
            break;
    }
    return chosen;
}

std::vector<wxString> SelectSettingPages(bool experiment_flag, const std::vector<wxString>& names,
                                         const wxString& settings_name, const wxString& settings_full_name)
{
    std::vector<wxString> chosen;
    for (const wxString& name : names) {
        // Without the flag, settings "Pump.tvxset" bring "Pump.help.pdf", whose part before the
        // first dot is "Pump", but not "Pump2.pdf". With the flag, base and suffix can be empty
        // because the Introduction test does not use them.
        if (experiment_flag) {
            if (ExperimentPageMatches(ExperimentPage::Introduction, name, wxString(), wxString()))
                chosen.push_back(name);
        } else if (name.BeforeFirst('.') == settings_name && name != settings_full_name) {
            chosen.push_back(name);
        }
    }
    return chosen;
}

std::vector<wxString> ListRegularFiles(const wxString& folder)
{
    std::vector<wxString> names;
    // Silences the toolkit's log messages until the function returns, so an unreadable folder just
    // yields an empty list.
    wxLogNull quiet;
    if (folder.empty() || !wxDir::Exists(folder))
        return names;
    wxDir dir(folder);
    if (!dir.IsOpened())
        return names;
    wxString name;
    for (bool more = dir.GetFirst(&name, wxEmptyString, wxDIR_FILES); more; more = dir.GetNext(&name))
        names.push_back(name);
    return names;
}

wxString DeviceVariantPath(const wxString& settings_path, const wxString& suffix)
{
    const wxFileName name(settings_path);
    // The path should have an extension, as the dot is added even when there is none.
    return name.GetPathWithSep() + name.GetName() + wxT("_") + suffix + wxT(".") + name.GetExt();
}

const std::vector<wxString>& ConversionWalkExtensions()
{
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const std::vector<wxString> list = {wxT("tvd")};
    return list;
}

const std::vector<wxString>& ImportWalkExtensions()
{
    static const std::vector<wxString> list = {wxT("txt"), wxT("csv")};
    return list;
}

wxString UniqueOutputPath(const wxString& folder, const wxString& base, const wxString& ext,
                          const std::function<bool(const wxString&)>& taken)
{
    const wxString first = wxFileName(folder, base, ext).GetFullPath();
    if (!taken(first))
        return first;
    // When "run.tvxdata" and "run_1.tvxdata" are taken, the result is "run_2.tvxdata". The loop
    // has no upper limit, so `taken` must refuse some candidate in the end. Names handed out
    // earlier are not remembered here; `taken` has to report them.
    for (unsigned n = 1;; ++n) {
        const wxString candidate = wxFileName(folder, base + wxString::Format(wxT("_%u"), n), ext).GetFullPath();
        if (!taken(candidate))
            return candidate;
    }
}

bool IsConverterDoneLine(const wxString& line)
{
    // Case and position count: a line with a blank before "Done" does not end the wait.
    return line.StartsWith(wxT("Done"));
}

bool RestartsConverterCount(const wxString& line)
{
    return line.Contains(wxT("Creating blk"));
}

wxString PrintableLine(const wxString& line)
{
    wxString out;
    out.reserve(line.length());
    for (wxUniChar c : line) {
        const wxUint32 code = c.GetValue();
        // Replaces one character by one, so the length stays the same: a tab between "a" and "b"
        // gives "a?b". Codes from 0x80 up pass through.
        out += (code < 0x20 || code == 0x7f) ? wxUniChar('?') : c;
    }
    return out;
}

wxString ConvertedFilePath(const wxString& input_path, const wxString& output_folder)
{
    // The input's folder is dropped, so files of the same base name from different folders map to
    // the same output path.
    return wxFileName(output_folder, wxFileName(input_path).GetName(), wxT("tvxdata")).GetFullPath();
}

wxString ImportTargetPath(const wxString& text_path)
{
    wxFileName name(text_path);
    // Replaces the old extension rather than adding to it, so "run.txt" and "run.csv" in one
    // folder share the target "run.tvxdata".
    name.SetExt(wxT("tvxdata"));
    return name.GetFullPath();
}

} // namespace mainframe
