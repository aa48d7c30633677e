// The frame's file rules without a window: extension choices, Save As names, experiment-page
// matching, stored setting paths, the walk filter, batch output names and converter lines.
#include <fstream>
#include <set>

#include <gtest/gtest.h>
#include <wx/filename.h>

#include "mainwindow/FileCommandRules.h"
#include "support/TestSupport.h"

using namespace mainframe;

namespace {

// The folder must already exist, as a stream creates none. The temporary stream closes at the end
// of the statement, so the file is on disk when the function returns.
void Touch(const wxString& path)
{
    std::ofstream(path.utf8_string()) << "x";
}

// Keeps the order of the literals, which matters because the selection results are compared
// element by element.
std::vector<wxString> W(std::initializer_list<const char*> texts)
{
    std::vector<wxString> out;
    for (const char* text : texts)
        out.push_back(wxString::FromUTF8(text));
    return out;
}

// The dot belongs to the match, so "tvxdata" alone is nothing, and a match in a folder name does
// not count. Text after the extension does no harm: ".tvxdata2" still opens as data.
TEST(FileCommandRules, OpenKindIsACaseSensitiveSubstringTestInOrder)
{
    const struct
    {
        const char* path;
        OpenKind kind;
    } cases[] = {
        {"/d/x.tvxdata", OpenKind::Data},
        {"/d/X.TVXDATA", OpenKind::None},
        {"/d/x.tvxdata2", OpenKind::Data},
        {"/d/x.tvxset", OpenKind::Settings},
        {"/d/x.tvxply", OpenKind::Settings},
        {"/d/x.tvxseq", OpenKind::Sequences},
        {"/d/old.tvd", OpenKind::EarlierVersion},
        {"/d/old.TVD", OpenKind::None},
        {"/d/x.txt", OpenKind::None},
        {"/d/tvxdata", OpenKind::None},
        {"/d.tvxdata/x", OpenKind::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(OpenKindForPath(wxString::FromUTF8(c.path)), c.kind) << c.path;
}

// Entries 0 to 4 stand for tvxdata, tvxset, tvxseq, html and xml. A name that already has an
// extension keeps it even when it disagrees with the entry, and an unknown entry such as 7 adds
// nothing.
TEST(FileCommandRules, SaveAsAppendsTheChosenEntrysExtensionOnlyToBareNames)
{
    EXPECT_EQ(ApplySaveAsExtension(wxT("/d/journal"), 4), wxT("/d/journal.xml"));
    EXPECT_EQ(ApplySaveAsExtension(wxT("/d/journal"), 3), wxT("/d/journal.html"));
    EXPECT_EQ(ApplySaveAsExtension(wxT("/d/run"), 0), wxT("/d/run.tvxdata"));
    EXPECT_EQ(ApplySaveAsExtension(wxT("/d/run"), 1), wxT("/d/run.tvxset"));
    EXPECT_EQ(ApplySaveAsExtension(wxT("/d/run"), 2), wxT("/d/run.tvxseq"));
    EXPECT_EQ(ApplySaveAsExtension(wxT("/d/run.txt"), 0), wxT("/d/run.txt"));
    EXPECT_EQ(ApplySaveAsExtension(wxT("/d/run"), 7), wxT("/d/run"));

    // What is saved follows from the final path and not from the chosen entry, so a typed ".txt"
    // that was kept above leads to None. Both journal formats share one kind.
    EXPECT_EQ(SaveAsKindForPath(wxT("/d/a.tvxdata")), SaveAsKind::Data);
    EXPECT_EQ(SaveAsKindForPath(wxT("/d/a.tvxset")), SaveAsKind::Settings);
    EXPECT_EQ(SaveAsKindForPath(wxT("/d/a.tvxseq")), SaveAsKind::Sequences);
    EXPECT_EQ(SaveAsKindForPath(wxT("/d/a.html")), SaveAsKind::Journal);
    EXPECT_EQ(SaveAsKindForPath(wxT("/d/a.xml")), SaveAsKind::Journal);
    EXPECT_EQ(SaveAsKindForPath(wxT("/d/a.txt")), SaveAsKind::None);

    // Without a current file the fallback name is offered; otherwise the file's own name without
    // folder and extension, spaces kept.
    EXPECT_EQ(SaveAsDefaultName(wxString(), wxT("Untitled")), wxT("Untitled"));
    EXPECT_EQ(SaveAsDefaultName(wxT("/d/rat 3.tvxdata"), wxT("Untitled")), wxT("rat 3"));
}

TEST(FileCommandRules, ExperimentPagesMatchTheirCommandsRules)
{
    // Introduction: "Introduction" after the first character, the first listed match only.
    EXPECT_EQ(SelectExperimentPages(ExperimentPage::Introduction, W({"Introduction.pdf", "ECG_Introduction.pdf"}),
                                    wxT("ECG"), wxString()),
              W({"ECG_Introduction.pdf"}));
    // The order of the list decides, not the alphabet. Neither name contains "ECG", so the
    // experiment name plays no part in this match.
    EXPECT_EQ(SelectExperimentPages(ExperimentPage::Introduction, W({"B_Introduction.pdf", "A_Introduction.pdf"}),
                                    wxT("ECG"), wxString()),
              W({"B_Introduction.pdf"}));
    // The last two names differ from the wanted prefix by a letter or only by case, and neither
    // may turn up in any result below.
    const auto folder = W({"ECG_Background1.pdf", "ECG_Background2.html", "ECG_Setup.pdf", "ECG_SetupNotes.pdf",
                           "ECG_Setup_Crane.pdf", "ECG_Lab.pdf", "ECG_Labs1.pdf", "ECG_Appendix.pdf",
                           "ECG_Appendix_Crane.pdf", "EEG_Background.pdf", "ecg_Background.pdf"});
    EXPECT_EQ(SelectExperimentPages(ExperimentPage::Background, folder, wxT("ECG"), wxString()),
              W({"ECG_Background1.pdf", "ECG_Background2.html"}));
    // With no device suffix the match is a plain prefix, so the device's own page is listed along
    // with the general ones. With the suffix, as in the next check, only the device's page
    // remains.
    EXPECT_EQ(SelectExperimentPages(ExperimentPage::Setup, folder, wxT("ECG"), wxString()),
              W({"ECG_Setup.pdf", "ECG_SetupNotes.pdf", "ECG_Setup_Crane.pdf"}));
    EXPECT_EQ(SelectExperimentPages(ExperimentPage::Setup, folder, wxT("ECG"), wxT("_Crane")),
              W({"ECG_Setup_Crane.pdf"}));
    // The Lab page needs "Labs" in the name: ECG_Lab.pdf is passed over and ECG_Labs1.pdf is
    // taken.
    EXPECT_EQ(SelectExperimentPages(ExperimentPage::Lab, folder, wxT("ECG"), wxString()), W({"ECG_Labs1.pdf"}));
    EXPECT_EQ(SelectExperimentPages(ExperimentPage::Appendix, folder, wxT("ECG"), wxT("_Crane")),
              W({"ECG_Appendix_Crane.pdf"}));

    // The documents of a chosen setting: same name before the first dot, the file itself skipped.
    EXPECT_EQ(SelectSettingPages(false, W({"ECG.tvxset", "ECG.pdf", "ECG.notes.txt", "ECG_x.pdf", "EC.pdf"}),
                                 wxT("ECG"), wxT("ECG.tvxset")),
              W({"ECG.pdf", "ECG.notes.txt"}));
    // With the flag set the setting's name no longer filters, and all matches are returned rather
    // than the first. "Introduction.pdf" is still left out because the word starts at its first
    // character.
    EXPECT_EQ(SelectSettingPages(true, W({"Introduction.pdf", "ECG_Introduction.pdf", "X_Introduction.txt"}),
                                 wxT("ECG"), wxT("ECG.tvxset")),
              W({"ECG_Introduction.pdf", "X_Introduction.txt"}));
}

// A stored path is tried in several readings until one names an existing file. The existence test
// is passed in, which lets the test see the candidates.
TEST(FileCommandRules, StoredSettingPathsResolveThroughTheReadingsInOrder)
{
    testsupport::TempDir dir;
    const wxString folder = wxString::FromUTF8(dir.Path());
    // The full flag creates both missing levels, Lab and ECG; without it the call would fail and
    // the file below could not be created.
    wxFileName::Mkdir(folder + wxT("/Lab/ECG"), 0777, wxPATH_MKDIR_FULL);
    const wxString target = folder + wxT("/Lab/ECG/ecg set.tvxset");
    Touch(target);
    std::vector<wxString> tried;
    // The list is captured by reference, so each candidate is recorded in the order it was asked
    // for. It must be cleared before the calls are counted.
    auto exists = [&tried](const wxString& path) {
        tried.push_back(path);
        return wxFileName::FileExists(path);
    };

    // A path stored relative with backslashes is found by the DOS reading.
    EXPECT_EQ(ResolveSettingPath(wxT("Lab\\ECG\\ecg set.tvxset"), folder, exists), target);
    // The plain relative form is found at once; a climbing one is normalised.
    EXPECT_EQ(ResolveSettingPath(wxT("Lab/ECG/ecg set.tvxset"), folder, exists), target);
    EXPECT_EQ(ResolveSettingPath(wxT("Lab/x/../ECG/ecg set.tvxset"), folder, exists), target);
    // The classic Mac form.
    EXPECT_EQ(ResolveSettingPath(wxT(":Lab:ECG:ecg set.tvxset"), folder, exists), target);
    // An existing absolute path stays; an empty one stays empty.
    EXPECT_EQ(ResolveSettingPath(target, folder, exists), target);
    // An empty path must not be joined to the folder, or a missing setting would turn into the
    // folder itself.
    EXPECT_EQ(ResolveSettingPath(wxString(), folder, exists), wxString());
    // Nothing found: the last (VMS) reading is used, and every candidate is absolute.
    tried.clear();
    // A path that was not found is still returned, so a result does not prove that the file
    // exists; the caller has to test that.
    const wxString missing = ResolveSettingPath(wxT("Lab\\missing.tvxset"), folder, exists);
    EXPECT_TRUE(wxFileName(missing).IsAbsolute()) << missing;
    EXPECT_EQ(missing, ReadStoredPath(wxT("Lab\\missing.tvxset"), folder, PathReading::Vms));
    ASSERT_EQ(tried.size(), 6u);
    // The loop begins at 1, so nothing is asked of the first candidate, while the five that follow
    // must be absolute.
    for (size_t i = 1; i < tried.size(); ++i)
        EXPECT_TRUE(wxFileName(tried[i]).IsAbsolute()) << tried[i];
    // An absolute path that names nothing is not moved anywhere else.
    EXPECT_EQ(ResolveSettingPath(wxT("/no/such/x.tvxset"), folder, exists), wxT("/no/such/x.tvxset"));
    // Relative to nothing: taken against the working folder, still one absolute path.
    EXPECT_TRUE(wxFileName(ReadStoredPath(wxT("-x.tvxset"), wxString(), PathReading::Unix)).IsAbsolute());
    EXPECT_TRUE(ReadStoredPath(wxT("-x.tvxset"), folder, PathReading::Unix).StartsWith(folder));

    // The device name goes before the extension with an underscore, the same "_Crane" form used as
    // the suffix for the experiment pages.
    EXPECT_EQ(DeviceVariantPath(wxT("/s/ECG.tvxset"), wxT("Crane")), wxT("/s/ECG_Crane.tvxset"));
}

// For files the last extension decides, so "a.txt.bak" is skipped, and a bare "txt" has no
// extension at all. A folder is entered only when its name has no dot: "sub" is, "a.b" is not.
TEST(FileCommandRules, WalksProcessWantedExtensionsInAnyCaseAndEnterPlainFolders)
{
    const auto& text = ImportWalkExtensions();
    EXPECT_EQ(WalkEntryAction(wxT("a.TXT"), false, text), WalkAction::Process);
    EXPECT_EQ(WalkEntryAction(wxT("a.csv"), false, text), WalkAction::Process);
    EXPECT_EQ(WalkEntryAction(wxT("a.Csv"), false, text), WalkAction::Process);
    EXPECT_EQ(WalkEntryAction(wxT("a.txt.bak"), false, text), WalkAction::Skip);
    EXPECT_EQ(WalkEntryAction(wxT("txt"), false, text), WalkAction::Skip);
    EXPECT_EQ(WalkEntryAction(wxT("sub"), true, text), WalkAction::Descend);
    EXPECT_EQ(WalkEntryAction(wxT("a.b"), true, text), WalkAction::Skip);
    EXPECT_EQ(WalkEntryAction(wxT("sub"), false, text), WalkAction::Skip);
    // The conversion walk takes ".TVD" in either case, unlike OpenKindForPath, which returns None
    // for the upper-case form.
    EXPECT_EQ(WalkEntryAction(wxT("old.TVD"), false, ConversionWalkExtensions()), WalkAction::Process);
    EXPECT_EQ(WalkEntryAction(wxT("old.tvd"), false, ConversionWalkExtensions()), WalkAction::Process);
    EXPECT_EQ(WalkEntryAction(wxT("old.txt"), false, ConversionWalkExtensions()), WalkAction::Skip);
}

TEST(FileCommandRules, BatchOutputsTakeTheFirstFreeName)
{
    std::set<wxString> taken;
    // The set is captured by reference, so names inserted between the calls count as taken in the
    // next one. The function itself reserves nothing: a caller has to create the file or record
    // the name before asking again.
    auto is_taken = [&taken](const wxString& path) { return taken.count(path) > 0; };
    const wxString first = UniqueOutputPath(wxT("/out"), wxT("run"), wxT("tvxdata"), is_taken);
    EXPECT_EQ(first, wxT("/out/run.tvxdata"));
    taken.insert(first);
    const wxString second = UniqueOutputPath(wxT("/out"), wxT("run"), wxT("tvxdata"), is_taken);
    // The plain name is tried first and numbering starts at 1, so two taken names lead to run_2.
    EXPECT_EQ(second, wxT("/out/run_1.tvxdata"));
    taken.insert(second);
    EXPECT_EQ(UniqueOutputPath(wxT("/out"), wxT("run"), wxT("tvxdata"), is_taken), wxT("/out/run_2.tvxdata"));

    // A converted file lands directly in the output folder and loses its "sub" level, so equal
    // names from different folders would meet there. An imported file stays beside its source.
    EXPECT_EQ(ConvertedFilePath(wxT("/in/sub/rat.tvd"), wxT("/out")), wxT("/out/rat.tvxdata"));
    EXPECT_EQ(ImportTargetPath(wxT("/in/rat 1.csv")), wxT("/in/rat 1.tvxdata"));
}

// Only the start of the line is tested, and without trimming: a leading space already prevents the
// match, while any text may follow "Done".
TEST(FileCommandRules, ConverterLinesEndTheWaitOnlyWithDoneAtTheStart)
{
    EXPECT_TRUE(IsConverterDoneLine(wxT("Done")));
    EXPECT_TRUE(IsConverterDoneLine(wxT("Done converting x")));
    EXPECT_FALSE(IsConverterDoneLine(wxT("xDone")));
    EXPECT_FALSE(IsConverterDoneLine(wxT(" Done")));
    EXPECT_FALSE(IsConverterDoneLine(wxString()));
    // This phrase, unlike "Done", is found inside a line as well, but it has to be the exact
    // "Creating blk".
    EXPECT_TRUE(RestartsConverterCount(wxT("step: Creating blk 2")));
    EXPECT_FALSE(RestartsConverterCount(wxT("Creating block")));
    // The tab, the NUL and the 0x7f each become one question mark, so the length stays at six. The
    // NUL is appended as a character because inside a literal it would end the string.
    EXPECT_EQ(PrintableLine(wxString(wxT("a\tb")) + wxUniChar(0) + wxT("c\x7f")), wxT("a?b?c?"));
}

} // namespace
