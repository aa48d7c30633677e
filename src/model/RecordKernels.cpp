// The kernels' entry points that take a record of this floor: each takes from the record what the
// kernel needs and calls the kernel's form that takes values. They are declared with their kernels
// (src/dsp), so that callers keep one class, and defined here, beside the records, so that the
// kernels below never include a record.
#include "dsp/CAutoMarkCalculation.h"
#include "dsp/CTvxFFT.h"
#include "dsp/CTvxFilter.h"
#include "model/CCompChannelSettings.h"
#include "model/CMark.h"
#include "model/COfflineCalcData.h"
#include "model/MarkTextIndex.h"

#include <memory>

namespace {

// The texts of the marks of `marks` at points [first, end), joined without separator; none without
// marks.
CAutoMarkCalculation::MarkTextsBetween TextsOf(const std::list<CMark>* marks)
{
    // With no list there is nothing to index, so the kernel receives a default-constructed value
    // in place of a lookup.
    if (!marks)
        return {};
    // The index is sorted once here and held by shared pointer, so copies of the returned function
    // share it and the last copy frees it. It points into the texts of `marks`, so the list must
    // stay alive and unchanged for as long as a copy may be called.
    auto index = std::make_shared<const CMarkTextIndex>(*marks);
    return [index](long first, long end) { return index->Between(first, end); };
}

} // namespace

// Hands the kernel the two values it needs from the record. Null settings are accepted and become
// a null parameter pointer with function type 0, so Design has to be able to take that pair.
void CTvxFilter::SetCompSettings(CCompChannelSettings* settings)
{
    Design(settings ? settings->m_param : nullptr, settings ? settings->m_fn_type : 0);
}

// Null settings are accepted here too and reach GetBandPower as a null parameter pointer; `output`
// is filled by that call, not here.
void CTvxFFT::GetPower(const std::deque<float>& input, std::deque<float>& output, long count,
                       CCompChannelSettings* settings)
{
    GetBandPower(input, output, count, settings ? settings->m_param : nullptr);
}

std::vector<double> CAutoMarkCalculation::CalculateBPParameters(const COfflineCalcData& settings,
                                                                const std::vector<const std::deque<float>*>& pressures,
                                                                const std::vector<std::deque<float>>& derivatives,
                                                                const std::deque<float>* ecg,
                                                                const std::deque<float>& d2,
                                                                const std::deque<float>& d4, float rate, long a,
                                                                long b, long c) const
{
    // The overload is chosen by the type of the first argument: passing settings.m_params instead
    // of the record is what leads to the kernel's form and keeps this function from calling
    // itself.
    return CalculateBPParameters(settings.m_params, pressures, derivatives, ecg, d2, d4, rate, a, b, c);
}

// `signal` and `derivative` have the same type, so the compiler does not notice if they are
// swapped; keep their order the same in the declaration, here and in the kernel's form.
std::vector<double> CAutoMarkCalculation::CalculateAPParameters(const COfflineCalcData& settings,
                                                                const std::deque<float>& signal,
                                                                const std::deque<float>& derivative, float rate,
                                                                long a, long b) const
{
    return CalculateAPParameters(settings.m_params, signal, derivative, rate, a, b);
}

// Volume, flow and pressure go on in exactly this order, followed by the rate and the three
// positions. As the three signals share one type, as do the positions, an exchange would compile
// and only show in the results.
std::vector<double> CAutoMarkCalculation::CalculateRESPParametersForCycle(const COfflineCalcData& settings,
                                                                          const std::deque<float>& volume,
                                                                          const std::deque<float>& flow,
                                                                          const std::deque<float>& pressure,
                                                                          float rate, long a, long b, long c) const
{
    return CalculateRESPParametersForCycle(settings.m_params, volume, flow, pressure, rate, a, b, c);
}

// The form for callers that hold a settings record. `rows`, `texts` and `gas` are passed straight
// through, so what they hold afterwards, like the returned int, comes from MetabolicRows.
int CAutoMarkCalculation::CalculateMetabolicOutput(const COfflineCalcData& settings, const std::deque<float>& o2,
                                                   const std::deque<float>& co2, const std::deque<float>& volume,
                                                   const std::deque<float>& heart_rate,
                                                   const std::deque<float>& power,
                                                   std::vector<std::vector<double>>& rows,
                                                   std::vector<wxString>& texts, float rate, int mode,
                                                   CProgress* progress, const std::list<CMark>* marks,
                                                   double litres, GasReading* gas) const
{
    // The lookup made by TextsOf is a temporary that lives until this call has returned, so the
    // caller's mark list has to stay unchanged only that long, unless the kernel keeps a copy of
    // the lookup.
    return MetabolicRows(settings.m_params, o2, co2, volume, heart_rate, power, rows, texts, rate, mode, progress,
                         TextsOf(marks), litres, gas);
}

// The form for callers without a settings record: the gas fractions, weight and duration come as
// separate floats, and the last argument is `analyser_flow` instead of `litres` and `gas`.
int CAutoMarkCalculation::CalculateMetabolicOutput(const std::deque<float>& o2, const std::deque<float>& co2,
                                                   const std::deque<float>& volume,
                                                   const std::deque<float>& heart_rate,
                                                   const std::deque<float>& power,
                                                   std::vector<std::vector<double>>& rows,
                                                   std::vector<wxString>& texts, float rate, float fio2, float fico2,
                                                   float weight, float duration, int mode, CProgress* progress,
                                                   const std::list<CMark>* marks, int analyser_flow) const
{
    // Five floats in a row (rate, fio2, fico2, weight, duration) are told apart by position alone,
    // so a new parameter must go in at the same place in both argument lists.
    return MetabolicRows(o2, co2, volume, heart_rate, power, rows, texts, rate, fio2, fico2, weight, duration, mode,
                         progress, TextsOf(marks), analyser_flow);
}

// Takes the same signals and separate values as the form above but leads to MixingChamberRows, and
// has no `analyser_flow`.
int CAutoMarkCalculation::CalculateMixingChamberOutput(const std::deque<float>& o2, const std::deque<float>& co2,
                                                       const std::deque<float>& volume,
                                                       const std::deque<float>& heart_rate,
                                                       const std::deque<float>& power,
                                                       std::vector<std::vector<double>>& rows,
                                                       std::vector<wxString>& texts, float rate, float fio2,
                                                       float fico2, float weight, float duration, int unused,
                                                       CProgress* progress, const std::list<CMark>* marks) const
{
    // `unused` is still handed on, at the place where the metabolic call passes `mode`; leaving it
    // out would shift the arguments after it. The marks again travel as a text lookup, not as a
    // list.
    return MixingChamberRows(o2, co2, volume, heart_rate, power, rows, texts, rate, fio2, fico2, weight, duration,
                             unused, progress, TextsOf(marks));
}
