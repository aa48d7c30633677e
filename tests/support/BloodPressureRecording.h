// For the tests that record a pressure wave (PressureWaveText) with the blood-pressure calculation
// on: its set-up dialog filled as a user would, and the check of the export file it writes.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/combobox.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/tokenzr.h>

#include "app/CPtlDocument.h"
#include "graphs/ui/CGenGraph.h"
#include "model/CDisplayChannel.h"
#include "support/GuiTestSupport.h"
#include "windows/OnlineBarText.h"
#include "windows/ui/COnlineSetupDialogs.h"

namespace testsupport {

// Absolute thresholds placed with the dialog's two cursors, results 0 to 2 (the heart rate is
// result 2), export to `path` chosen in the file chooser. `dialog` shows the set-up of slot 2 on `document`, whose channel 0 carries the pressure with a
// display range wider than `lower` to `upper`. Choosing the export queues the file chooser's
// answer on the dialog hook, so the caller's expectations must not clear it (no
// ScopedDialogExpectations made inside).
inline void FillBloodPressureSetup(COnlineSetupDialogBase& dialog, CPtlDocument& document, double upper,
                                   double lower, const std::string& path)
{
    int pressure_id = 0;
    CDisplayChannel* pressure = document.FindDsplChannelByMappedIndex(pressure_id);
    ASSERT_TRUE(pressure);
    const double ymin = pressure->GetYMin();
    const double ymax = pressure->GetYMax();
    ASSERT_LT(ymin, lower);
    ASSERT_GT(ymax, upper);
    const auto cursor = [&](double value) { return static_cast<float>((value - ymin) * 2.0 / (ymax - ymin) - 1.0); };

    // Absolute thresholds.
    ASSERT_TRUE(SetControlValue(FindControl<wxRadioButton>(dialog, 16358), "1"));
    dialog.Graph()->SetCursors(cursor(upper), cursor(lower));
    auto* list = FindControl<wxListBox>(dialog, 16854);
    ASSERT_TRUE(list);
    list->DeselectAll();
    for (int row : {0, 1, 2})
        list->SetSelection(row);
    FileDialogCheck save;
    save.save = true;
    ExpectFileDialog(path, save);
    ASSERT_TRUE(SetControlValue(FindControl<wxComboBox>(dialog, 16857), "Export to File"));
}

// The complete lines (each with its line feed) of the export file at `path`.
inline std::vector<std::string> ExportLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(text, line))
        if (!text.eof())
            lines.push_back(line + "\n");
    return lines;
}

// The export of a recording of the wave set up by FillBloodPressureSetup: one header line, then
// at least two value lines, numbered from 1, whose heart rate is 60.
inline void ExpectHeartRate60Export(const std::string& path)
{
    const std::vector<std::string> lines = ExportLines(path);
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], onlinebar::HeaderLine(onlinebar::KindOfSlot(2), {0, 1, 2}));
    for (size_t i = 1; i < lines.size(); ++i) {
        wxArrayString fields = wxStringTokenize(wxString::FromUTF8(lines[i]), wxT(","), wxTOKEN_RET_EMPTY_ALL);
        ASSERT_EQ(fields.size(), 4u) << lines[i];
        EXPECT_EQ(fields[0].Trim(false), wxString::Format(wxT("%d"), static_cast<int>(i))) << lines[i];
        EXPECT_EQ(fields[2].Trim(false), wxT("60")) << lines[i];
    }
}

} // namespace testsupport
