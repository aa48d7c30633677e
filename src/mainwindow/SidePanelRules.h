// The rules of the recording panel's side panels that need no window: the width of the
// voltmeter pane in its splitter and the output masks of the stimulator commands.
#pragma once

namespace sidepanels {

// The voltmeter pane never takes more than three quarters of the splitter: a stored width above
// 0.75 × splitter width becomes 0.75 × splitter width, truncated.
int ClampPaneWidth(int pane_width, int splitter_width);

// The sash position that leaves `pane_width` pixels to the right pane.
inline int SashForPane(int splitter_width, int pane_width) { return splitter_width - pane_width; }

// All 32 outputs.
inline constexpr unsigned ALL_OUTPUTS = 0xFFFFFFFFu;

// The mask of output `n`: bit n; all outputs for n of 32 or more; none (0) for n below 0.
unsigned OutputMask(int n);

// The stimulator commands of the toolbar's apply button and apply menu.
enum StimCommandId : int
{
    STIM_APPLY = 16492,
    STIM_STOP = 16493,
    STIM_APPLY_ALL = 16494,
    STIM_STOP_ALL = 16495,
    STIM_APPLY_NOW = 16496,
    STIM_APPLY_ALL_NOW = 16497,
};

// What a stimulator command asks of the document.
struct StimRequest
{
    enum Kind
    {
        NONE,  // nothing is sent (no output selected, or not a stimulator command)
        APPLY, // SetDacSettingsVector(settings, mask, now)
        STOP,  // StopDacs(mask)
    };
    Kind kind = NONE;
    unsigned mask = 0;
    bool now = false;
};

// The request of command `id` with output `selected` chosen in the toolbar; `shift` is whether
// the Shift key is held (Apply and Apply Now then reach all outputs).
StimRequest ResolveStimCommand(int id, int selected, bool shift);

} // namespace sidepanels
