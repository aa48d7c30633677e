/*
 * Holds the family texts of the computed functions and turns menu ids back into a function number,
 * an item number and a label. The texts stay untranslated in the tables; a text is translated
 * first and split afterwards, so positions in the translation decide which item an id means. The
 * menu builder and the decoder both count items from a family's first id and have to stay in step.
 * Ids above the families' end value are looked up in the table of toolbar outputs instead.
 */
#include "common/FunctionCatalogue.h"

#include <wx/translation.h>

#include "common/ResultLabels.h"

// Each text is one catalogue message: a translation must keep the ";" and "," split points and
// every blank that belongs to an item.
const wxString m_Comp_fn_Categories[COMP_FN_FAMILY_COUNT] = {
    wxTRANSLATE("Raw"),
    wxTRANSLATE("Periodic;Rate,Frequency,Period,CyclicMax,CyclicMin,CyclicMean,Max dV/dt,"
                "Min dV/dt,Mean dV/dt,RMS,Max-Min,Count, Delta P-P"),
    wxTRANSLATE("Integral;Standard,Absolute,Positive,Negative"),
    wxTRANSLATE("Derivative"),
    wxTRANSLATE("Spirometry;ATP Vol.- HumanBody,ATP Vol.- Syringe,STPD Vol.-HumanBody,"
                "VO2-Breath-by-Breath,VCO2-Breath-by-Breath,RER or RQ,Energy Estimate,"
                "BTPS Vol.Human,STPD Vol. Mixing Chamber"),
    wxTRANSLATE("MultiPoint Calibration"),
    wxTRANSLATE("Channel Math"),
    wxTRANSLATE("Filter;FIR Filter,Notch Filter"),
    wxTRANSLATE("Smoothing"),
    wxTRANSLATE("AutoCorrelation"),
    wxTRANSLATE("Power"),
    wxTRANSLATE("Cardiac;Lead III,Lead aVR,Lead aVL,Lead aVF,Angle,HRV Low Power,"
                "HRV High Power,HRV Total Power,QRS detector"),
    wxTRANSLATE("EEG;Alpha,Beta,Theta,Delta,Beta Low,Beta Mid,Beta High,Alpha Power,Beta Power,"
                "Theta Power,Delta Power,Beta Low Power,Beta Mid Power,Beta High Power,"),
    wxTRANSLATE("Gain Telegraph"),
    wxTRANSLATE("DigitalInput;Raw,Frequency,Period,Time On,Time Off,Dutycycle,Count"),
    wxTRANSLATE("CrossTimeChannelCalculation"),
    wxTRANSLATE("TemplateMatch"),
    wxTRANSLATE("PVLoop;Parallel Volume,Vol.-Baan's Equation,Admittance Volume,"
                "Blood Conductance,Muscle Conductance,Wall Stress"),
    wxTRANSLATE("TimeShift Channel"),
    wxTRANSLATE("Event Marker; E1,E2,E3,E4"),
    wxTRANSLATE("Sonomicrometry;Volume, Remove Outliers"),
};

