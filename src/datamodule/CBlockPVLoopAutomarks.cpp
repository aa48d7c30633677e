// Automatic marking over one block: the PV-loop kind. The pressure is divided into cycles at its
// minima; every cycle is measured against the volume channel and the points that measurement
// reports are marked.
#include "datamodule/AutomarkReport.h"
#include "datamodule/CAutoMarkData.h"
#include "datamodule/CBlock.h"
#include "dsp/CAutoMarkCalculation.h"
#include "model/CDisplaySettings.h"

#include <algorithm>
#include <deque>
#include <vector>

#include <wx/intl.h>

namespace {

// Looks up a channel whose id may come from the double-valued parameter list. A missing channel
// and one without samples both give null, so the caller needs a single test.
const std::deque<float>* Samples(const CBlock& block, double id)
{
    // Written as a negated range test so that NaN is rejected too, before the cast to int below; a
    // fraction is cut off there.
    if (!(id >= 0.0 && id <= 255.0))
        return nullptr;
    float speed = 0.0f;
    const std::deque<float>* x = block.GetConstDataVector(static_cast<int>(id), speed);
    return x && !x->empty() ? x : nullptr;
}

} // namespace

// Finds the pressure minima between start and stop, takes each neighbouring pair as one beat, and
// turns that beat's parameter vector into marks and, if the report is enabled, a table row. Every
// path returns 0, so results reach the caller only through the marks, the text and the advanced
// m_mark_number.
int CBlock::AddPVLoopAutomarks(CAutoMarkData& request, wxString& text, long start, long stop,
                               const CDisplaySettings& settings)
{
    // Without a volume channel id there is nothing to measure against.
    if (request.m_params.empty())
        return 0;
    const std::deque<float>* pressure = Samples(*this, request.m_channel);
    const std::deque<float>* volume = Samples(*this, request.m_params[0]);
    if (!pressure || !volume)
        return 0;
    const std::deque<float>& P = *pressure;
    const std::deque<float>& Vol = *volume;
    const int pch = request.m_channel;
    const int vch = static_cast<int>(request.m_params[0]);
    // The second parameter is optional; 5 stands in when the request carries only the volume
    // channel.
    const float fit_limit = request.m_params.size() > 1 ? static_cast<float>(request.m_params[1]) : 5.0f;
    const float rate = GetSpeed();
    if (!(rate > 0.0f))
        return 0;

    // Limits the range to samples both channels have, as one index addresses both. With 5000
    // pressure and 4800 volume samples, a stop of 5000 becomes 4800.
    const long size = static_cast<long>(std::min(P.size(), Vol.size()));
    start = std::clamp(start, 0L, size);
    stop = std::clamp(stop, 0L, size);
    const int n = static_cast<int>(std::max(0L, stop - start));

    CAutoMarkCalculation calc;
    std::vector<int> minima;
    // An empty or reversed range leaves the minima empty: no beat is handled, yet an enabled
    // report still gets its heading line.
    if (n > 0)
        calc.FindMinIndices(P, P, minima, n, static_cast<float>(request.m_threshold1),
                            static_cast<float>(request.m_threshold2), static_cast<int>(start),
                            static_cast<int>(stop));

    // Entry of the per-cycle vector behind each column; the three power and elastance labels
    // are the result table's own long labels and stay untranslated.
    static const struct {
        // Tested against the report's column mask. Heading and rows both walk this table, so its
        // order, not the bit value, sets the column order.
        uint32_t bit;
        const char* label;
        int entry; // -1: the heart rate from the cycle length
        bool translate;
    } columns[] = {
        {0x1, wxTRANSLATE("Heart Rate"), -1, true},
        {0x2, wxTRANSLATE("ESP"), 3, true},
        {0x4, wxTRANSLATE("EDP"), 4, true},
        {0x8, wxTRANSLATE("Max Pressure"), 5, true},
        {0x10, wxTRANSLATE("Min Pressure"), 6, true},
        {0x20, wxTRANSLATE("Max. dPdt"), 7, true},
        {0x40, wxTRANSLATE("Min dPdt"), 8, true},
        {0x80, wxTRANSLATE("Max Volume"), 9, true},
        {0x100, wxTRANSLATE("Min Volume"), 10, true},
        {0x200, wxTRANSLATE("ESV"), 11, true},
        {0x400, wxTRANSLATE("EDV"), 12, true},
        {0x800, wxTRANSLATE("Stroke Vol."), 13, true},
        {0x1000, wxTRANSLATE("Cardiac Output"), 14, true},
        {0x2000, wxTRANSLATE("Ejection Fraction"), 15, true},
        {0x4000, wxTRANSLATE("Stroke Work"), 16, true},
        {0x40000, "Max Power (maxPwr)", 17, false},
        {0x80000, "Preload Adjusted Max Power (plPwr)", 18, false},
        {0x100000, "Arterial Elastance (EA)", 19, false},
        {0x8000, wxTRANSLATE("Tau Weiss"), 23, true},
        {0x10000, wxTRANSLATE("Tau Glantz"), 25, true},
        {0x20000, wxTRANSLATE("Tau Mirsky"), 26, true},
    };

    CAutomarkReport report(text, settings, request.m_columns);
    if (report.Enabled()) {
        report.Label(_("Beat#"));
        // wxTRANSLATE only tags a literal for the catalogue; the lookup happens here, at run time.
        for (const auto& column : columns)
            if (report.Has(column.bit))
                report.Label(column.translate ? wxGetTranslation(column.label) : wxString(column.label));
        report.EndLine();
    }

    // These bits belong to m_flags and are numbered apart from the column bits: 0x1 is the ESP
    // mark here but the heart rate above. Each entry holds a sample position, not a measured
    // value.
    static const struct {
        uint32_t bit;
        const wchar_t* format;
        int entry;
        bool on_volume;
    } marks[] = {
        {0x1, L"ESP#%d", 29, false},         {0x2, L"EDP#%d", 30, false},
        {0x4, L"maxP#%d", 33, false},        {0x8, L"minP#%d", 34, false},
        {0x40, L"maxV#%d", 35, true},        {0x80, L"minV#%d", 36, true},
        {0x10, L"Max_dPdT#%d", 31, false},   {0x20, L"Min_dPdT#%d", 32, false},
    };

    const std::deque<float> no_ecg;
    // Minima at 100, 350 and 610 give two beats, 100 to 350 and 350 to 610; fewer than two minima
    // give none.
    for (size_t i = 1; i < minima.size(); ++i) {
        const long a = minima[i - 1];
        const long b = minima[i];
        const std::vector<double> V =
            calc.CalculatePVLoopParameters(P, Vol, no_ecg, rate, a, b, fit_limit, 0, 0, 0, 0);
        // Read once per beat, so its marks and its table row carry the same number.
        const int N = request.m_mark_number;
        for (const auto& m : marks)
            if ((request.m_flags & m.bit) && static_cast<size_t>(m.entry) < V.size())
                AddMark(wxString::Format(m.format, N), static_cast<long>(V[static_cast<size_t>(m.entry)]),
                        m.on_volume ? vch : pch);
        if (report.Enabled()) {
            report.Number(N);
            for (const auto& column : columns) {
                if (!report.Has(column.bit))
                    continue;
                // At 1000 samples per second a beat of 250 samples gives 60 * 1000 / 250 = 240
                // beats per minute.
                if (column.entry < 0)
                    report.Value(60.0 * static_cast<double>(rate) / static_cast<double>(b - a));
                else
                    report.Value(static_cast<size_t>(column.entry) < V.size() ? V[static_cast<size_t>(column.entry)]
                                                                              : 0.0,
                                 static_cast<size_t>(column.entry) < V.size());
            }
            report.EndLine();
        }
        // Advances even when nothing was marked or reported, and lives in the request, so a later
        // call with the same request continues the numbering.
        ++request.m_mark_number;
    }
    return 0;
}
