// File kinds by whole extension, without regard to case.
#include "common/FileKinds.h"

#include <gtest/gtest.h>

// Only what follows the last dot of the file name counts: "mat.txt.bak" ends in "bak" and is
// Unknown, and the dot in "dir.mat/file" belongs to the directory.
TEST(FileKinds, WholeExtensionWithoutRegardToCase)
{
    const struct
    {
        const char* path;
        FileKind kind;
    } cases[] = {
        {"/data/run.txt", FileKind::Text},
        {"/data/RUN.TXT", FileKind::Text},
        {"C:/x/Export.Xls", FileKind::Excel},
        {"/a b/ü/daten.mat", FileKind::MatFile},
        {"/tmp/series.DAT", FileKind::Dadisp},
        {"/tmp/table.csv", FileKind::Csv},
        {"/tmp/table.xlsx", FileKind::Unknown},
        {"/tmp/mat.txt.bak", FileKind::Unknown},
        {"/tmp/txt", FileKind::Unknown},
        {"/tmp/dir.mat/file", FileKind::Unknown},
        {"/tmp/page.HTM", FileKind::Html},
        {"/tmp/shot.jpeg", FileKind::Jpeg},
        {"", FileKind::Unknown},
    };
    // One path holds a non-ASCII letter, so the bytes are converted explicitly as UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(FileKindFromPath(wxString::FromUTF8(c.path)), c.kind) << c.path;
    // The extension is passed without its dot.
    EXPECT_EQ(FileKindFromExtension(wxT("MaT")), FileKind::MatFile);
}
