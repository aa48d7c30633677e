/*
 * Defines the keypad as constant data: KEYS says what each key is and does, PAD_ROWS says where
 * the non-variable keys stand, and the window id links the two. FindKey turns an id from the grid
 * or from an event into its table entry.
 */
#include "setup/ExpressionKeypad.h"

namespace expressionkeys {

// The function keys type both brackets, so "sin()" arrives complete. The array size is fixed by
// KEY_COUNT: with fewer rows than that, the remaining entries would be zero-filled, with null
// texts and id 0, so the count must change together with the table.
const CKey KEYS[KEY_COUNT] = {
    {"A", ID_A, "A", "OnMathAButtonClick", false},
    {"B", ID_B, "B", "OnMathBButtonClick", false},
    {"C", ID_C, "C", "OnMathCButtonClick", false},
    {"D", ID_D, "D", "OnMathDButtonClick", false},
    {"E", ID_E, "E", "OnMathEButtonClick", true},
    {"F", ID_F, "F", "OnMathFButtonClick", true},
    {"G", ID_G, "G", "OnMathGButtonClick", true},
    {"H", ID_H, "H", "OnMathHButtonClick", true},
    {"T", ID_T, "T", "OnMathTimeButtonClick", true},
    {"7", 16386, "7", "OnMath7ButtonClick", false},
    {"8", 16387, "8", "OnMath8ButtonClick", false},
    {"9", 16388, "9", "OnMath9ButtonClick", false},
    {"4", 16394, "4", "OnMath4ButtonClick", false},
    {"5", 16395, "5", "OnMath5ButtonClick", false},
    {"6", 16396, "6", "OnMath6ButtonClick", false},
    {"1", 16404, "1", "OnMath1ButtonClick", false},
    {"2", 16405, "2", "OnMath2ButtonClick", false},
    {"3", 16406, "3", "OnMath3ButtonClick", false},
    {"0", 16423, "0", "OnMath0ButtonClick", false},
    {".", 16424, ".", "OnMathPeriodButtonClick", false},
    {"/", 16389, "/", "OnMathDivButtonClick", false},
    {"*", 16397, "*", "OnMathMultiplyButtonClick", false},
    {"-", 16407, "-", "OnMathMinusButtonClick", false},
    {"+", 16425, "+", "OnMathPlusButtonClick", false},
    {"(", 16390, "(", "OnMathOpenBracketButtonClick", false},
    {")", 16391, ")", "OnMathCloseBracketButtonClick", false},
    {"sin", 16398, "sin()", "OnMathSinButtonClick", false},
    {"asin", 16399, "asin()", "OnMathAsinButtonClick", false},
    {"exp", 16400, "exp()", "OnMathExpButtonClick", false},
    {"ceil", 16401, "ceil()", "OnMathCeilButtonClick", false},
    {"cos", 16408, "cos()", "OnMathCosButtonClick", false},
    {"acos", 16409, "acos()", "OnMathAcosButtonClick", false},
    {"sqrt", ID_SQRT, "sqrt()", "OnMathSqrtButtonClick", false},
    {"floor", 16411, "floor()", "OnMathFloorButtonClick", false},
    {"tan", 16426, "tan()", "OnMathTanButtonClick", false},
    {"atan", 16427, "atan()", "OnMathAtanButtonClick", false},
    {"log", 16428, "log()", "OnMathLogButtonClick", false},
    {"abs", 16429, "abs()", "OnMathAbsButtonClick", false},
};

// Each non-zero cell must be the id of a row in KEYS. The 29 filled cells and the nine variable
// keys A to H and T together make up the 38 keys.
const int PAD_ROWS[4][8] = {
    {16386, 16387, 16388, 16389, 16390, 16391, 0, 0},
    {16394, 16395, 16396, 16397, 16398, 16399, 16400, 16401},
    {16404, 16405, 16406, 16407, 16408, 16409, ID_SQRT, 16411},
    {16423, 0, 16424, 16425, 16426, 16427, 16428, 16429},
};

const CKey* FindKey(int id)
{
    // The ids are distinct, so the first match is the only one. No key has id 0, so an empty grid
    // cell gives null.
    for (const CKey& key : KEYS)
        if (key.id == id)
            return &key;
    return nullptr;
}

} // namespace expressionkeys
