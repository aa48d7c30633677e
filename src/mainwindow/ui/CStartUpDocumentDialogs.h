// The document's dialogs of the program: the display-time preset dialog, and the key states
// (the factory-reset key is the Control key held at start). The document's other dialogs are
// not part of the program yet and answer Cancel.
#pragma once

#include <vector>

#include "app/CDocumentDialogs.h"

class CStartUpDocumentDialogs : public CNullDocumentDialogs
{
public:
    bool IsFactoryResetKeyDown() override;
    bool IsKeyDown(int key_code) override;
    // The display-time preset dialog over `times`; on OK `times` holds the edited list.
    bool EditDisplayTimes(std::vector<double>& times) override;
};
