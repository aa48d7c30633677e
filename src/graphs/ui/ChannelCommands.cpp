/*
 * Carries out the menu commands of a channel strip and takes pictures of windows that hold trace
 * canvases. RunChannelCommand maps a menu id to a command function and returns an EFollowUp that
 * tells the calling panel what to redraw or rebind. The units functions edit a copy of the
 * channel's settings, hand it to the document and finish in AfterUnitsChange, so that channel and
 * display pick up the result. The picture functions draw canvas images over the window's own
 * picture. No state is kept between calls.
 */
#include "graphs/ui/ChannelCommands.h"

#include "common/ui/OffScreenPicture.h"

#include <algorithm>

#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/log.h>
#include <wx/textdlg.h>

#include "app/CPtlDocument.h"
#include "app/ui/StoredNameCheck.h"
#include "common/SharedConstants.h"
#include "graphs/CChartDialogs.h"
#include "graphs/ui/AppResources.h"
#include "graphs/ui/CAxisPanel.h"
#include "graphs/ui/CSetScaleDlg.h"
#include "graphs/ui/CtvxBaseGraph.h"
#include "model/CChannelUnitsSettings.h"
#include "model/CDisplayChannel.h"
#include "model/CMainWinChView.h"
#include "model/UnitsMath.h"

