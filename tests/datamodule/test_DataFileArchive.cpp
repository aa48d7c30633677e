#include "DataFileFixture.h"

#include "model/MyZipEntryPtr.h"

#include <wx/zipstrm.h>

using namespace datafiletest;

TEST_F(DataFileTest, DataFileEntriesInOrderWithTheirCrcSumAsComment)
{
    AddBlock(0, 20, true);
    AddBlock(1, 10);
    const std::string path = File("two.tvxdata");
    ASSERT_EQ(SaveDataFile(data, document, U(path), false, false), 0);
    const ZipListing zip = ListWithPython(path);
    ASSERT_TRUE(zip.ran);
    EXPECT_EQ(zip.testzip, "ok");
    EXPECT_EQ(zip.comment, zip.crcSum);
    EXPECT_EQ(zip.names, (std::vector<std::string>{"info.txt", "Views.txt", "import.txt", "acq_setting.txt",
                                                   "journal.xml", "blk0/blk_setting.txt", "blk0/data.txt",
                                                   "blk0/marks.txt", "blk1/blk_setting.txt", "blk1/data.txt",
                                                   "blk1/marks.txt"}));
}
