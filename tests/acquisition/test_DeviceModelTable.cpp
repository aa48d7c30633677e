/*
 * Checks how model codes and USB ids are tied together, from the built-in model table through the
 * text table that can replace its ids to the real USB backend. The parser turns text into a vendor
 * and a map of product ids and names the lines it cannot use; loading puts such a result in use
 * for the whole process, and lookups by code or product id then answer from it. Tests of the
 * built-in values therefore count on the shipped ids being in force, and the one that loads a
 * table restores them afterwards.
 */
#include "acquisition/DeviceModelTable.h"
#include "acquisition/LibusbBackend.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/ffile.h>
#include <wx/filefn.h>
#include <wx/filename.h>

#include <cstdio>
#include <set>

TEST(DeviceModelTable, UsbModelsHaveTheirProductIdAndOutPipe)
{
    const std::set<int> on_usb{3,  4,  5,  6,  7,  8,  9,  10, 11,  12,  13,  14,  15, 16, 17,
                               18, 19, 20, 21, 23, 25, 26, 27, 202, 203, 204, 300};
    const std::set<int> pipe3{3, 4, 5, 6, 10, 11, 27};
    std::set<std::uint16_t> ids;
    for (const CDeviceModel& model : GetDeviceModels())
    {
        SCOPED_TRACE(model.code);
        if (on_usb.count(model.code))
        {
            // The id is 0xF000 plus the code: 16 is 0x10 and gives 0xF010, 300 is 0x12C and gives
            // 0xF12C.
            EXPECT_EQ(model.product_id, 0xF000 + model.code);
            EXPECT_EQ(model.out_pipe, pipe3.count(model.code) ? 3 : 2);
            EXPECT_TRUE(ids.insert(model.product_id).second) << "product ids are unique";
            // Compares addresses: the lookup returns the table's own entry, not a copy.
            EXPECT_EQ(FindDeviceModelByProductId(model.product_id), &model);
        }
        else
        {
            EXPECT_EQ(model.product_id, 0);
            EXPECT_EQ(GetUsbProductId(model.code), 0);
        }
    }
    // The loop sees only what the table holds, so a USB model missing from it would go unnoticed
    // there; the count catches it.
    EXPECT_EQ(ids.size(), on_usb.size());
    EXPECT_EQ(GetUsbProductId(16), 0xF010);
    EXPECT_EQ(GetUsbProductId(300), 0xF12C);
    // Models that are not on the USB carry product id 0, so 0 must be refused and not matched to
    // the first of them.
    EXPECT_EQ(FindDeviceModelByProductId(0), nullptr);
    EXPECT_EQ(FindDeviceModelByProductId(0xEEEE), nullptr);
    EXPECT_EQ(FindDeviceModel(1), nullptr);
    EXPECT_STREQ(FindDeviceModel(18)->name, "QV-Raven");
}

TEST(UsbIdTable, TheShippedTableHoldsThePlaceholdersAndTheUdevRulesItsVendor)
{
    std::vector<wxString> problems;
    // The table exists twice, as a data file and as built-in values. Comparing the two keeps an
    // edit to one from leaving the other behind.
    const CUsbIds shipped =
        ParseUsbIdTable(testsupport::ReadAll(testsupport::SourceDir() + "/data/usb-ids.txt"), problems);
    EXPECT_TRUE(problems.empty()) << (problems.empty() ? std::string() : problems[0].utf8_string());
    const CUsbIds placeholders = GetShippedUsbIds();
    EXPECT_EQ(shipped.vendor, placeholders.vendor);
    EXPECT_EQ(shipped.products, placeholders.products);
    EXPECT_EQ(placeholders.vendor, 0xFFFE);
    EXPECT_EQ(placeholders.products.size(), 27u);
    EXPECT_EQ(placeholders.products.count(205), 0u) << "ZEPHYR X1 ships without an id";

    // The udev rules let users open units of the table's vendor.
    char vendor[16];
    // Four lower-case hex digits, since the search in the rules text is exact: 0xFFFE has to
    // appear there as fffe.
    std::snprintf(vendor, sizeof vendor, "%04x", shipped.vendor);
    const std::string rules = testsupport::ReadAll(testsupport::SourceDir() + "/scripts/udev/70-plotrella-usb.rules");
    EXPECT_NE(rules.find(std::string("ATTR{idVendor}==\"") + vendor + "\""), std::string::npos) << rules;
}

