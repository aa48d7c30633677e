// Relaxation time constants of a falling signal (a ventricular pressure, a calcium transient),
// fitted to samples collected from the steepest fall onwards. Times are in milliseconds and
// slopes in signal units per millisecond, so every constant comes out in milliseconds. A fit that
// gives no constant a decay can have leaves -1 and says why.
#pragma once

#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <vector>

enum class RelaxationFault
{
    None,
    TooFewPoints,  // fewer than three samples, or a level at or below zero for the exponential
    NoConvergence, // the least-squares fit has no minimum over the decay times it can resolve
    OutsideSpan,   // the constant is not positive, shorter than a sample or longer than the data
    Imprecise,     // the stretch fixes the constant less well than asked (a fit towards a known level)
};

struct RelaxationConstants
{
    double weiss = -1.0;    // exponential y = c0·exp(c1·t): -1 / c1
    double logistic = -1.0; // exponential with offset y = c0·exp(c1·t) + c2: -1 / c1
    double glantz = -1.0;   // straight line of the slope against the level: -1 / c1
    RelaxationFault weiss_fault = RelaxationFault::TooFewPoints;
    RelaxationFault logistic_fault = RelaxationFault::TooFewPoints;
    RelaxationFault glantz_fault = RelaxationFault::TooFewPoints;
};

// Where the fall of `level` that begins at `from` ends, as the first sample past it (at most
// `end`): the fall runs while the level stays above `stop`, and only while it falls. A relaxation
// that a premature beat's upstroke interrupts before it reaches `stop` has ended where the level
// rises above its lowest point since `from` by more than the noise can make it (kFallTurnNoise
// noise SDs; any rise on a clean trace); the fall then keeps only its samples before the first
// that comes within kFallBottomNoise SDs of that lowest point, so that the turn's flat bottom,
// where the noise sets the level, does not bend the decay. `noise` is the trace's noise SD;
// `turned`, when given, says whether the fall ended by turning.
constexpr double kFallTurnNoise = 6.0;
constexpr double kFallBottomNoise = 4.0;
long FallEnd(const std::deque<float>& level, long from, long end, double stop, double noise,
             bool* turned = nullptr);

// The constants of a fall that turned before its stop level are kept only when the fall lasted
// its exponential constant (Weiss) or longer: on a shorter stretch the fits with an offset follow
// the noise (four samples falling through 1 mmHg of noise fit a constant of 2 ms for a relaxation
// of 30). Without the exponential constant, the others have the same fault.
void KeepOnlyALastingFall(RelaxationConstants& constants);

// The three constants of the samples (time[i], level[i], slope[i]). The exponential with offset
// is the least-squares fit of the levels themselves (its amplitude and offset solved for each
// decay time, the decay time searched), so that noise on the first and last samples does not
// set its offset. A constant is kept only when it lies within the fitted stretch: longer than
// one sample interval and no longer than the stretch's duration.
RelaxationConstants FitRelaxation(std::vector<double>& time, std::vector<double>& level, std::vector<double>& slope);

// Where `residual(tau)` is least over tau from e^lo to e^hi: a grid of 24 points even in log tau,
// narrowed by golden sections between the best point's neighbours (at most `sections` of them,
// until the bracket is narrower than `width` in log tau). NaN where the least lies at either end
// of the grid or no point of it is finite.
template <class Residual>
double LeastOverLogTau(const Residual& residual, double lo, double hi, int sections = 60, double width = 1e-6)
{
    constexpr int kGrid = 24;
    const auto tau_at = [&](int k) { return std::exp(lo + (hi - lo) * k / (kGrid - 1)); };
    int best = -1;
    double best_rss = 0.0;
    for (int k = 0; k < kGrid; ++k) {
        const double r = residual(tau_at(k));
        if (std::isfinite(r) && (best < 0 || r < best_rss)) {
            best = k;
            best_rss = r;
        }
    }
    if (best <= 0 || best >= kGrid - 1)
        return std::numeric_limits<double>::quiet_NaN();
    double left = std::log(tau_at(best - 1)), right = std::log(tau_at(best + 1));
    const double g = (std::sqrt(5.0) - 1.0) / 2.0;
    double x1 = right - g * (right - left), x2 = left + g * (right - left);
    double f1 = residual(std::exp(x1)), f2 = residual(std::exp(x2));
    for (int i = 0; i < sections && right - left > width; ++i) {
        if (f1 < f2) {
            right = x2;
            x2 = x1;
            f2 = f1;
            x1 = right - g * (right - left);
            f1 = residual(std::exp(x1));
        } else {
            left = x1;
            x1 = x2;
            f1 = f2;
            x2 = left + g * (right - left);
            f2 = residual(std::exp(x2));
        }
    }
    return std::exp((left + right) / 2.0);
}

