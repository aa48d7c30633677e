/*
 * Builds the choice lists for setting up automatic marks in ECG, pressure, peak and PV-loop data,
 * and computes the preview of the marks. The entry lists pair a translated label with an id, mark
 * index or bit, and that value counts, not the row's position; the selection start and stop
 * choices go by position instead. A preview takes a channel through Load, which copies its scaled
 * points into a buffer of several series and then runs Compute for the curves derived from them.
 * After that FindPeaks or FindPoints can run again for each new pair of cursor levels, rewriting
 * just the marker series.
 */
#include "analysis/AutoMarkSetup.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <iterator>

#include <wx/intl.h>

#include "common/TypedNumber.h"
#include "common/ResultLabels.h"
#include "dsp/CAutoMarkCalculation.h"
#include "model/CDisplayChannel.h"
#include "model/CMark.h"

namespace automark {

namespace {

struct Row
{
    const char* text;
    int bit;
};

// The static tables hold untranslated text that wxTRANSLATE only tags for the message catalogue.
// Looking it up here, on each call, gives the labels in the language in force at that moment.
template <size_t N> std::vector<Entry> Translated(const Row (&rows)[N])
{
    std::vector<Entry> entries;
    entries.reserve(N);
    for (const Row& row : rows)
        entries.push_back({wxGetTranslation(wxString::FromUTF8(row.text)), row.bit});
    return entries;
}

// NaN and infinities become 0, so that one bad sample cannot spread through minima, maxima and
// drawing.
float FiniteOrZero(double v)
{
    return std::isfinite(v) ? static_cast<float>(v) : 0.0f;
}

} // namespace

// Channels come out in ascending id order, as the map keeps them; marks keep the order they are
// passed in.
SourceChoices MakeSourceChoices(const std::map<int, wxString>& titles, const std::vector<MarkValueTime>& marks)
{
    SourceChoices choices;
    for (const auto& [id, title] : titles)
        choices.channels.push_back({title, id});
    // The document entry has to come first in both lists: MarkOfSelection takes row 0 for it and
    // ignores that row's data.
    choices.start_marks.push_back({_("Document Start"), DOCUMENT_ENTRY_DATA});
    choices.stop_marks.push_back({_("Document End"), DOCUMENT_ENTRY_DATA});
    for (const MarkValueTime& mark : marks) {
        choices.start_marks.push_back({mark.m_text, mark.m_mark_index});
        choices.stop_marks.push_back({mark.m_text, mark.m_mark_index});
    }
    return choices;
}

// Row 0, the document's start or end, and the -1 of an empty selection both give -1, meaning no
// mark. Row 3 with data 7 gives mark index 7.
int MarkOfSelection(int selection, int data)
{
    return selection > 0 ? data : -1;
}

// Rows follow the course of a heartbeat, not the bits: the first row is 0x8 and the R wave, bit
// 0x1, is the sixth.
std::vector<Entry> EcgPointBoxes()
{
    static const Row rows[] = {
        {wxTRANSLATE("Beginning of P wave (Pb)"), 0x8}, {wxTRANSLATE("Peak of P wave (Pp)"), 0x10},
        {wxTRANSLATE("Ending of P wave (Pe)"), 0x20},   {wxTRANSLATE("Beginning of Q wave (Qb)"), 0x200},
        {wxTRANSLATE("Q wave (Q)"), 0x2},               {wxTRANSLATE("R wave (R)"), 0x1},
        {wxTRANSLATE("S wave (S)"), 0x4},               {wxTRANSLATE("Ending of S wave (Se)"), 0x400},
        {wxTRANSLATE("Beginning of T wave (Tb)"), 0x40}, {wxTRANSLATE("Peak of T wave (Tp)"), 0x80},
        {wxTRANSLATE("Ending of T wave (Te)"), 0x100},
    };
    return Translated(rows);
}

// These bits are a separate set from those of EcgPointBoxes: 0x1 is the R-R interval here but the
// R wave there, so the two masks must not be mixed.
std::vector<Entry> EcgJournalEntries()
{
    static const Row rows[] = {
        {wxTRANSLATE("Time at R"), 0x100},    {wxTRANSLATE("R-R Interval"), 0x1}, {wxTRANSLATE("Delta R-R"), 0x2},
        {wxTRANSLATE("PR Interval"), 0x4},    {wxTRANSLATE("P Duration"), 0x200}, {wxTRANSLATE("QRS Duration"), 0x8},
        {wxTRANSLATE("QT Interval"), 0x10},   {wxTRANSLATE("QTc Interval"), 0x20}, {wxTRANSLATE("ST Segment"), 0x40},
        {wxTRANSLATE("T Duration"), 0x80},    {wxTRANSLATE("T-P Duration"), 0x400},
    };
    return Translated(rows);
}

std::vector<Entry> PressurePointBoxes()
{
    static const Row rows[] = {
        {wxTRANSLATE("LVEDP ( Left Ventricular End Diastolic Pressure)"), 0x2},
        {wxTRANSLATE("Systolic Pressure"), 0x4},
        {wxTRANSLATE("Dichrotic Notch"), 0x8},
        {wxTRANSLATE("Diastolic Pressure"), 0x1},
        {wxTRANSLATE("Max dp/dt"), 0x10},
        {wxTRANSLATE("Min dp/dt"), 0x20},
    };
    return Translated(rows);
}

// The bits have a gap, with no row for 0x40000 or 0x80000, and the heart rate stands first with
// the highest bit. A bit therefore cannot be worked out by shifting 1 by the row number.
std::vector<Entry> PressureJournalEntries()
{
    static const Row rows[] = {
        {wxTRANSLATE("Heart Rate"), 0x200000},      {wxTRANSLATE("LVEDP pressure"), 0x1},
        {wxTRANSLATE("Time at LVEDP"), 0x2},        {wxTRANSLATE("Max Pressure"), 0x4},
        {wxTRANSLATE("Time at Max"), 0x8},          {wxTRANSLATE("Min. Pressure"), 0x10},
        {wxTRANSLATE("Time at min"), 0x20},         {wxTRANSLATE("Notch Pressure"), 0x40},
        {wxTRANSLATE("Time at Notch"), 0x80},       {wxTRANSLATE("Max dP/dT"), 0x100},
        {wxTRANSLATE("Time at Max dP/dT"), 0x200},  {wxTRANSLATE("Min dP/dT"), 0x400},
        {wxTRANSLATE("Time at Min dP/dT"), 0x800},  {wxTRANSLATE("Mean Pressure"), 0x1000},
        {wxTRANSLATE("Contractility Index"), 0x2000}, {wxTRANSLATE("Systolic Duration"), 0x4000},
        {wxTRANSLATE("Diastolic Duration"), 0x8000}, {wxTRANSLATE("Cycle Duration"), 0x10000},
        {wxTRANSLATE("Relaxation Index"), 0x20000}, {wxTRANSLATE("Tau (Mirsky)"), 0x100000},
    };
    return Translated(rows);
}

// The 16 rows carry 14 different bits, so a search from a bit back to its row meets two rows for
// 0x800 and for 0x1000.
std::vector<Entry> PeakJournalEntries()
{
    // "Time at Max Slope" and "Time at Min Slope" share their bits with "Low Width" and "Mid
    // Width": the document's table writes both values of such a pair for one bit.
    static const Row rows[] = {
        {wxTRANSLATE("Max Amplitude"), 0x1},      {wxTRANSLATE("Min Amplitude"), 0x2},
        {wxTRANSLATE("Max-Min Amplitude"), 0x4},  {wxTRANSLATE("Mid Amplitude"), 0x8},
        {wxTRANSLATE("Low Width"), 0x800},        {wxTRANSLATE("Mid Width"), 0x1000},
        {wxTRANSLATE("Top Width"), 0x2000},       {wxTRANSLATE("Latency"), 0x10},
        {wxTRANSLATE("Rise Time"), 0x20},         {wxTRANSLATE("Fall Time"), 0x40},
        {wxTRANSLATE("Leading Slope"), 0x80},     {wxTRANSLATE("Trailing Slope"), 0x100},
        {wxTRANSLATE("Max Slope"), 0x200},        {wxTRANSLATE("Min Slope"), 0x400},
        {wxTRANSLATE("Time at Max Slope"), 0x800}, {wxTRANSLATE("Time at Min Slope"), 0x1000},
    };
    return Translated(rows);
}

std::vector<Entry> PvLoopPointBoxes()
{
    static const Row rows[] = {
        {wxTRANSLATE("End-systolic Pressure (ESP)"), 0x1}, {wxTRANSLATE("End-Diastolic Pressure (EDP)"), 0x2},
        {wxTRANSLATE("Max. Pressure (Pmax)"), 0x4},        {wxTRANSLATE("Min. Pressure (Pmin)"), 0x8},
        {wxTRANSLATE("Max dP/dt (dPmax)"), 0x10},          {wxTRANSLATE("Min dP/dt (dPmin)"), 0x20},
        {wxTRANSLATE("Max. Volume (Vmax)"), 0x40},         {wxTRANSLATE("Min. Volume (Vmin)"), 0x80},
    };
    return Translated(rows);
}

std::vector<Entry> PvLoopJournalEntries()
{
    static const Row head[] = {
        {wxTRANSLATE("Heart Rate"), 0x1},        {wxTRANSLATE("ESP"), 0x2},
        {wxTRANSLATE("EDP"), 0x4},               {wxTRANSLATE("Max Pressure"), 0x8},
        {wxTRANSLATE("Min Pressure"), 0x10},     {wxTRANSLATE("Max. dPdt"), 0x20},
        {wxTRANSLATE("Min dPdt"), 0x40},         {wxTRANSLATE("Max Volume"), 0x80},
        {wxTRANSLATE("Min Volume"), 0x100},      {wxTRANSLATE("ESV"), 0x200},
        {wxTRANSLATE("EDV"), 0x400},             {wxTRANSLATE("Stroke Vol."), 0x800},
        {wxTRANSLATE("Cardiac Output"), 0x1000}, {wxTRANSLATE("Ejection Fraction"), 0x2000},
        {wxTRANSLATE("Stroke Work"), 0x4000},
    };
    static const Row tail[] = {
        {wxTRANSLATE("Tau Weiss"), 0x8000},
        {wxTRANSLATE("Tau Glantz"), 0x10000},
        {wxTRANSLATE("Tau Mirsky"), 0x20000},
    };
    // The power and elastance entries come from the PV-loop result labels and stand before the
    // tau entries, out of bit order.
    std::vector<Entry> entries = Translated(head);
    // These bits lie above those of the tau rows, and power_bits[k] belongs to label 17 + k. A
    // change in the order of the label table would silently pair a label with the wrong bit.
    const int power_bits[] = {0x40000, 0x80000, 0x100000};
    for (int k = 0; k < 3; ++k)
        entries.push_back({wxGetTranslation(Online_PVLOOP_Long_Labels[17 + k]), power_bits[k]});
    const std::vector<Entry> taus = Translated(tail);
    entries.insert(entries.end(), taus.begin(), taus.end());
    return entries;
}

std::vector<wxString> SelectionStartChoices()
{
    return {_("Mark beginning with"), _("Block Start"), _("Positive crossing at"), _("Negative crossing at")};
}

// The start choices keep positions 0 to 3 here and the two extra ones become 4 and 5. The tests
// below rely on these numbers for both lists, so new choices cannot be inserted in between.
std::vector<wxString> SelectionStopChoices()
{
    std::vector<wxString> choices = SelectionStartChoices();
    choices.push_back(_("Selection Start"));
    choices.push_back(_("Block End"));
    return choices;
}

// True for 0, 2 and 3: the mark text or the level of a crossing. Block Start, Selection Start and
// Block End need no input.
bool SelectionNeedsText(int choice)
{
    return choice != 1 && choice != 4 && choice != 5;
}

bool SelectionNeedsLevel(int choice)
{
    return choice == 2 || choice == 3;
}

bool SelectionLevel(const wxString& text, double& level)
{
    return typednumber::Read(text, level);
}

// An empty result means that both sides are acceptable. The start is checked first, so if both
// levels are unreadable only the start is reported. `stop` is written only on a refusal and tells
// which side it concerns; it may be null. Mark text (choice 0) is not checked.
wxString SelectionRefusal(int start_choice, const wxString& start_text, int stop_choice, const wxString& stop_text,
                          bool* stop)
{
    double level = 0.0;
    if (SelectionNeedsLevel(start_choice) && !SelectionLevel(start_text, level)) {
        if (stop)
            *stop = false;
        return typednumber::NotANumberMessage(_("Start From"), start_text);
    }
    if (SelectionNeedsLevel(stop_choice) && !SelectionLevel(stop_text, level)) {
        if (stop)
            *stop = true;
        return typednumber::NotANumberMessage(_("Stop At"), stop_text);
    }
    return {};
}

// Maps a cursor position from -1..1 to 0..1, so 0.5 gives 0.75. Positions outside that range are
// not clamped: 3 gives 2.
double CursorFraction(float c)
{
    const double v = 0.5 * (1.0 + static_cast<double>(c));
    return std::isfinite(v) ? v : 0.0;
}

// Maps the same -1..1 cursor range onto the channel's axis. With bottom -10, top 30 and c 0.5 the
// span is 40 * 1.5 = 60, and 60 * 0.5 - 10 gives 20.
double LevelAtCursor(float bottom, float top, float c)
{
    const float span = (top - bottom) * (c + 1.0f);
    const double v = static_cast<double>(span) * 0.5 + static_cast<double>(bottom);
    return std::isfinite(v) ? v : 0.0;
}

// ---------------------------------------------------------------------------------------------

bool CChannelPreview::Load(const CDisplayChannel* channel)
{
    // A null channel leaves the previous preview as it was.
    if (!channel)
        return false;
    const int size = std::max(0, channel->GetSize());
    // Allocated once, at the first channel that has points, and not resized by later loads,
    // because pointers into it may already be in use. If the first channel has 500 points, a later
    // one with 800 shows its first 500 and one with 300 uses 300.
    if (m_buffer.empty() && size > 0)
        m_buffer.assign(static_cast<size_t>(m_series) * static_cast<size_t>(size), 0.0f);
    // The points are the same for every channel while a dialog is open; should they grow, the
    // preview keeps to the buffer it handed out.
    m_n = std::min(size, static_cast<int>(m_buffer.size() / static_cast<size_t>(m_series)));
    float* scaled = Series(m_scaled);
    for (int i = 0; i < m_n; ++i)
        scaled[i] = FiniteOrZero(channel->GetScaledDataForGraph(i));
    m_top = FiniteOrZero(channel->GetYMax());
    m_bottom = FiniteOrZero(channel->GetYMin());
    // Compute has to come last, since it reads the scaled series and the point count set above.
    if (m_n > 0)
        Compute(*channel);
    return true;
}

void CChannelPreview::ClearSeries(int k)
{
    if (m_n > 0)
        std::fill_n(Series(k), m_n, 0.0f);
}

// Needs nothing from the channel itself: the scaled series that Load has just filled is the input
// for the detector curve.
void CEcgPreview::Compute(const CDisplayChannel&)
{
    CAutoMarkCalculation().CalcMOBD_ECGData(Series(SCALED), Series(DETECTOR), Size(), 1.0, 0.0, 0);
}

// Needs a loaded channel; without points the result is empty. The two cursors arrive as -1..1 and
// are passed on as fractions of the height, in the order given.
std::vector<int> CEcgPreview::FindPeaks(float c1, float c2)
{
    std::vector<int> peaks;
    const int n = Size();
    if (n <= 0)
        return peaks;
    CAutoMarkCalculation().FindMaxIndices(Series(SCALED), Series(DETECTOR), peaks, n,
                                          static_cast<float>(CursorFraction(c1)),
                                          static_cast<float>(CursorFraction(c2)), 0, -1);
    // Markers of the previous cursor levels have to go first, as the loop below only sets points
    // and does not reset any.
    ClearSeries(MARKERS);
    for (int i : peaks)
        if (i >= 0 && i < n)
            Series(MARKERS)[i] = 1.0f;
    return peaks;
}

void CPressurePreview::Compute(const CDisplayChannel& channel)
{
    const int n = Size();
    // The smoothed slope of the display points in the channel's units per second.
    std::deque<float> values(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        values[static_cast<size_t>(i)] = FiniteOrZero(channel.GetOfflineValueAtCursor(i));
    std::deque<float> slope(static_cast<size_t>(n), 0.0f);
    CAutoMarkCalculation calc;
    // The slope uses the display speed in force now, so it does not follow a later change of speed
    // until the channel is loaded again.
    calc.CalcDerivativeData(values, slope, n, CDisplayChannel::m_current_display_speed, 0);
    // Starting both at 0 keeps zero slope inside the range. Slopes from 2 to 10 are therefore
    // normalised over 0..10, and 2 becomes 0.2 rather than 0.
    m_largest = 0.0f;
    m_smallest = 0.0f;
    for (float& d : slope) {
        // Written back through the reference, so the normalising loop below also reads the cleaned
        // value.
        d = FiniteOrZero(d);
        m_largest = std::max(m_largest, d);
        m_smallest = std::min(m_smallest, d);
    }
    // Normalised to 0..1; a slope without a range stays at 0.
    const float range = m_largest - m_smallest;
    float* derivative = Series(DERIVATIVE);
    for (int i = 0; i < n; ++i)
        derivative[i] = range > 0.0f ? FiniteOrZero((slope[static_cast<size_t>(i)] - m_smallest) / range) : 0.0f;
    calc.CalcLVEDPData(Series(PRESSURE), Series(DETECTOR), n);
}

// Splits the curve into cycles between neighbouring peaks and looks for the requested points in
// each. Lists for points not requested stay empty, as do all lists when fewer than two peaks are
// found.
PressurePoints CPressurePreview::FindPoints(float c1, float c2, bool on_derivative, uint32_t points)
{
    PressurePoints found;
    const int n = Size();
    if (n <= 0)
        return found;
    const float* pressure = Series(PRESSURE);
    const float* detector = Series(DETECTOR);
    const std::deque<float> data(pressure, pressure + n);
    // Cycles are detected on either the normalised slope or the pressure, but the pressure is
    // passed as the data in both cases.
    const float* cycles = on_derivative ? Series(DERIVATIVE) : pressure;
    const std::deque<float> cycle_detector(cycles, cycles + n);
    CAutoMarkCalculation calc;
    std::vector<int> peaks;
    calc.FindMaxVctrIndices(data, cycle_detector, peaks, n, static_cast<float>(CursorFraction(c1)),
                            static_cast<float>(CursorFraction(c2)), 0, -1, 0, nullptr);
    ClearSeries(MARKERS);
    float* markers = Series(MARKERS);
    // Indices outside the display are dropped from both the list and the markers. Different points
    // on the same sample share one marker.
    const auto mark = [&](std::vector<int>& list, long i) {
        if (i >= 0 && i < n) {
            markers[i] = 1.0f;
            list.push_back(static_cast<int>(i));
        }
    };
    // Each pass covers one cycle from peak a to the next peak b, so n peaks give n - 1 cycles and
    // the last peak gets no systolic mark of its own.
    for (size_t p = 1; p < peaks.size(); ++p) {
        const long a = peaks[p - 1];
        const long b = peaks[p];
        // The pressure minimum divides the cycle: end diastole is sought after it, the notch
        // before it.
        const long d = calc.FindMinIndex(a, b, pressure);
        if (points & END_DIASTOLIC)
            mark(found.end_diastolic, calc.FindMaxIndex(d, b, detector));
        if (points & SYSTOLIC)
            mark(found.systolic, a);
        if (points & DIASTOLIC)
            mark(found.diastolic, d);
        if (points & NOTCH) {
            // Steps back from the minimum over the stretch where the detector is positive, so that
            // this rise is not taken for the notch. With a = 100, d = 160 and a positive detector
            // from 151 to 160, k stops at 150 and the search covers 100 to 150.
            long k = d;
            while (k > a && detector[k] > 0.0f)
                --k;
            const long q = calc.FindMaxIndex(a, k, detector);
            // A maximum at the peak itself means that no separate notch stands out, so this cycle
            // gets none.
            if (q > a)
                mark(found.notch, q);
        }
    }
    return found;
}

} // namespace automark
