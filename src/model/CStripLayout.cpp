/*
 * Computes the pixel heights of stacked strips and converts a drag back into relative sizes.
 * Heights goes from sizes to pixels, Drag from changed pixels to new sizes; both set HEADER_HEIGHT
 * aside per strip and share out only the rest. No state is kept between calls.
 */
#include "model/CStripLayout.h"

#include <algorithm>
#include <cmath>

namespace {

float UsableSize(float size)
{
    return (std::isfinite(size) && size > 0.0f) ? size : 0.0f;
}

} // namespace

std::vector<int> CStripLayout::Heights(const std::vector<float>& sizes, int client_height)
{
    const int n = static_cast<int>(std::min<size_t>(sizes.size(), MAX_STRIPS));
    std::vector<float> usable(static_cast<size_t>(n));
    float largest = 0.0f;
    for (int i = 0; i < n; ++i) {
        usable[static_cast<size_t>(i)] = UsableSize(sizes[static_cast<size_t>(i)]);
        largest = std::max(largest, usable[static_cast<size_t>(i)]);
    }
    float sum = 0.0f;
    for (float s : usable)
        sum += s;
    if (!std::isfinite(sum)) {
        // Sizes near the float limit: their proportions are kept on a smaller scale.
        sum = 0.0f;
        // Only positive sizes can overflow the sum, so largest is above 0 here and can divide.
        for (float& s : usable) {
            s /= largest;
            sum += s;
        }
    }
    const float free = static_cast<float>(client_height) - static_cast<float>(HEADER_HEIGHT * n);
    std::vector<int> heights(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const float share = sum > 0.0f ? usable[static_cast<size_t>(i)] / sum : 1.0f / static_cast<float>(n);
        // Sizes 1 and 3 in 246 pixels: free is 200, the shares are 0.25 and 0.75, the heights 73
        // and 173. In an area too low for the headers free is negative and heights drop under 23,
        // hence the clamp at 0.
        const float h = static_cast<float>(HEADER_HEIGHT) + free * share;
        heights[static_cast<size_t>(i)] = std::max(0, static_cast<int>(h));
    }
    return heights;
}

bool CStripLayout::Drag(int dragged, int proposed, bool out_of_range, int client_height,
                        const std::vector<int>& current, int shown, std::vector<int>& heights,
                        std::vector<float>& sizes)
{
    const int created = static_cast<int>(std::min(current.size(), heights.size()));
    const int n = std::clamp(shown, 0, std::min(created, MAX_STRIPS));
    // The last shown strip has no strip below it to trade pixels with.
    if (dragged < 0 || dragged >= n - 1)
        return false;
    const int free = client_height - HEADER_HEIGHT * n;
    int h = std::min(proposed, free);
    if (h <= HEADER_HEIGHT - 1 || out_of_range)
        h = HEADER_HEIGHT;
    heights[static_cast<size_t>(dragged)] = h;
    long delta = static_cast<long>(h) - current[static_cast<size_t>(dragged)];
    // Heights 73, 100, 73 with strip 0 dragged to 173: delta is 100, strip 1 gives 77 and stops at
    // 23, strip 2 gives the remaining 23 and ends at 50.
    for (int j = dragged + 1; j < n && delta != 0; ++j) {
        const long now = current[static_cast<size_t>(j)];
        const long available = now - HEADER_HEIGHT;
        if (delta < available) {
            heights[static_cast<size_t>(j)] = static_cast<int>(now - delta);
            delta = 0;
        } else {
            heights[static_cast<size_t>(j)] = HEADER_HEIGHT;
            delta -= available;
        }
    }
    float total = 0.0f;
    for (int k = 0; k < n; ++k)
        total += static_cast<float>(heights[static_cast<size_t>(k)] - HEADER_HEIGHT);
    sizes.assign(static_cast<size_t>(n), 1.0f);
    if (total > 0.0f) {
        for (int k = 0; k < n; ++k)
            sizes[static_cast<size_t>(k)] =
                static_cast<float>(heights[static_cast<size_t>(k)] - HEADER_HEIGHT) / total;
    }
    return true;
}

int CStripLayout::StripAtPoint(const std::vector<Frame>& frames, int px, int py)
{
    for (size_t i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        if (f.width <= 0 || f.height <= 0)
            continue;
        const int top = f.y + DROP_OFFSET;
        // The far edges are excluded, so frames that merely touch never share a point.
        if (px >= f.x && px < f.x + f.width && py >= top && py < top + f.height)
            return static_cast<int>(i);
    }
    return -1;
}

double CStripLayout::FractionInGraph(int y_in_graph, int graph_height)
{
    if (graph_height <= 0)
        return 0.0;
    // The result is not clamped: a y of -10 in a height of 100 gives -0.1.
    return static_cast<double>(y_in_graph) / static_cast<double>(graph_height);
}
