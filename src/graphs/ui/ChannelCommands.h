// The channel commands that every column of channel strips offers (the main chart and the
// analysis and scope windows' strip panels), and the strip commands that concern only one strip's
// picture (scale, colour, title, copy). Each takes the channel, the document and the dialogs it
// needs; the caller finds the channel and refreshes its strips afterwards.
//
// Also here: the picture of a window that holds trace canvases (its client area as shown, each
// canvas's own read-back drawn over it).
#pragma once

#include <utility>
#include <vector>

#include <wx/bitmap.h>

class CAxisPanel;
class CChartDialogs;
class CDisplayChannel;
class CMainWinChView;
class CPtlDocument;
class CtvxBaseGraph;
class wxWindow;

namespace channelcommands {

// The first mapped id of the computed channels.
inline constexpr int FIRST_COMPUTED_ID = 128;

// The index of a channel within its kind (its mapped id less the kind's first id).
int IndexInKind(const CDisplayChannel& channel);

// ---- Units and calibration. Each returns true when it changed the channel's calibration; the
// caller then redraws the strip and its axis (AfterUnitsChange has taken the channel's new settings
// and filled the display again from the stored samples in their new units).

// "Simple...": the simple units dialog over cursors c1, c2 (-1 when absent); the display range
// follows the new slope and offset.
bool UnitsSimple(wxWindow* parent, CPtlDocument& document, CChartDialogs& dialogs, CDisplayChannel& channel, long c1,
                 long c2);
// "Advanced...": the advanced units dialog fills the units.
bool UnitsAdvanced(wxWindow* parent, CPtlDocument& document, CChartDialogs& dialogs, CDisplayChannel& channel,
                   long c1, long c2);
// "Off (all blocks)": default units, slope 1, offset 0 in every block and for new data; the
// display range converted to raw values.
bool UnitsOff(CPtlDocument& document, CDisplayChannel& channel);
// "Set Offset...": logs "Please Select a region with 2 cursors" when a cursor is missing;
// otherwise, with a channel and recorded time, the document asks and applies the offset.
bool SetOffset(CPtlDocument* document, CDisplayChannel* channel, long c1, long c2);
void AfterUnitsChange(CPtlDocument& document, CDisplayChannel& channel);

// ---- Channel commands that change the document's channels.
// Flips the channel's display calibration and inverts its stored data.
void Invert(CPtlDocument& document, CDisplayChannel& channel);
void Hide(CPtlDocument& document, CDisplayChannel& channel);
// Deletes a computed channel; nothing for other channels.
void DeleteComputed(CPtlDocument& document, CDisplayChannel& channel);
// Sets the relative size of view entry `strip` (0 minimises, 1 restores); false without one.
bool SetStripSize(CMainWinChView* view, int strip, float size);

// ---- One entry for the channel commands of a strip column's menus.
// What a command leaves for its panel to do.
enum class EFollowUp
{
    None,
    // The channel's calibration changed: redraw the strip's axis.
    Units,
    // The document's channels changed (hide, delete): rebind the strips.
    Channels,
    // A relative size changed: lay the strips out again.
    Sizes,
};
struct ChannelCommandTarget
{
    wxWindow* parent = nullptr;
    CPtlDocument* document = nullptr;
    CChartDialogs* dialogs = nullptr;
    CMainWinChView* view = nullptr;
    // The strip the command is for (-1 none) and its channel (null none).
    int strip = -1;
    CDisplayChannel* channel = nullptr;
    // The two cursors (display point indexes, -1 when absent) the units and offset commands use.
    long cursor1 = -1;
    long cursor2 = -1;
};
// Runs the command of menu id `id` ("Simple...", "Advanced...", "Set Offset...", "Off (all
// blocks)", "Hide", "Minimize", "Restore Size", "Delete", "Invert") for the target. The units
// dialogs get no cursors when the document holds no recorded time.
EFollowUp RunChannelCommand(int id, const ChannelCommandTarget& target);
// Whether `id` is one of those commands.
bool IsChannelCommand(int id);

// ---- Strip commands. Each returns true when the channel changed.
// The "Set Scale Dialog" with the channel's range; OK sets the range.
bool EditScale(wxWindow* parent, CDisplayChannel& channel, int dialog_id);
// "Choose the Channel color" with the line colour preselected.
bool ChooseColour(wxWindow* parent, CDisplayChannel& channel);
// "Edit Channel Title Dialog" with the present title.
bool EditTitle(wxWindow* parent, CDisplayChannel& channel);
// The range the axis shows becomes the channel's.
void TakeAxisScale(const CAxisPanel& axis, CDisplayChannel& channel);
// "Zoom In", "AutoScale" (fitted to the live data when `online`), "Zoom Out" or "Preferred
// Scale" on the channel; false for another id.
bool ScaleCommand(int id, CDisplayChannel& channel, bool online);

// ---- Pictures
// `window`'s client area as shown, with each overlay's picture drawn at its window's place.
// A GTK3 client context is no reliable blit source, so the area is read from the screen.
using PictureOverlays = std::vector<std::pair<wxWindow*, wxBitmap>>;
wxBitmap ComposePicture(wxWindow& window, const PictureOverlays& overlays);
// A canvas's own read-back as an overlay (none while the canvas is hidden).
void AddCanvas(PictureOverlays& overlays, CtvxBaseGraph* canvas);
// A strip (or chart) drawn at once and pictured with its canvas's own read-back.
wxBitmap PictureWithCanvas(wxWindow& window, CtvxBaseGraph* canvas);
// Puts a picture on the clipboard; false when it could not be opened.
bool CopyToClipboard(const wxBitmap& picture);

} // namespace channelcommands
