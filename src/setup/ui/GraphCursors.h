// The two cursor positions a set-up reads back from its graph (0 for a cursor the graph lacks).
#pragma once

#include <vector>

#include "graphs/ui/CGenGraph.h"

inline std::vector<float> FirstTwoCursors(CGenGraph& graph)
{
    int mode = 0;
    std::vector<float> cursors;
    graph.GetCursorLocations(mode, cursors);
    cursors.resize(2, 0.0f);
    return cursors;
}
