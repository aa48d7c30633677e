/*
 * Keeps one entry per mark sorted by point, so that a range is found by binary search and then
 * walked to its end. The entries point at the marks' own texts instead of copying them. The list
 * given to the constructor must therefore outlive the index, with its marks and their texts left
 * unchanged.
 */
#include "model/MarkTextIndex.h"

#include <algorithm>

#include "model/CMark.h"

CMarkTextIndex::CMarkTextIndex(const std::list<CMark>& marks)
{
    m_entries.reserve(marks.size());
    size_t order = 0;
    for (const CMark& mark : marks)
        m_entries.push_back({mark.GetPointIndex(), order++, &mark.GetText()});
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& x, const Entry& y) {
        return x.m_point != y.m_point ? x.m_point < y.m_point : x.m_order < y.m_order;
    });
}

wxString CMarkTextIndex::Between(long first, long end) const
{
    // Finds the first entry at or after `first`; an `end` at or below `first` then gives an empty
    // text.
    const auto from = std::lower_bound(m_entries.begin(), m_entries.end(), first,
                                       [](const Entry& e, long point) { return e.m_point < point; });
    std::vector<const Entry*> inside;
    for (auto it = from; it != m_entries.end() && it->m_point < end; ++it)
        inside.push_back(&*it);
    // The texts join in the block's order of its marks, which need not be the order of points.
    std::sort(inside.begin(), inside.end(), [](const Entry* x, const Entry* y) { return x->m_order < y->m_order; });
    wxString text;
    for (const Entry* e : inside)
        text += *e->m_text;
    return text;
}