// Must keep the family order and item order of m_Comp_fn_Categories, because one item number
// indexes both. Id 20002 is family 1, item 1: "Frequency" in the long text, "P.Freq." here.
const wxString m_Comp_fn_Categories_ShortForm[COMP_FN_FAMILY_COUNT] = {
    wxTRANSLATE("Raw"),
    wxTRANSLATE("Periodic;P.Rate,P.Freq.,P.Period,P.CyclicMax,P.CyclicMin,P.CyclicMean,"
                "P.Max dV/dt,P.Min dV/dt,P.Mean dV/dt, P.RMS,P.Max-Min, P.Count, Delta P-P"),
    wxTRANSLATE("Integral;Std. Int.,Abs. Int.,Pos. Int.,Neg. Int."),
    wxTRANSLATE("Derivative"),
    wxTRANSLATE("Spirometry;ATP Vol.Human,ATP Vol.Syringe,STPD Vol.Human,VO2-BbyB,VCO2-BbyB,"
                "RER or RQ,Watts,BTPS Vol.Human,STPD Vol.MC"),
    wxTRANSLATE("MP Cal."),
    wxTRANSLATE("Ch. Math"),
    wxTRANSLATE("Filter;FIR Filter,Notch Filter"),
    wxTRANSLATE("Smoothing"),
    wxTRANSLATE("AutoCorrelation"),
    wxTRANSLATE("Power"),
    wxTRANSLATE("Cardiac;Lead III,Lead aVR,Lead aVL,Lead aVF,Angle,HRV LP,HRV HP,HRV TP,QRS"),
    wxTRANSLATE("EEG;Alpha,Beta,Theta,Delta,Beta Low,Beta Mid,Beta High,Alpha Power,Beta Power,"
                "Theta Power,Delta Power,Beta LP,Beta MP,Beta HP,"),
    wxTRANSLATE("Gain Telegraph"),
    wxTRANSLATE("DigitalInput;Din:Raw,Din:Freq,Din:Period,Din:TimeOn,Din:TimeOff,Din:Dutycycle,"
                "Din:Count"),
    wxTRANSLATE("XTimeCh"),
    wxTRANSLATE("Template"),
    wxTRANSLATE("PVLoop;V_p,V_Baan,V_admit,Gb,Gm,Stress"),
    wxTRANSLATE("TimeShift"),
    wxTRANSLATE("Event Marker; E1,E2,E3,E4"),
    wxTRANSLATE("Sonomicrometry;Vol, Remove Outliers"),
};

// Refers to the long texts, so a decode without label texts of its own gives long names. The start
// ids hold one value more than there are families, 20081, which closes the last range.
const CFnCatalogue COMP_FN_CATALOGUE = {m_Comp_fn_Categories, m_Comp_fn_NumSubCategories,
                                        m_Comp_fn_MENU_ID_START, COMP_FN_FAMILY_COUNT};

// In each row decodeLast is submenuId + lastOffered, as in 22193 + 19 = 22212, and decodeFirst is
// submenuId + 1. Column 1 therefore decodes although the menu begins at column 2. A change to the
// offered columns has to move these limits too.
const CToolbarOutputFamily COMP_FN_TOOLBAR_OUTPUTS[TOOLBAR_OUTPUT_FAMILY_COUNT] = {
    {COMP_FN_PVLOOP_TOOLBAR, 22193, wxTRANSLATE("PV Loop Toolbar"), 2, 19, 22194, 22212,
     Online_PVLOOP_Long_Labels, Online_PVLOOP_Short_Labels, ONLINE_PVLOOP_COLUMNS},
    {COMP_FN_BP_TOOLBAR, 22214, wxTRANSLATE("BP Toolbar"), 2, 16, 22215, 22230,
     Online_BP_Long_Labels, Online_BP_Short_Labels, ONLINE_BP_COLUMNS},
    {COMP_FN_MB_TOOLBAR, 22232, wxTRANSLATE("M-BbyB Toolbar"), 2, 12, 22233, 22244,
     Online_MB_Long_Labels, Online_MB_Short_Labels, ONLINE_MB_COLUMNS},
    {COMP_FN_MC_TOOLBAR, 22246, wxTRANSLATE("M-MixChamber Toolbar"), 2, 11, 22247, 22257,
     Online_MC_Long_Labels, Online_MC_Short_Labels, ONLINE_MC_COLUMNS},
};

std::vector<wxString> SplitCatalogueText(const wxString& text)
{
    std::vector<wxString> tokens;
    wxString current;
    for (wxString::const_iterator it = text.begin(); it != text.end(); ++it)
    {
        const wxUniChar c = *it;
        if (c == ';' || c == ',')
        {
            tokens.push_back(current);
            current.clear();
        }
        else
        {
            current += c;
        }
    }
    // The last token has no delimiter after it, so the loop has not stored it yet.
    tokens.push_back(current);
    // Delimiters at the very end leave empty tokens behind: they are not items.
    while (tokens.size() > 1 && tokens.back().empty())
        tokens.pop_back();
    // The trimming above stops at one token, so an empty text, or one of delimiters only, still
    // holds an empty token here. Callers rely on getting an empty list for it.
    if (tokens.size() == 1 && tokens.front().empty())
        tokens.clear();
    return tokens;
}

