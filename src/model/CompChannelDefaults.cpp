// New computed channels: the settings and unit texts a function starts with.
#include "model/CAcquisitionSettings.h"

#include "common/Constants.h"
#include "model/AdmittancePresets.h"

#include <wx/intl.h>

namespace {

void SetParams(CCompChannelSettings& s, double p1, double p2, double p3, double p4)
{
    s.m_param[1] = p1;
    s.m_param[2] = p2;
    s.m_param[3] = p3;
    s.m_param[4] = p4;
}

} // namespace

CCompChannelSettings CAcquisitionSettings::GetCompChannelSettings(int menu_id, int source_id,
                                                                  CChannelUnitsSettings* units)
{
    // The source's units record by the id's kind; the first analog record when there is none,
    // and the defaults of a new record when there is not even that.
    const CChannelUnitsSettings* source = GetChannelUnitsSettings(source_id);
    if (!source && !m_analog_units.empty())
        source = &m_analog_units[0];
    const CChannelUnitsSettings fallback;
    if (!source)
        source = &fallback;
    const wxString title = source->GetTitle();
    const wxString src = source->m_unit_name;

    CCompChannelSettings s;
    for (int& ch : s.m_raw_ch)
        ch = source_id;
    for (auto*& u : s.m_units)
        u = nullptr;
    s.m_param[0] = m_speed;

    const CCatalogueChoice choice = DecodeCompFnMenuId(menu_id);
    s.m_fn_type = choice.family;
    s.m_sub_fn_type = choice.family < 0 ? 0 : choice.item;
    s.m_label = CompFnChannelTitle(choice.label, title);
    s.m_fn_str = wxT("A");

    wxString unit = src;
    wxString default_unit = src;
    auto both = [&](const wxString& text) { unit = default_unit = text; };
    const int sub = s.m_sub_fn_type;
    switch (s.m_fn_type) {
    case COMP_FN_PERIODIC:
        s.m_param[3] = 60;
        s.m_param[4] = 3;
        switch (sub) {
        case 0: both(_("bpm")); break;
        case 1: both(_("Hz")); break;
        case 2: both(_("sec")); break;
        case 6: case 7: case 8: both(src + wxT("/s")); break;
        case 11: default_unit = wxT("#"); break;
        case 12: both(_("msec")); break;
        default: break;
        }
        break;
    case COMP_FN_INTEGRAL:
        both(src + wxT(".s"));
        break;
    case COMP_FN_DERIVATIVE:
        both(src + wxT("/s"));
        break;
    case COMP_FN_SPIROMETRY:
        switch (sub) {
        case 3: case 4:
            both(_("L/min/kg"));
            s.m_param[3] = 50;
            s.m_param[4] = 2;
            s.m_extra_param = {100, sub == 3 ? 21.0 : 0.04};
            break;
        case 5:
            both(wxT("#"));
            s.m_param[1] = 10; // averaging time, s
            s.m_param[2] = 50; // chamber flow rate, ml/min
            s.m_param[3] = 0;  // from the VO2 and VCO2 channels
            s.m_param[4] = 8;  // delta time, min
            s.m_extra_param.clear();
            break;
        case 6:
            both(_("Watts"));
            s.m_param[1] = 0;
            s.m_extra_param.clear();
            break;
        case 0: case 1: case 2: case 7: case 8:
            both(_("liters"));
            SetParams(s, -1, 0, 5, 0.45);
            s.m_extra_param = {760, 0, 0, sub == 8 ? 1.0 : 0.0};
            break;
        default: break;
        }
        break;
    case COMP_FN_CHANNEL_MATH:
        s.m_extra_param.assign(4, static_cast<double>(source_id));
        break;
    case COMP_FN_FILTER:
        if (sub == 1)
            SetParams(s, 60, 1, 51, 0);
        else
            SetParams(s, m_speed / 2, 0, 51, 0);
        break;
    case COMP_FN_SMOOTHING:
        SetParams(s, 1, 0, 3, 0);
        break;
    case COMP_FN_POWER:
        SetParams(s, m_speed / 2, 0, 51, 2);
        break;
    case COMP_FN_EEG: {
        // Band edges of the EEG bands; the delta band's lower edge is the float 0.1 widened.
        static const double bands[7][2] = {{12, 8}, {40, 12}, {7, 4}, {3, static_cast<double>(0.1f)},
                                           {15, 12}, {18, 15}, {40, 18}};
        if (sub >= 0 && sub < 7) {
            SetParams(s, bands[sub][0], bands[sub][1], 51, 0);
        } else {
            both(src + wxT("*") + src);
            s.m_param[3] = 51;
            s.m_param[4] = 0;
        }
        break;
    }
    case COMP_FN_DIGITAL_INPUT:
        both(wxT("#"));
        break;
    case COMP_FN_PVLOOP:
        switch (sub) {
        case 0: case 1:
            both(_("uL"));
            SetParams(s, 0, 1, 1, 1);
            s.m_extra_param = {1, 1, 4};
            break;
        case 2: case 3: case 4:
            both(sub == 2 ? _("uL") : _("uS"));
            SetParams(s, admittance::kNewSigmaEpsilon, 0, admittance::kNewGbEs, admittance::kNewGbEd);
            s.m_extra_param = admittance::NewEntryExtraParams();
            break;
        case 5: both(_("uL")); break;
        default: break;
        }
        break;
    case COMP_FN_TIME_SHIFT:
        s.m_param[1] = 0;
        break;
    case COMP_FN_EVENT_MARKER:
        both(wxT("#"));
        s.m_param[1] = 0;
        break;
    case COMP_FN_SONOMICROMETRY:
        if (sub == 0)
            both(_("ml"));
        break;
    case COMP_FN_PVLOOP_TOOLBAR:
        if (sub >= 0 && sub < ONLINE_PVLOOP_COLUMNS)
            both(Online_PVLOOP_Units[sub]);
        break;
    case COMP_FN_BP_TOOLBAR:
        if (sub >= 0 && sub < ONLINE_BP_COLUMNS)
            both(Online_BP_Units[sub]);
        break;
    case COMP_FN_MB_TOOLBAR:
        if (sub >= 0 && sub < ONLINE_MB_COLUMNS)
            both(Online_MB_Units[sub]);
        break;
    case COMP_FN_MC_TOOLBAR:
        if (sub >= 0 && sub < ONLINE_MC_COLUMNS)
            both(Online_MC_Units[sub]);
        break;
    default:
        break;
    }
    if (units) {
        units->m_unit_name = unit;
        units->m_default_unit_name = default_unit;
    }
    return s;
}
