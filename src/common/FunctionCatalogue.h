// The catalogue of computed functions and the menu ids of the function catalogues.
//
// A catalogue is a set of families. A family text is either a plain name or a title, ";" and the
// item names separated by ","; the text is translated as one message and then split at ";" and
// "," (SplitCatalogueText), so a translation keeps the split points. Family f owns the menu ids
// from its first id up to one less than the next family's first id; item j has the first id + j,
// and the family's submenu carries the first id too.
//
// Menu ids of all function catalogues (this file and WindowFunctions.h), without overlap:
//   20000..20080  computed-function families 0..20
//   20083..20784  analysis-window functions
//   20787..21488  XY-window functions
//   21491..22192  FFT-window functions
//   22193..22257  toolbar-output families 100..103 (result-bar values as computed channels)
#pragma once

#include <vector>

#include <wx/string.h>

inline constexpr int CATALOGUE_MENU_ID_FIRST = 20000;
inline constexpr int CATALOGUE_MENU_ID_LAST = 22257;

// One catalogue: `families` texts with their sub-function counts (only zero or non-zero matters)
// and first menu ids, the latter followed by one end value.
struct CFnCatalogue
{
    const wxString* texts;
    const int* numSubCategories;
    const int* menuIdStart; // families + 1 entries
    int families;
};

// A menu id decoded against a catalogue. `family` is -1 (and `item` 0, `label` empty) when the id
// belongs to no family.
struct CCatalogueChoice
{
    int family = -1;
    int item = 0;
    wxString label;
};

// Splits an already translated family text at every ";" and ",". Token 0 is the title, token
// j + 1 is item j. Adjacent delimiters give an empty token; delimiters at the very end give no
// trailing empty token; tokens keep their blanks.
std::vector<wxString> SplitCatalogueText(const wxString& text);

// One family of a catalogue as a menu offers it: a single item (the whole text under the family's
// first id) for a family without sub-functions, otherwise a submenu under the first id titled with
// token 0, whose items are the further tokens with the ids first id + 0, + 1, … The sub-function
// count only chooses between the two forms; the items come from the tokens.
struct CCatalogueMenuItem
{
    int id;
    wxString label;
};
struct CCatalogueMenuFamily
{
    bool submenu = false;
    int id = 0;
    wxString title; // the submenu's title, or the single item's label
    std::vector<CCatalogueMenuItem> items;
};
CCatalogueMenuFamily CatalogueMenuFamily(const wxString& translatedText, int numSubCategories, int menuIdStart);

// The name of a family in lists: the title when it has sub-functions, otherwise the whole text.
// Works on the translated text.
wxString CatalogueFamilyName(const wxString& translatedText, int numSubCategories);

// The label of item `item` of a translated family text: the whole text for a family without
// sub-functions; otherwise token item + 1, or the last token when the text has fewer items.
wxString CatalogueItemLabel(const wxString& translatedText, int numSubCategories, int item);

// The family that owns `menuId` in `catalogue`, or -1.
int FindCatalogueFamily(const CFnCatalogue& catalogue, int menuId);

// Decodes `menuId` against `catalogue`; the label is taken from the translated text of the same
// family in `labelTexts` (the catalogue's own texts when null).
CCatalogueChoice DecodeCatalogueMenuId(const CFnCatalogue& catalogue, int menuId,
                                       const wxString* labelTexts = nullptr);

// ---------------------------------------------------------------------------------------------
// Computed functions: 21 families, numbered as the function number of a computed channel.

inline constexpr int COMP_FN_FAMILY_COUNT = 21;
// Family texts and the same texts with the short item names used in channel titles.
extern const wxString m_Comp_fn_Categories[COMP_FN_FAMILY_COUNT];
extern const wxString m_Comp_fn_Categories_ShortForm[COMP_FN_FAMILY_COUNT];
inline constexpr int m_Comp_fn_NumSubCategories[COMP_FN_FAMILY_COUNT] = {
    0, 13, 4, 0, 9, 0, 0, 2, 0, 0, 0, 9, 14, 0, 7, 0, 0, 6, 0, 4, 2,
};
inline constexpr int m_Comp_fn_MENU_ID_START[COMP_FN_FAMILY_COUNT + 1] = {
    20000, 20001, 20014, 20018, 20019, 20028, 20029, 20030, 20032, 20033, 20034,
    20035, 20044, 20058, 20059, 20066, 20067, 20068, 20074, 20075, 20079, 20081,
};
extern const CFnCatalogue COMP_FN_CATALOGUE;

// Function numbers of the families.
enum ECompFunction
{
    COMP_FN_RAW = 0,
    COMP_FN_PERIODIC = 1,
    COMP_FN_INTEGRAL = 2,
    COMP_FN_DERIVATIVE = 3,
    COMP_FN_SPIROMETRY = 4,
    COMP_FN_MULTIPOINT_CAL = 5,
    COMP_FN_CHANNEL_MATH = 6,
    COMP_FN_FILTER = 7,
    COMP_FN_SMOOTHING = 8,
    COMP_FN_AUTOCORRELATION = 9,
    COMP_FN_POWER = 10,
    COMP_FN_CARDIAC = 11,
    COMP_FN_EEG = 12,
    COMP_FN_GAIN_TELEGRAPH = 13,
    COMP_FN_DIGITAL_INPUT = 14,
    COMP_FN_CROSS_TIME = 15,
    COMP_FN_TEMPLATE_MATCH = 16,
    COMP_FN_PVLOOP = 17,
    COMP_FN_TIME_SHIFT = 18,
    COMP_FN_EVENT_MARKER = 19,
    COMP_FN_SONOMICROMETRY = 20,
    COMP_FN_PVLOOP_TOOLBAR = 100,
    COMP_FN_BP_TOOLBAR = 101,
    COMP_FN_MB_TOOLBAR = 102,
    COMP_FN_MC_TOOLBAR = 103,
};

// The families 100 to 103 offer the values of the online result bars as computed channels. Their
// items are the columns of the result tables (ResultLabels.h): the menu offers columns
// firstOffered..lastOffered under id submenuId + column; decoding accepts the ids
// decodeFirst..decodeLast, and the sub-function number is the id minus submenuId.
struct CToolbarOutputFamily
{
    int function;
    int submenuId;
    const char* title; // translated at use
    int firstOffered;
    int lastOffered;
    int decodeFirst;
    int decodeLast;
    const wxString* longLabels;
    const wxString* shortLabels;
    int columns;
};
inline constexpr int TOOLBAR_OUTPUT_FAMILY_COUNT = 4;
extern const CToolbarOutputFamily COMP_FN_TOOLBAR_OUTPUTS[TOOLBAR_OUTPUT_FAMILY_COUNT];

// Decodes a menu id of the computed-function menus: `family` is the function number (0 to 20, or
// 100 to 103 for the toolbar outputs, -1 for an id of no range), `item` the sub-function number,
// `label` the item's short name for channel titles.
CCatalogueChoice DecodeCompFnMenuId(int menuId);

// Default title of a computed channel made from a menu choice: short name + "(" + source + ")".
wxString CompFnChannelTitle(const wxString& shortName, const wxString& sourceTitle);
