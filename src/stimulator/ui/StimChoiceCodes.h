// The stimulator editors' read-only combo boxes carry a code (protocol, time-resolution code) as
// each entry's client data; these read and select entries by it.
#pragma once

#include <utility>
#include <vector>

#include <wx/combobox.h>

namespace stimchoices {

// The code of the selected entry; `fallback` when none is selected or the entries carry none.
inline int SelectedCode(const wxComboBox* choice, int fallback)
{
    const int at = choice->GetSelection();
    if (at == wxNOT_FOUND || !choice->HasClientUntypedData())
        return fallback;
    return static_cast<int>(reinterpret_cast<wxIntPtr>(choice->GetClientData(static_cast<unsigned>(at))));
}

// Selects the entry whose code is `code`; false when there is none.
inline bool SelectCode(wxComboBox* choice, int code)
{
    if (!choice->HasClientUntypedData())
        return false;
    for (unsigned i = 0; i < choice->GetCount(); ++i)
        if (reinterpret_cast<wxIntPtr>(choice->GetClientData(i)) == code) {
            choice->SetSelection(static_cast<int>(i));
            return true;
        }
    return false;
}

// Replaces the entries with (code, text) pairs.
inline void FillCodes(wxComboBox* choice, const std::vector<std::pair<int, wxString>>& entries)
{
    choice->Clear();
    for (const auto& [code, text] : entries)
        choice->Append(text, reinterpret_cast<void*>(static_cast<wxIntPtr>(code)));
}

} // namespace stimchoices
