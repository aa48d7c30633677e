/*
 * Adapts the main chart's function set-up to the preferences page. PrefFunctionSetupFor starts
 * from the chart's choice, overrides it by dialog type, and only then derives whether a working
 * copy is needed. TemplateFromExtra scales a stored template to fractions of the source channel's
 * range.
 */
#include "prefs/PrefFunctionSetup.h"

#include <wx/intl.h>

#include "model/CCompChannelSettings.h"

namespace prefsfunctions {

using chartfunctions::EDialogForm;
using chartfunctions::EFunctionDialog;
using chartfunctions::EStore;

namespace {

// The periodic set-up filled with the record and the channel's units, without samples.
chartfunctions::CFunctionSetup PeriodicWithoutSamples()
{
    // Starts from function 1, sub-function 0, whatever the record holds, so both periodic dialogs
    // end up with the same set-up.
    chartfunctions::CFunctionSetup s = chartfunctions::FunctionSetupFor(1, 0);
    s.form = EDialogForm::Samples;
    s.needs_raw = false;
    s.needs_samples = false;
    return s;
}

} // namespace

CPrefFunctionSetup PrefFunctionSetupFor(const CCompChannelSettings& record)
{
    const int function = record.m_fn_type;
    const int sub = record.m_sub_fn_type;
    CPrefFunctionSetup p;
    p.setup = chartfunctions::FunctionSetupFor(function, sub);
    switch (p.setup.dialog) {
    case EFunctionDialog::Periodic:
    case EFunctionDialog::PeriodicHrv: p.setup = PeriodicWithoutSamples(); break;
    case EFunctionDialog::Vo2: p.setup = {}; break;
    case EFunctionDialog::MultiPoint:
        p.setup = {};
        // wxTRANSLATE only marks the text for the catalogue; the lookup is left to whoever shows
        // it.
        p.message = wxTRANSLATE("Please setup the Channel from the main window");
        break;
    case EFunctionDialog::AutoCorrelation:
        p.setup.needs_raw = false;
        p.setup.needs_samples = false;
        // An empty parameter list means no template, so the set-up is cleared and only the message
        // remains.
        if (record.m_extra_param.empty()) {
            p.setup = {};
            p.message = wxTRANSLATE("Error: Please setup the Channel from the main window");
        } else {
            p.template_from_record = true;
        }
        break;
    case EFunctionDialog::Template: p.setup.needs_raw = false; break;
    case EFunctionDialog::NotImplemented:
        p.message = "Not Yet Implemented";
        p.translate_message = false;
        break;
    default: break;
    }
    // Read after the switch because several cases replace the whole set-up, and its store with it.
    const EStore store = p.setup.store;
    p.working_copy = store == EStore::Record || store == EStore::OnlineRecord || store == EStore::Parameter;
    return p;
}

std::vector<float> TemplateFromExtra(const std::vector<double>& extra, double ymax, double ymin, float& range,
                                     float& minimum)
{
    const float top = static_cast<float>(ymax);
    minimum = static_cast<float>(ymin);
    range = top - minimum;
    std::vector<float> values;
    values.reserve(extra.size());
    for (double e : extra)
        values.push_back(range != 0.0f ? (static_cast<float>(e) - minimum) / range : 0.0f);
    return values;
}

} // namespace prefsfunctions
