#include "graphs/MarkLines.h"

#include "model/CMark.h"

#include <cmath>

namespace marklines {

MarkLines MarkLineIndexes(const std::list<CMark>& marks, int channel_id, long n, int width)
{
    MarkLines lines;
    if (n < 1)
        return lines;
    std::vector<char> at_index(static_cast<size_t>(n), 0);
    for (const CMark& mark : marks) {
        const int index = mark.GetDisplayIndex();
        if (!mark.IsVisible() || index < 0 || index >= n || (mark.GetCh() >= 0 && mark.GetCh() != channel_id))
            continue;
        at_index[static_cast<size_t>(index)] = 1;
        if (mark.GetChYPos() >= 0.0)
            lines.has_labels = true;
    }
    long last_column = -1;
    for (long i = 0; i < n; ++i) {
        if (!at_index[static_cast<size_t>(i)])
            continue;
        if (width > 0) {
            // The pixel of x = -1 + 2i / (n - 1), taken straight from i so that whole pixels stay whole.
            const long column = n > 1 ? static_cast<long>(std::floor(static_cast<double>(i) * width / static_cast<double>(n - 1))) : 0;
            if (column == last_column)
                continue;
            last_column = column;
        }
        lines.indexes.push_back(static_cast<int>(i));
    }
    return lines;
}

} // namespace marklines
