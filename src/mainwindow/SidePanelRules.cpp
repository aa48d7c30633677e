/*
 * Pure rules for the side panels: a limit on a pane's width, the bit of one output, and the table
 * that turns a toolbar command into a request, with OutputMask supplying the single-output mask.
 */
#include "mainwindow/SidePanelRules.h"

namespace sidepanels {

int ClampPaneWidth(int pane_width, int splitter_width)
{
    const double limit = 0.75 * splitter_width;
    if (pane_width > limit)
        return static_cast<int>(limit);
    return pane_width;
}

unsigned OutputMask(int n)
{
    if (n < 0)
        return 0;
    // Answered before the shift below, because shifting a 32-bit value by 32 or more is undefined.
    if (n >= 32)
        return ALL_OUTPUTS;
    return 1u << n;
}

StimRequest ResolveStimCommand(int id, int selected, bool shift)
{
    StimRequest request;
    const unsigned single = OutputMask(selected);
    switch (id) {
    case STIM_APPLY:
    case STIM_APPLY_NOW:
        request.mask = shift ? ALL_OUTPUTS : single;
        request.now = true;
        // With output -1 and no Shift the mask is 0, so the kind is NONE.
        request.kind = request.mask != 0 ? StimRequest::APPLY : StimRequest::NONE;
        break;
    case STIM_STOP:
        request.mask = single;
        request.kind = single != 0 ? StimRequest::STOP : StimRequest::NONE;
        break;
    case STIM_APPLY_ALL:
        request = {StimRequest::APPLY, ALL_OUTPUTS, false};
        break;
    case STIM_STOP_ALL:
        request = {StimRequest::STOP, ALL_OUTPUTS, false};
        break;
    case STIM_APPLY_ALL_NOW:
        request = {StimRequest::APPLY, ALL_OUTPUTS, true};
        break;
    default:
        break;
    }
    return request;
}

} // namespace sidepanels
