/*
 * Turns a source-data type, stored in the record as a double, into an index, an untranslated name
 * and the labels and rows the dialog shows. wxTRANSLATE only marks a text for the catalogue, so
 * the caller has to translate it before display.
 */
#include "setup/RerLayout.h"

#include <wx/intl.h>

#include "model/CSourceChannelList.h"

namespace rerlayout {

const char* TypeName(int type)
{
    switch (type) {
    case 0: return wxTRANSLATE("From VO2 & VCO2 Data");
    case 1: return wxTRANSLATE("Closed Small Animal Chamber");
    case 2: return wxTRANSLATE("Open Small Animal Chamber");
    default: return "";
    }
}

bool RowsFor(int type, CRerRows& rows)
{
    switch (type) {
    case 0: rows = {wxTRANSLATE("VO2 Channel"), wxTRANSLATE("VCO2 Channel"), false, false}; return true;
    case 1: rows = {wxTRANSLATE("O2 Channel"), wxTRANSLATE("CO2 Channel"), false, true}; return true;
    case 2: rows = {wxTRANSLATE("O2 Channel"), wxTRANSLATE("CO2 Channel"), true, true}; return true;
    default: return false;
    }
}

int StoredType(double value)
{
    // A result of -1 falls into the default branches above: an empty name, and rows left
    // untouched.
    const int type = CSourceChannelList::TruncatedId(value);
    return type >= 0 && type < TYPE_COUNT ? type : -1;
}

} // namespace rerlayout