TEST(UsbIdTable, LinesThatCannotBeUsedAreLeftOutAndNamed)
{
    const std::string text = "# a lab's table\n"
                             "vendor 0x1A2b   # the maker's\n"
                             "16 0042 TVXCRANE\n"
                             "205 43\n"          // a model without a shipped id
                             "vendor 5678\n"     // 5: a second vendor
                             "16 0044\n"         // 6: listed twice
                             "3 42\n"            // 7: another model's id
                             "24 0001\n"         // 8: the playback file is not on the USB
                             "abc 1\n"           // 9
                             "7 12345\n"         // 10: too long
                             "8\n"               // 11: no id
                             "9 0\n"             // 12: 0 is no id
                             "\n"
                             "   # only a comment\n"
                             "10 f00a";
    std::vector<wxString> problems;
    const CUsbIds ids = ParseUsbIdTable(text, problems);
    EXPECT_EQ(ids.vendor, 0x1A2B);
    EXPECT_EQ(ids.products, (std::map<int, std::uint16_t>{{10, 0xF00A}, {16, 0x42}, {205, 0x43}}));
    std::vector<std::string> lines;
    for (const wxString& p : problems)
        lines.push_back(p.utf8_string().substr(0, p.utf8_string().find(':')));
    EXPECT_EQ(lines, (std::vector<std::string>{"line 5", "line 6", "line 7", "line 8", "line 9", "line 10",
                                               "line 11", "line 12"}));

    // Without a usable vendor line the shipped vendor stays.
    problems.clear();
    EXPECT_EQ(ParseUsbIdTable("vendor xyz\n3 f003\n", problems).vendor, TVX_USB_VENDOR_ID);
    EXPECT_EQ(problems.size(), 2u);
}

TEST(UsbIdTable, ALoadedTablePutsItsIdsInUse)
{
    testsupport::TempDir dir;
    // The ids in use are shared by the whole process; this guard puts them back when the test
    // ends, also after a failed ASSERT.
    CScopedUsbIds restore(GetUsbIds());
    std::vector<wxString> problems;
    EXPECT_EQ(LoadUsbIdTable(testsupport::U(dir.File("missing.txt")), problems), 16);
    EXPECT_EQ(GetUsbVendorId(), TVX_USB_VENDOR_ID) << "a table that cannot be read changes nothing";

    {
        // The inner block closes the file, so its text is on disk before the table is searched for
        // and loaded.
        wxFFile file(testsupport::U(dir.File("usb-ids.txt")), wxT("w"));
        ASSERT_TRUE(file.Write(wxT("vendor 1234\n16 0042\n205 0043\n")));
    }
    EXPECT_EQ(FindUsbIdTable(testsupport::U(dir.File("plotrella"))), testsupport::U(dir.File("usb-ids.txt")));
    ASSERT_EQ(LoadUsbIdTable(testsupport::U(dir.File("usb-ids.txt")), problems), 0);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(GetUsbVendorId(), 0x1234);
    EXPECT_EQ(GetUsbProductId(16), 0x42);
    // A loaded table replaces the ids as a whole and is not merged with the shipped ones: model 3
    // has no line, so it loses 0xF003.
    EXPECT_EQ(GetUsbProductId(3), 0) << "a model the table leaves out is not looked for";
    ASSERT_NE(FindDeviceModelByProductId(0x43), nullptr);
    EXPECT_EQ(FindDeviceModelByProductId(0x43)->code, 205);
    EXPECT_EQ(FindDeviceModelByProductId(0xF003), nullptr);

    // The installed layout: bin/plotrella with share/plotrella/usb-ids.txt.
    testsupport::TempDir prefix;
    // The full flag creates share as well as plotrella below it; copying a file does not create
    // directories.
    ASSERT_TRUE(wxFileName::Mkdir(testsupport::U(prefix.File("share/plotrella")), wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL));
    ASSERT_TRUE(wxCopyFile(testsupport::U(dir.File("usb-ids.txt")), testsupport::U(prefix.File("share/plotrella/usb-ids.txt"))));
    EXPECT_EQ(FindUsbIdTable(testsupport::U(prefix.File("bin/plotrella"))),
              testsupport::U(prefix.File("share/plotrella/usb-ids.txt")));
    // The search goes from bin to its sibling share and no higher: the table under the prefix is
    // not found from deeper/bin, and the result is an empty path.
    EXPECT_EQ(FindUsbIdTable(testsupport::U(prefix.File("deeper/bin/plotrella"))), wxString());
}

// The real backend needs no unit to enumerate: on a machine without a USB stack it reports 56 or
// 57, otherwise it lists the system's devices (none of them need be the maker's).
TEST(LibusbBackend, EnumeratesOrReportsWhyNot)
{
    LibusbBackend backend;
    std::vector<std::unique_ptr<UsbDevice>> devices;
    const int result = backend.Enumerate(devices);
    EXPECT_TRUE(result == 0 || result == 56 || result == 57) << result;
    if (result != 0) {
        EXPECT_TRUE(devices.empty());
    }
    std::vector<std::unique_ptr<UsbDevice>> again;
    // The first list is still held while the same backend enumerates again, so a second pass must
    // leave the earlier devices usable; their ids are read below.
    EXPECT_EQ(backend.Enumerate(again), result);
    // Has to end the test on a mismatch, because the loop indexes both lists by the length of the
    // first.
    ASSERT_EQ(again.size(), devices.size());
    for (std::size_t i = 0; i < devices.size(); ++i)
    {
        EXPECT_EQ(again[i]->GetVendorId(), devices[i]->GetVendorId());
        EXPECT_EQ(again[i]->GetProductId(), devices[i]->GetProductId());
    }
}