// The logarithmic range of decay times an exponential's fit searches, from e^lo to e^hi, and how
// finely (see LeastOverLogTau).
struct TauGrid
{
    double lo, hi;
    int sections = 60;
    double width = 1e-6;
};
// The least-squares exponential y = a·exp(-(t - t[0]) / tau) + c of the first `n` samples
// (t[i], y[i]), with c = 0 unless `with_offset`: for each tau a and c solve the linear problem,
// and tau is the least residual's over `grid`. tau is not a number where that least lies at
// either end of the grid; the amplitude's sign is the caller's to judge (a rise fits a < 0).
struct ExponentialFit
{
    double tau = std::numeric_limits<double>::quiet_NaN();
    double amplitude = 0.0; // a
    double level = 0.0;     // c, the level the exponential heads to
    double residual = std::numeric_limits<double>::quiet_NaN();
};
ExponentialFit FitExponentialTowardsLevel(const std::vector<double>& t, const std::vector<double>& y, size_t n,
                                          const TauGrid& grid, bool with_offset = true);

// The decay time of the least-squares exponential y = a·exp(-t / tau) of the levels themselves,
// with an offset (+ c) when `offset`: noise on the levels, even a level below zero, does not bias
// it as a fit of their logarithms is. -1 with the fault when there is none within the stretch.
double FitExponentialDecay(const std::vector<double>& time, const std::vector<double>& level, bool offset,
                           RelaxationFault& fault);
// The decay time of the least-squares y = a·exp(-t / tau) of levels measured from the level the
// decay is known to be heading to. With that level known the fit has two unknowns, and a stretch
// shorter than its constant still fixes it: the constant is kept when its standard error (from
// the residual and the fit's curvature) is at most `precision` of it and it is longer than one
// sample interval, whatever the stretch's duration. -1 with the fault otherwise. `relative_error`,
// when given, receives that standard error over the constant (infinity where there is none).
double FitDecayToKnownLevel(const std::vector<double>& time, const std::vector<double>& level, double precision,
                            RelaxationFault& fault, double* relative_error = nullptr);
// The precision a decay constant fitted towards a known level is kept at: a standard error of a
// third of the 5 % a cell's decay is read to.
constexpr double kKnownLevelPrecision = 0.05 / 3.0;
// That precision for a decay of `samples` samples a time constant: the 5 % holds for 300 samples
// a constant or more (the 300 ms at 1000 a second of a cardiac cell); a fit's standard error grows
// as one over the square root of the samples it has, so a decay of fewer is read to 5 % times the
// root of how many fewer. At 100 a second a whole 300-ms decay under noise of 3 % of its height
// has a standard error of some 1.7 % (sd / height times the root of 8 / 30 samples), which the
// fixed third of 5 % refused in one draw of three, leaving its cells empty.
inline double KnownLevelPrecision(double samples)
{
    return kKnownLevelPrecision * std::sqrt(std::max(1.0, 300.0 / samples));
}
// The one level that several decays of a train all head to: the least-squares fit of
// y = a_i·exp(-t / tau) + c to every decay i at once (its own amplitude each, one constant and
// one level for all), each decay's levels one `step` apart from its first. The level c, or not a
// number when the fit has no minimum over the decay times it can resolve. `error`, when given,
// receives the level's standard error (from the curvature of the least residual over the level).
double CommonDecayLevel(const std::vector<std::vector<double>>& decays, double step, double* error = nullptr);
// The level each decay heads to on its own: entry i is CommonDecayLevel({decays[i]}, step), to
// the last bit, with several decays fitted side by side (their searches over tau in step) where
// one at a time would wait on each sum.
std::vector<double> DecayLevels(const std::vector<std::vector<double>>& decays, double step);

// The decay time of the straight line of the slopes against the levels (-1 / its slope), kept
// within [step, span] milliseconds; -1 with the fault otherwise.
double FitSlopeAgainstLevel(std::vector<double>& level, std::vector<double>& slope, double step, double span,
                            RelaxationFault& fault);
