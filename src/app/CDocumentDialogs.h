// The dialogs the document opens that are not plain questions: one call per dialog.
//
// The program implements these with its real dialogs in the library with windows; code without
// windows and the tests use the null implementation or a scripted one. Plain questions, messages
// and single-choice lists go through the data module's `CUiServices` instead.
#pragma once

#include <vector>

#include <wx/arrstr.h>

class CDocumentDialogs
{
public:
    virtual ~CDocumentDialogs() = default;

    // The hardware order dialog: reorders `devices` in place; true on OK.
    virtual bool OrderDevices(wxArrayString& devices) = 0;
    // The multiple-device dialog: true on OK with the chosen device model codes in `models`.
    virtual bool ChooseDevices(std::vector<int>& models) = 0;
    // The offset dialog "Apply Offset to Data", showing `mean`. True on OK with the typed value,
    // "Apply units to the next recorded block" and "Apply units to all blocks".
    virtual bool AskOffset(double mean, double& value, bool& next, bool& all) = 0;
    // The display-time editor over a copy of the stored times; true on OK with the edited list.
    virtual bool EditDisplayTimes(std::vector<double>& times) = 0;
    // Whether the key that asks for the factory reset (Control) is held down right now.
    virtual bool IsFactoryResetKeyDown() = 0;
    // Whether the key with the toolkit's code `key_code` (WXK_SHIFT, WXK_CONTROL, …) is held down
    // right now; the one key-state query of the commands that act on Shift and Control. The
    // default reports the Control key as IsFactoryResetKeyDown does and no other key.
    virtual bool IsKeyDown(int key_code) { return key_code == CONTROL_KEY_CODE && IsFactoryResetKeyDown(); }
    // The toolkit's code of the Control key (WXK_CONTROL), kept here so code without windows needs
    // no window headers.
    static constexpr int CONTROL_KEY_CODE = 308;
};

// Cancels every dialog and reports no key held.
class CNullDocumentDialogs : public CDocumentDialogs
{
public:
    bool OrderDevices(wxArrayString&) override { return false; }
    bool ChooseDevices(std::vector<int>&) override { return false; }
    bool AskOffset(double, double&, bool&, bool&) override { return false; }
    bool EditDisplayTimes(std::vector<double>&) override { return false; }
    bool IsFactoryResetKeyDown() override { return false; }
};

// The process-wide null implementation.
CDocumentDialogs& GetNullDocumentDialogs();
