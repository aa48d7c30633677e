// The document's dialogs of the program: the hardware order and multiple-device dialogs, the
// display-time preset dialog, the offset dialog, and the key states (the factory-reset key is the
// Control key held at start).
#pragma once

#include <vector>

#include "app/CDocumentDialogs.h"

class CStartUpDocumentDialogs : public CNullDocumentDialogs
{
public:
    // "Hardware Selection" over the found devices, reordered in place; true on OK.
    bool OrderDevices(wxArrayString& devices) override;
    // "Multiple Device Dialog"; on OK the chosen model codes.
    bool ChooseDevices(std::vector<int>& models) override;
    bool IsFactoryResetKeyDown() override;
    bool IsKeyDown(int key_code) override;
    // The display-time preset dialog over `times`; on OK `times` holds the edited list.
    bool EditDisplayTimes(std::vector<double>& times) override;
    // "Apply Offset to Data" showing `mean`; on OK the typed value and the two boxes.
    bool AskOffset(double mean, double& value, bool& next, bool& all) override;
};
