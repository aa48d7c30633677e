// Which set-up the Channel page of the preferences opens for a computed channel. The choice is the
// main chart's (chartfunctions::FunctionSetupFor), with what differs on the page: the page has no
// display channels, so the set-ups that read the source channel's samples get none (periodic),
// get the template stored in the record (autocorrelation) or only say where to set the channel up
// (multipoint calibration, autocorrelation without a template), and the VO2 outputs, which are set
// up from the main chart, open nothing.
#pragma once

#include <vector>

#include "graphs/FunctionSetupDispatch.h"

class CCompChannelSettings;

namespace prefsfunctions {

struct CPrefFunctionSetup
{
    chartfunctions::CFunctionSetup setup;
    // The set-up edits a working copy of the computed record, which is stored back afterwards
    // (also after Cancel).
    bool working_copy = false;
    // A message shown in place of a dialog (untranslated; empty: none).
    const char* message = "";
    // The message passes through the translation lookup.
    bool translate_message = true;
    // The autocorrelation set-up takes the template held in the record's extra parameters.
    bool template_from_record = false;
};

// The set-up of `record`'s function and sub-function.
CPrefFunctionSetup PrefFunctionSetupFor(const CCompChannelSettings& record);

// The autocorrelation template of `extra` on a source channel showing `ymin` to `ymax`: each value
// as a fraction of the range from the bottom. `range` and `minimum` receive the range and ymin.
std::vector<float> TemplateFromExtra(const std::vector<double>& extra, double ymax, double ymin, float& range,
                                     float& minimum);

} // namespace prefsfunctions
