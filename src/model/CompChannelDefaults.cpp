// New computed channels: the settings and unit texts a function starts with.
#include "model/CAcquisitionSettings.h"

#include "common/Constants.h"
#include "common/FunctionCatalogue.h"
#include "model/CChannelUnitsSettings.h"
#include "model/AdmittancePresets.h"
#include "model/UnitsMath.h"

#include <wx/intl.h>

namespace {

// Leaves parameter 0 alone, since GetCompChannelSettings has already put the speed there.
void SetParams(CCompChannelSettings& s, double p1, double p2, double p3, double p4)
{
    s.m_param[1] = p1;
    s.m_param[2] = p2;
    s.m_param[3] = p3;
    s.m_param[4] = p4;
}

// The unit a function of `fn`/`sub` gives a channel whose source is in `source_unit`, when it
// follows from the source's unit; false for functions whose unit does not (or that the user
// sets in the function's own dialog).
bool SourceDerivedUnit(int fn, int sub, const wxString& source_unit, wxString& unit)
{
    // HasDerivedForm calls this with a marker character as the source unit, so each case that
    // returns true must have source_unit in its result. The units must also agree with those
    // GetCompChannelSettings gives a new channel, or FollowSource would not recognise them. When
    // the answer is false, unit is untouched.
    switch (fn) {
    case COMP_FN_INTEGRAL: unit = source_unit + wxT(".s"); return true;
    case COMP_FN_DERIVATIVE: unit = source_unit + wxT("/s"); return true;
    case COMP_FN_PERIODIC:
        // Items 6 to 8 are rates of the source's unit; items such as 0 (bpm) and 1 (Hz) have units
        // that do not follow the source.
        if (sub < 6 || sub > 8)
            return false;
        unit = source_unit + wxT("/s");
        return true;
    case COMP_FN_EEG:
        // Items 0 to 6 keep the source's unit and the others square it, so mV becomes mV*mV.
        unit = sub >= 0 && sub < 7 ? source_unit : source_unit + wxT("*") + source_unit;
        return true;
    case COMP_FN_FILTER:
    case COMP_FN_SMOOTHING:
    case COMP_FN_POWER:
    case COMP_FN_TIME_SHIFT: unit = source_unit; return true;
    default: return false;
    }
}

// Whether `unit` has the form SourceDerivedUnit gives for some source unit.
bool HasDerivedForm(int fn, int sub, const wxString& unit)
{
    // Derives the unit of a control character and cuts the result where that character comes out.
    // For the derivative this leaves an empty head and the tail "/s", so mmHg/s has the form and
    // mmHg does not.
    wxString marker;
    if (!SourceDerivedUnit(fn, sub, wxT("\x01"), marker))
        return false;
    const int at = marker.Find(wxT('\x01'));
    const wxString head = marker.Left(static_cast<size_t>(at));
    const wxString tail = marker.Mid(static_cast<size_t>(at) + 1);
    if (tail.Contains(wxT("\x01"))) {
        // The square form "<u>*<u>".
        const int star = unit.Find(wxT('*'));
        // Both sides of the first star must be equal: mV*mV passes, mV*V does not.
        return star != wxNOT_FOUND && unit.Left(static_cast<size_t>(star)) == unit.Mid(static_cast<size_t>(star) + 1);
    }
    // For functions that hand the unit on, such as smoothing, head and tail are both empty and any
    // text passes.
    return unit.length() >= head.length() + tail.length() && unit.StartsWith(head) && unit.EndsWith(tail);
}

} // namespace

// Brings the label and the unit into line with the source's present title and unit. The two are
// judged apart, so either can change alone; true means that at least one did. Without a source
// nothing happens.
bool CCompChannelSettings::FollowSource(CChannelUnitsSettings* own_units)
{
    const CChannelUnitsSettings* source = m_units[0];
    if (!source)
        return false;
    bool changed = false;
    // The label "short name(source title)": the short name never holds a bracket.
    const int open = m_label.Find(wxT('('));
    // A label of any other form is kept. The cut is at the first bracket, so a source title with
    // brackets of its own is replaced whole.
    if (open > 0 && m_label.EndsWith(wxT(")"))) {
        const wxString label = CompFnChannelTitle(m_label.Left(static_cast<size_t>(open)), source->GetTitle());
        if (label != m_label) {
            m_label = label;
            changed = true;
        }
    }
    wxString unit;
    // The unit follows only while it equals its default and has the form this function derives. A
    // derivative channel in mmHg/s whose source now reads kPa goes to kPa/s, while one whose unit
    // was changed apart from its default is left alone.
    if (own_units && own_units->m_unit_name == own_units->m_default_unit_name &&
        HasDerivedForm(m_fn_type, m_sub_fn_type, own_units->m_unit_name) &&
        SourceDerivedUnit(m_fn_type, m_sub_fn_type, source->m_unit_name, unit) && unit != own_units->m_unit_name) {
        own_units->m_unit_name = unit;
        // The default must move along: if it stayed behind, the next call would find the two names
        // different and stop following.
        own_units->m_default_unit_name = unit;
        changed = true;
    }
    return changed;
}