// Numbers the items by position: "Integral;Standard,Absolute,Positive,Negative" with first id
// 20014 gives Standard 20014 up to Negative 20017. A fifth item would get 20018, which
// FindCatalogueFamily assigns to the next family.
CCatalogueMenuFamily CatalogueMenuFamily(const wxString& translatedText, int numSubCategories, int menuIdStart)
{
    CCatalogueMenuFamily family;
    family.id = menuIdStart;
    if (numSubCategories == 0)
    {
        family.title = translatedText;
        return family;
    }
    // Set before the split, so a text without tokens still gives a submenu, with no title and no
    // items.
    family.submenu = true;
    const std::vector<wxString> tokens = SplitCatalogueText(translatedText);
    if (tokens.empty())
        return family;
    family.title = tokens.front();
    family.items.reserve(tokens.size() - 1);
    for (size_t k = 1; k < tokens.size(); ++k)
        family.items.push_back({menuIdStart + static_cast<int>(k - 1), tokens[k]});
    return family;
}

wxString CatalogueFamilyName(const wxString& translatedText, int numSubCategories)
{
    if (numSubCategories == 0)
        return translatedText;
    const std::vector<wxString> tokens = SplitCatalogueText(translatedText);
    return tokens.empty() ? wxString() : tokens.front();
}

wxString CatalogueItemLabel(const wxString& translatedText, int numSubCategories, int item)
{
    if (numSubCategories == 0)
        return translatedText;
    const std::vector<wxString> tokens = SplitCatalogueText(translatedText);
    if (tokens.empty())
        return wxString();
    // Out-of-range items are clamped rather than refused: a negative one becomes item 0, one past
    // the end gets the last token, and a text with only a title gives that title.
    if (item < 0)
        item = 0;
    const size_t index = static_cast<size_t>(item) + 1;
    return index < tokens.size() ? tokens[index] : tokens.back();
}

int FindCatalogueFamily(const CFnCatalogue& catalogue, int menuId)
{
    // Ranges are half open, and reading entry f + 1 is valid for the last family because of the
    // extra end value. Id 20013 belongs to family 1, 20014 to family 2, and 20081 to none.
    for (int f = 0; f < catalogue.families; ++f)
        if (catalogue.menuIdStart[f] <= menuId && menuId < catalogue.menuIdStart[f + 1])
            return f;
    return -1;
}

CCatalogueChoice DecodeCatalogueMenuId(const CFnCatalogue& catalogue, int menuId,
                                       const wxString* labelTexts)
{
    CCatalogueChoice choice;
    const int f = FindCatalogueFamily(catalogue, menuId);
    if (f < 0)
        return choice;
    // Label texts passed in need an entry for every family of the catalogue, in the same order,
    // since f indexes them unchecked.
    const wxString* texts = labelTexts ? labelTexts : catalogue.texts;
    choice.family = f;
    choice.item = menuId - catalogue.menuIdStart[f];
    choice.label = CatalogueItemLabel(wxGetTranslation(texts[f]), catalogue.numSubCategories[f],
                                      choice.item);
    return choice;
}

CCatalogueChoice DecodeCompFnMenuId(int menuId)
{
    // The end value 20081 itself goes to the catalogue search, which returns -1 for it.
    if (menuId > m_Comp_fn_MENU_ID_START[COMP_FN_FAMILY_COUNT])
    {
        CCatalogueChoice choice;
        for (const CToolbarOutputFamily& row : COMP_FN_TOOLBAR_OUTPUTS)
        {
            // Ids between the rows, such as 22213, match no row and leave the family at -1. Id
            // 22195 matches the first row and gives family 100, item 2.
            if (menuId < row.decodeFirst || menuId > row.decodeLast)
                continue;
            choice.family = row.function;
            choice.item = menuId - row.submenuId;
            // Keeps the index inside the label table; family and item stay set even when the label
            // is left empty.
            if (choice.item >= 0 && choice.item < row.columns)
                choice.label = row.shortLabels[choice.item];
            break;
        }
        return choice;
    }
    return DecodeCatalogueMenuId(COMP_FN_CATALOGUE, menuId, m_Comp_fn_Categories_ShortForm);
}

wxString CompFnChannelTitle(const wxString& shortName, const wxString& sourceTitle)
{
    // No blank is added: "P.Rate" and "Pressure" give "P.Rate(Pressure)".
    return shortName + "(" + sourceTitle + ")";
}
