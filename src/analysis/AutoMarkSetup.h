// What the automatic-marking set-up dialogs show and compute without a window: the entries of
// their channel, mark, check-box and journal lists, the preview series over a display channel's
// points, and the levels that their cursors stand for.
//
// The previews call the same detectors as the marking of the blocks, so what a preview marks is
// where the marking will put its marks. Every preview series stays finite: samples that are not
// numbers are read as 0, and a flat channel leaves its detector and its derivative at 0.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include <wx/string.h>

class CDisplayChannel;
struct MarkValueTime;

namespace automark {

// One entry of a choice or list: the text shown and the number it stands for (client data).
struct Entry
{
    wxString text;
    int data = 0;
};

// Client data of the "Document Start" and "Document End" entries; never read back.
inline constexpr int DOCUMENT_ENTRY_DATA = 1000;

// The channel choice (titles in id order, the id as data) and the start and stop mark choices
// ("Document Start" or "Document End" first, then every mark's text with its mark index).
struct SourceChoices
{
    std::vector<Entry> channels;
    std::vector<Entry> start_marks;
    std::vector<Entry> stop_marks;
};
SourceChoices MakeSourceChoices(const std::map<int, wxString>& titles, const std::vector<MarkValueTime>& marks);
// The mark a mark choice stands for: -1 for its first (document) entry or no selection, else the
// entry's mark index.
int MarkOfSelection(int selection, int data);

// The check boxes and journal entries of each dialog, texts translated, each with its bit.
std::vector<Entry> EcgPointBoxes();
std::vector<Entry> EcgJournalEntries();
std::vector<Entry> PressurePointBoxes();
std::vector<Entry> PressureJournalEntries();
std::vector<Entry> PeakJournalEntries();
std::vector<Entry> PvLoopPointBoxes();
std::vector<Entry> PvLoopJournalEntries();

// The selection choices of the maximum-response dialog; the stop choice has "Selection Start"
// as its fifth entry and "Block End" (the end of the range marked over) as its sixth.
std::vector<wxString> SelectionStartChoices();
std::vector<wxString> SelectionStopChoices();
// Whether a selection choice needs the text beside it ("Block Start", "Selection Start" and
// "Block End" do not).
bool SelectionNeedsText(int choice);
// Whether a selection choice crosses the level typed beside it ("Positive crossing at",
// "Negative crossing at"); the others take no level.
bool SelectionNeedsLevel(int choice);
// The level a selection text stands for, as the user typed it (typednumber::Read: a point or the
// locale's decimal separator, the whole text one number): true with `level`; false, `level`
// unchanged, for any other text, empty text included.
bool SelectionLevel(const wxString& text, double& level);
// Why the selection cannot be used: the message, naming "Start From" or "Stop At", for the first
// row whose choice needs a level and whose text is none; `stop` tells which row it is. Empty when
// both rows can be used.
wxString SelectionRefusal(int start_choice, const wxString& start_text, int stop_choice, const wxString& stop_text,
                          bool* stop = nullptr);

// ---- Cursor levels. Cursor heights run from -1 (bottom of the plot) to +1 (top).

// The plot fraction 0..1 at height c.
double CursorFraction(float c);
// The value at height c on a scale from bottom to top: the span times (c + 1) formed in single
// precision, then halved and added to the bottom. 0 when that is not a finite number.
double LevelAtCursor(float bottom, float top, float c);

// ---- Previews. Each keeps one buffer of series × n floats, allocated at the first load with
// points and never reallocated after (a graph keeps a pointer into it), and the display scale of
// the channel last loaded.
class CChannelPreview
{
public:
    // `series` series of n points; the channel's scaled points go into series `scaled`.
    CChannelPreview(int series, int scaled) : m_series(series), m_scaled(scaled) {}
    virtual ~CChannelPreview() = default;
    CChannelPreview(const CChannelPreview&) = delete;
    CChannelPreview& operator=(const CChannelPreview&) = delete;

    // Loads the channel's display points; false (nothing changed) without a channel.
    bool Load(const CDisplayChannel* channel);
    // Points per series (0 until a channel with points has been loaded).
    int Size() const { return m_n; }
    float* Buffer() { return m_buffer.empty() ? nullptr : m_buffer.data(); }
    const float* Buffer() const { return m_buffer.empty() ? nullptr : m_buffer.data(); }
    float* Series(int k) { return m_buffer.empty() ? nullptr : m_buffer.data() + static_cast<size_t>(k) * m_n; }
    const float* Series(int k) const
    {
        return m_buffer.empty() ? nullptr : m_buffer.data() + static_cast<size_t>(k) * m_n;
    }
    float Top() const { return m_top; }
    float Bottom() const { return m_bottom; }

protected:
    // The series of the kind, after the channel's scaled points have gone into their series.
    virtual void Compute(const CDisplayChannel&) {}
    void ClearSeries(int k);

private:
    int m_series;
    int m_scaled;
    int m_n = 0;
    std::vector<float> m_buffer;
    float m_top = 0.0f;
    float m_bottom = 0.0f;
};

// ECG: the R-wave detector (0..1 of its full scale), the channel's scaled points and the markers.
class CEcgPreview : public CChannelPreview
{
public:
    enum { DETECTOR, SCALED, MARKERS };
    CEcgPreview() : CChannelPreview(3, SCALED) {}
    // Marks the R peaks found between the levels of cursor heights c1 and c2; the peaks' indices.
    std::vector<int> FindPeaks(float c1, float c2);

protected:
    void Compute(const CDisplayChannel& channel) override;
};

// The pressure points a preview marked, per kind.
struct PressurePoints
{
    std::vector<int> systolic;
    std::vector<int> diastolic;
    std::vector<int> end_diastolic;
    std::vector<int> notch;
};

// Blood pressure: the scaled pressure, its normalised derivative (0..1), the end-diastolic
// detector and the markers.
class CPressurePreview : public CChannelPreview
{
public:
    enum { PRESSURE, DERIVATIVE, DETECTOR, MARKERS };
    // The point bits of the request that the preview draws.
    static constexpr uint32_t DIASTOLIC = 0x1, END_DIASTOLIC = 0x2, SYSTOLIC = 0x4, NOTCH = 0x8;
    CPressurePreview() : CChannelPreview(4, PRESSURE) {}
    // Finds the cycles between the levels of c1 and c2 on the derivative or on the pressure and
    // marks the points of `points` between every two peaks.
    PressurePoints FindPoints(float c1, float c2, bool on_derivative, uint32_t points);
    // The derivative's range before normalisation (channel units per second); 0 before a load.
    float DerivativeMax() const { return m_largest; }
    float DerivativeMin() const { return m_smallest; }

protected:
    void Compute(const CDisplayChannel& channel) override;

private:
    float m_largest = 0.0f;
    float m_smallest = 0.0f;
};

// PV loop: the scaled pressure only.
class CPvLoopPreview : public CChannelPreview
{
public:
    CPvLoopPreview() : CChannelPreview(1, 0) {}
};

} // namespace automark