// Converts the channel's display range after the source's calibration has changed. The source must
// already hold the new slope and offset, and the caller passes the old ones. On false the range is
// as it was.
bool CCompChannelSettings::FollowSourceRange(CChannelUnitsSettings* own_units, double old_slope,
                                             double old_offset) const
{
    const CChannelUnitsSettings* source = m_units[0];
    if (!source || !own_units || own_units->m_unit_name != own_units->m_default_unit_name ||
        !HasDerivedForm(m_fn_type, m_sub_fn_type, own_units->m_unit_name))
        return false;
    const double slope = source->m_cal_slope;
    const double offset = source->m_cal_offset;
    if (slope == old_slope && offset == old_offset)
        return false;
    // The part of the new values that a change of level does not reach: 0 for a channel that keeps
    // only the source's changes.
    bool passes_level = false;
    int power = 1;
    // Decides whether the source's offset matters. Time shift and smoothing keep the level; filter
    // and power keep it only while parameter 2 is not above 0. The functions under default, such
    // as the derivative, count as keeping changes only.
    switch (m_fn_type) {
    case COMP_FN_TIME_SHIFT:
    case COMP_FN_SMOOTHING: passes_level = true; break;
    case COMP_FN_FILTER:
    case COMP_FN_POWER: passes_level = !(m_param[2] > 0.0); break;
    // The same split as in SourceDerivedUnit: items outside 0 to 6 are in the squared unit, so
    // their range goes with the square of the slope.
    case COMP_FN_EEG: power = m_sub_fn_type >= 0 && m_sub_fn_type < 7 ? 1 : 2; break;
    default: break;
    }
    // Worked on as copies, so a failed conversion does not touch the record.
    double max = own_units->m_scale_max;
    double min = own_units->m_scale_min;
    // When the source's slope goes from 2 to 3, a channel that passes the level converts with 2
    // and 3 and both offsets, a squared one with 4 and 9 and offsets of 0.
    if (passes_level) {
        if (!unitsmath::ConvertDisplayRange(max, min, old_slope, old_offset, slope, offset))
            return false;
    } else {
        // Changes only: the new slope over the old one (squared for a squared channel), about 0.
        if (!unitsmath::ConvertDisplayRange(max, min, power == 2 ? old_slope * old_slope : old_slope, 0.0,
                                            power == 2 ? slope * slope : slope, 0.0))
            return false;
    }
    if (max == own_units->m_scale_max && min == own_units->m_scale_min)
        return false;
    own_units->m_scale_max = max;
    own_units->m_scale_min = min;
    return true;
}

// Builds the starting settings of a new computed channel from a menu entry and a source channel.
// The source is kept by id only: the unit pointers leave here null, and FollowSource and
// FollowSourceRange do nothing until the first of them is set.
CCompChannelSettings CAcquisitionSettings::GetCompChannelSettings(int menu_id, int source_id,
                                                                  CChannelUnitsSettings* units)
{
    // The source's units record by the id's kind; the first analog record when there is none,
    // and the defaults of a new record when there is not even that.
    const CChannelUnitsSettings* source = GetChannelUnitsSettings(source_id);
    if (!source && !m_analog_units.empty())
        source = &m_analog_units[0];
    // Declared outside the if because source may still point to it in the lines below.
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
    // GetOnlineCalcData hands this parameter out as the sample rate.
    s.m_param[0] = m_speed;

    const CCatalogueChoice choice = DecodeCompFnMenuId(menu_id);
    s.m_fn_type = choice.family;
    s.m_sub_fn_type = choice.family < 0 ? 0 : choice.item;
    s.m_label = CompFnChannelTitle(choice.label, title);
    s.m_fn_str = wxT("A");

    // A case that sets no unit, such as filter or smoothing, leaves the channel in the source's
    // unit. The helper both sets unit and default together, which matters because FollowSource
    // gives up on a unit that differs from its default.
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
            // Items 3 and 4 start alike except for the second extra value.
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
        // The extra parameters of this function carry channel ids as doubles; all four start at
        // the source.
        s.m_extra_param.assign(4, static_cast<double>(source_id));
        break;
    case COMP_FN_FILTER:
        // Items other than 1 start at half the sampling speed, the highest frequency the samples
        // can carry: 200 at a speed of 400. Their 0 in parameter 2 makes FollowSourceRange treat
        // the level as passed, while the 1 of item 1 does not.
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
        // The test also guards the table index. A row holds the upper edge, then the lower, so
        // item 0 gets 12 and 8 as parameters 1 and 2. The other items get no band edges here, only
        // their squared unit and parameters 3 and 4.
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
        // Guards the table of column units; an item outside it keeps the source's unit. The three
        // toolbar cases below work alike.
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
    // A caller that wants only the settings can pass null. Nothing but the two unit names is
    // written, so the record's scale and calibration remain the caller's business.
    if (units) {
        units->m_unit_name = unit;
        units->m_default_unit_name = default_unit;
    }
    return s;
}
