// A source channel list shown in a drop-down: each entry's client data is its channel id.
#pragma once

#include <wx/combobox.h>

#include "model/CSourceChannelList.h"

// Puts the list's entries into `combo` and selects its selected entry (none when it has none).
void ShowSourceList(wxComboBox& combo, const CSourceChannelList& list);
// Reads the drop-down's selection back into `list` (none when the drop-down has none or its
// entries are not the list's).
void ReadSourceList(const wxComboBox& combo, CSourceChannelList& list);
// Shows `offered` in `combo` as the list of a record's channel `id`: its entry selected (none when
// it is not offered), and `id` kept in `list` for when nothing is selected on OK.
void ShowStoredChannel(wxComboBox& combo, CSourceChannelList& list, const CSourceChannelList& offered, int id);
