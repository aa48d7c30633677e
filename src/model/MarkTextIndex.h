// The texts of a block's marks by point: built once from the marks, it answers "the texts of the
// marks at points [first, end)" in the marks' own order, joined without separator, at the cost of
// the marks in the range, so that an analysis walking thousands of windows or breaths does not
// walk every mark for each of them.
#pragma once

#include <list>
#include <vector>

#include <wx/string.h>

class CMark;

class CMarkTextIndex
{
public:
    explicit CMarkTextIndex(const std::list<CMark>& marks);

    wxString Between(long first, long end) const;

private:
    struct Entry
    {
        long m_point;
        size_t m_order; // the mark's place in the block's list
        const wxString* m_text;
    };
    std::vector<Entry> m_entries; // by point, then by order
};
