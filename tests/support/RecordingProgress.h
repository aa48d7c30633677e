// A progress recorder for tests: keeps every report in order.
#pragma once

#include "common/Progress.h"

#include <string>
#include <vector>

namespace testsupport {

// Appends status texts, label texts and gauge values to a list for each kind, so order is kept
// within a kind but not between kinds, and answers the cancel question from a flag that only the
// test sets.
class RecordingProgress : public CProgress
{
public:
    void SetStatusText(const wxString& text) override { statusTexts.push_back(text.ToStdString(wxConvUTF8)); }
    void SetGaugeValue(int value) override { gaugeValues.push_back(value); }
    void SetLabelText(const wxString& text) override { labelTexts.push_back(text.ToStdString(wxConvUTF8)); }
    void Yield() override { ++yields; }
    bool IsCancelRequested() const override { return cancel; }

    std::vector<std::string> statusTexts;
    std::vector<int> gaugeValues;
    std::vector<std::string> labelTexts;
    int yields = 0;
    bool cancel = false;
};

} // namespace testsupport
