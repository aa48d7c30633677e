/*
 * Maps a file extension to its kind through one table, which the path form reaches after
 * wxFileName has cut out the extension.
 */
#include "common/FileKinds.h"

#include <wx/filename.h>

namespace {

struct KindToken
{
    const char* token;
    FileKind kind;
};

// Several tokens may share a kind, as "jpg" and "jpeg" do.
constexpr KindToken KIND_TOKENS[] = {
    {"txt", FileKind::Text},       {"csv", FileKind::Csv},          {"xls", FileKind::Excel},
    {"mat", FileKind::MatFile},    {"dat", FileKind::Dadisp},       {"html", FileKind::Html},
    {"htm", FileKind::Html},       {"xml", FileKind::Xml},          {"png", FileKind::Png},
    {"jpg", FileKind::Jpeg},       {"jpeg", FileKind::Jpeg},        {"tvxdata", FileKind::DataFile},
    {"tvxset", FileKind::SettingsFile},
};

} // namespace

FileKind FileKindFromExtension(const wxString& extension)
{
    // The false argument ignores case; an empty extension equals no token and ends as Unknown.
    for (const KindToken& t : KIND_TOKENS)
        if (extension.IsSameAs(wxString::FromAscii(t.token), false))
            return t.kind;
    return FileKind::Unknown;
}

FileKind FileKindFromPath(const wxString& path)
{
    return FileKindFromExtension(wxFileName(path).GetExt());
}