namespace channelcommands {

// A kind outside 0 to 3 is treated as kind 0, which keeps the table lookup in range.
int IndexInKind(const CDisplayChannel& channel)
{
    const int kind = channel.GetChKind();
    return channel.GetMappedIndex() - CHANNEL_START_INDEX[(kind >= 0 && kind <= 3) ? kind : 0];
}

// The channel takes its new settings before the display is refilled. RECORD_RUNNING is tested as a
// bit, so other bits of the mode do not matter; while it is set, or without recorded time, nothing
// is refilled.
void AfterUnitsChange(CPtlDocument& document, CDisplayChannel& channel)
{
    channel.OnChannelSettingsChanged();
    // The stored samples now hold the new units: the display is filled from them again, so that
    // the strip draws, and AutoScale fits, what the channel holds now. While recording the live
    // window reads the recording's own buffers.
    if (!(document.GetRecordingMode() & RECORD_RUNNING) && document.GetTotalTimeInFile() > 0)
        document.SetDisplayTime();
}

bool UnitsSimple(wxWindow* parent, CPtlDocument& document, CChartDialogs& dialogs, CDisplayChannel& channel, long c1,
                 long c2)
{
    if (!channel.GetUnitsSettings())
        return false;
    // Work on a copy: a cancelled dialog then leaves the channel's settings as they were.
    CChannelUnitsSettings units = *channel.GetUnitsSettings();
    double slope = units.m_cal_slope;
    double offset = units.m_cal_offset;
    wxString unit_name = units.m_unit_name;
    bool all_blocks = false;
    bool new_data = true;
    if (!dialogs.SimpleUnits(parent, &channel, c1, c2, slope, offset, unit_name, all_blocks, new_data,
                             document.RecordedUnitName(channel.GetChKind(), IndexInKind(channel))))
        return false;
    // This must run while the copy still has the old slope and offset, because it needs the old
    // and the new calibration together to carry the display range over.
    unitsmath::ConvertDisplayRange(units.m_scale_max, units.m_scale_min, units.m_cal_slope, units.m_cal_offset, slope,
                                   offset);
    units.m_cal_slope = slope;
    units.m_cal_offset = offset;
    units.m_unit_name = unit_name;
    document.SetCalibrationFunction(units, channel.GetChKind(), IndexInKind(channel), c1, c2, all_blocks, new_data);
    AfterUnitsChange(document, channel);
    return true;
}

bool UnitsAdvanced(wxWindow* parent, CPtlDocument& document, CChartDialogs& dialogs, CDisplayChannel& channel,
                   long c1, long c2)
{
    if (!channel.GetUnitsSettings())
        return false;
    CChannelUnitsSettings units = *channel.GetUnitsSettings();
    bool all_blocks = false;
    bool next_block = true;
    if (!dialogs.AdvancedUnits(parent, &channel, c1, c2, units, all_blocks, next_block))
        return false;
    document.SetCalibrationFunction(units, channel.GetChKind(), IndexInKind(channel), c1, c2, all_blocks, next_block);
    AfterUnitsChange(document, channel);
    return true;
}

bool UnitsOff(CPtlDocument& document, CDisplayChannel& channel)
{
    if (!channel.GetUnitsSettings())
        return false;
    CChannelUnitsSettings units = *channel.GetUnitsSettings();
    // Back to the unit the samples were recorded (or imported) in: an imported mV channel reads mV
    // again, whatever unit the selected unit's inputs have.
    units.m_unit_name = document.RecordedUnitName(channel.GetChKind(), IndexInKind(channel)).Strip(wxString::leading);
    units.m_default_unit_name = units.m_unit_name;
    // As in UnitsSimple, the range is converted before the old slope and offset are overwritten;
    // the target here is slope 1 and offset 0.
    unitsmath::ConvertDisplayRange(units.m_scale_max, units.m_scale_min, units.m_cal_slope, units.m_cal_offset, 1.0,
                                   0.0);
    units.m_cal_slope = 1.0;
    units.m_cal_offset = 0.0;
    // Cursors of -1 mean no region, and both flags are true, so every block and new data get the
    // reset calibration.
    document.SetCalibrationFunction(units, channel.GetChKind(), IndexInKind(channel), -1, -1, true, true);
    AfterUnitsChange(document, channel);
    return true;
}

bool SetOffset(CPtlDocument* document, CDisplayChannel* channel, long c1, long c2)
{
    // Checked before the channel and document, so the user gets this hint even when no channel is
    // bound. A cursor at 0 is valid.
    if (c1 < 0 || c2 < 0) {
        wxLogMessage(_("Please Select a region with 2 cursors"));
        return false;
    }
    if (!channel || !document || document->GetTotalTimeInFile() <= 0)
        return false;
    document->SetBaseline(channel, channel->GetMappedIndex(), c1, c2);
    AfterUnitsChange(*document, *channel);
    return true;
}

// The document inverts what it stores for the channel, then the display channel flips itself. Both
// steps are needed to keep the two in agreement.
void Invert(CPtlDocument& document, CDisplayChannel& channel)
{
    document.InvertChannel(channel.GetChKind(), channel.GetMappedIndex());
    channel.Invert();
}

void Hide(CPtlDocument& document, CDisplayChannel& channel)
{
    document.HideChannel(channel.GetMappedIndex());
}

// Mapped ids from 128 up are computed channels, and the document wants their index from 0: id 130
// deletes computed channel 2, while id 127 does nothing.
void DeleteComputed(CPtlDocument& document, CDisplayChannel& channel)
{
    if (channel.GetMappedIndex() >= FIRST_COMPUTED_ID)
        document.DeleteCompChannel(channel.GetMappedIndex() - FIRST_COMPUTED_ID);
}

bool SetStripSize(CMainWinChView* view, int strip, float size)
{
    // Valid strips run from 0 to one less than the number of entries: with 3 entries, strip 2 is
    // accepted, while 3 and -1 are refused.
    if (!view || strip < 0 || static_cast<size_t>(strip) >= view->m_chart_channels.size())
        return false;
    view->m_chart_channels[static_cast<size_t>(strip)].m_size = size;
    return true;
}

// Lists the same ids that RunChannelCommand handles, so a new command has to be added in both
// places.
bool IsChannelCommand(int id)
{
    switch (id) {
    case ID_CH_UNITS_SIMPLE:
    case ID_CH_UNITS_ADVANCED:
    case ID_CH_UNITS_OFFSET:
    case ID_CH_UNITS_OFF:
    case ID_CH_HIDE:
    case ID_CH_MINIMIZE:
    case ID_CH_RESTORE_SIZE:
    case ID_CH_DELETE:
    case ID_CH_INVERT: return true;
    default: return false;
    }
}

EFollowUp RunChannelCommand(int id, const ChannelCommandTarget& t)
{
    // Handled before the null check below because SetOffset tests its own channel and document and
    // must still be able to show its hint about missing cursors.
    if (id == ID_CH_UNITS_OFFSET)
        return SetOffset(t.document, t.channel, t.cursor1, t.cursor2) ? EFollowUp::Units : EFollowUp::None;
    // Strip sizes belong to the view, so these two commands work without a channel or document.
    if (id == ID_CH_MINIMIZE || id == ID_CH_RESTORE_SIZE)
        return SetStripSize(t.view, t.strip, id == ID_CH_MINIMIZE ? 0.0f : 1.0f) ? EFollowUp::Sizes : EFollowUp::None;
    if (!t.channel || !t.document)
        return EFollowUp::None;
    CPtlDocument& document = *t.document;
    CDisplayChannel& channel = *t.channel;
    // Without recorded time, cursor positions have no data behind them, so the dialogs get -1 for
    // both.
    const bool recorded = document.GetTotalTimeInFile() > 0;
    const long c1 = recorded ? t.cursor1 : -1;
    const long c2 = recorded ? t.cursor2 : -1;
    CChartDialogs& dialogs = t.dialogs ? *t.dialogs : GetNullChartDialogs();
    switch (id) {
    case ID_CH_UNITS_SIMPLE:
        return UnitsSimple(t.parent, document, dialogs, channel, c1, c2) ? EFollowUp::Units : EFollowUp::None;
    case ID_CH_UNITS_ADVANCED:
        return UnitsAdvanced(t.parent, document, dialogs, channel, c1, c2) ? EFollowUp::Units : EFollowUp::None;
    case ID_CH_UNITS_OFF: return UnitsOff(document, channel) ? EFollowUp::Units : EFollowUp::None;
    case ID_CH_INVERT: Invert(document, channel); return EFollowUp::Units;
    case ID_CH_HIDE: Hide(document, channel); return EFollowUp::Channels;
    case ID_CH_DELETE: DeleteComputed(document, channel); return EFollowUp::Channels;
    default: return EFollowUp::None;
    }
}

// ---------------------------------------------------------------------------------------------
// Strip commands

bool EditScale(wxWindow* parent, CDisplayChannel& channel, int dialog_id)
{
    CSetScaleDlg dialog(parent, dialog_id, _("Set Scale Dialog"), wxDefaultPosition, wxSize(400, 300),
                        wxDEFAULT_DIALOG_STYLE);
    dialog.SetScale(channel.GetYMax(), channel.GetYMin());
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Both start from the present range, and the channel is written only after GetScale succeeds,
    // so a refused entry leaves its scale alone.
    double max = channel.GetYMax();
    double min = channel.GetYMin();
    if (!dialog.GetScale(max, min))
        return false;
    channel.SetScale(max, min);
    return true;
}

bool ChooseColour(wxWindow* parent, CDisplayChannel& channel)
{
    wxColourData data;
    data.SetColour(channel.GetLineColor());
    wxColourDialog dialog(parent, &data);
    dialog.SetTitle(_("Choose the Channel color"));
    if (dialog.ShowModal() != wxID_OK)
        return false;
    const wxColour colour = dialog.GetColourData().GetColour();
    if (!colour.IsOk())
        return false;
    channel.SetLineColor(colour);
    return true;
}

bool EditTitle(wxWindow* parent, CDisplayChannel& channel)
{
    wxTextEntryDialog dialog(parent, _("Please enter the new title"), _("Edit Channel Title Dialog"),
                             channel.GetTitle(), wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK || !AcceptStoredName(parent, _("channel title"), dialog.GetValue()))
        return false;
    channel.SetTitle(dialog.GetValue());
    return true;
}

void TakeAxisScale(const CAxisPanel& axis, CDisplayChannel& channel)
{
    double max = 0.0;
    double min = 0.0;
    axis.GetScale(max, min);
    channel.SetScale(max, min);
}

bool ScaleCommand(int id, CDisplayChannel& channel, bool online)
{
    switch (id) {
    case ID_CH_ZOOM_IN: channel.ZoomIn(); return true;
    case ID_CH_AUTOSCALE: channel.AutoScale(online); return true;
    case ID_CH_ZOOM_OUT: channel.ZoomOut(); return true;
    case ID_CH_PREFERRED_SCALE: channel.SetPreferedScale(); return true;
    default: return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Pictures

wxBitmap ComposePicture(wxWindow& window, const PictureOverlays& overlays)
{
    const wxSize size = window.GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return wxBitmap();
    wxBitmap picture(size.x, size.y, wxBITMAP_SCREEN_DEPTH);
    wxMemoryDC target(picture);
    // Turns each overlay's screen position into one inside the picture: with the origin at (100,
    // 50), a canvas at (120, 90) is drawn at (20, 40). The screen fallback reads from here too.
    const wxPoint origin = window.ClientToScreen(wxPoint(0, 0));
    // The window as the toolkit draws it, not the screen: a menu just chosen may still lie over it.
    if (wxBitmap drawn; DrawClientOffScreen(window, drawn)) {
        target.DrawBitmap(drawn, 0, 0, false);
    } else {
        wxScreenDC screen;
        target.Blit(0, 0, size.x, size.y, &screen, origin.x, origin.y);
    }
    for (const auto& [child, image] : overlays) {
        if (!child || !image.IsOk())
            continue;
        const wxPoint at = child->ClientToScreen(wxPoint(0, 0)) - origin;
        target.DrawBitmap(image, at.x, at.y, false);
    }
    // The bitmap has to leave the memory DC before it is handed out; while selected it cannot be
    // used reliably elsewhere.
    target.SelectObject(wxNullBitmap);
    return picture;
}

void AddCanvas(PictureOverlays& overlays, CtvxBaseGraph* canvas)
{
    if (!canvas || !canvas->IsShown())
        return;
    // CopyImage gives an empty image when the canvas is not on screen or has no GL context. It is
    // then left out, and the window's own picture stays at that place.
    const wxImage image = canvas->CopyImage();
    if (image.IsOk())
        overlays.emplace_back(canvas, wxBitmap(image));
}

wxBitmap PictureWithCanvas(wxWindow& window, CtvxBaseGraph* canvas)
{
    // Refresh only marks the window; Update paints it at once, so the picture does not show a
    // stale state.
    window.Refresh();
    window.Update();
    PictureOverlays overlays;
    AddCanvas(overlays, canvas);
    return ComposePicture(window, overlays);
}

bool CopyToClipboard(const wxBitmap& picture)
{
    if (!picture.IsOk() || !wxTheClipboard->Open())
        return false;
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxBitmapDataObject(picture));
    wxTheClipboard->Close();
    return true;
}

} // namespace channelcommands
