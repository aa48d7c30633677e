// The expression keypad of the Channel Math and cross-time set-ups: one table of keys, each with
// its label, window id, the text it types and the name of its click handler. The cross-time
// set-up shows the keys of the variables A to D, the digits, the operators, the brackets and the
// functions under the same ids.
#pragma once

#include <cstddef>

namespace expressionkeys {

struct CKey
{
    const char* label;
    int id;
    const char* text;
    const char* handler;
    // The key of a variable only Channel Math offers (E to H and the time).
    bool channel_math_only;
};

inline constexpr int ID_A = 16384;
inline constexpr int ID_B = 16392;
inline constexpr int ID_C = 16402;
inline constexpr int ID_D = 16412;
inline constexpr int ID_E = 16414;
inline constexpr int ID_F = 16416;
inline constexpr int ID_G = 16418;
inline constexpr int ID_H = 16420;
inline constexpr int ID_T = 16422;
inline constexpr int ID_SQRT = 16410;

// The expression set-ups' other window ids.
inline constexpr int ID_EQUALS_LABEL = 16430;
inline constexpr int ID_TITLE = 16431;
inline constexpr int ID_EXPRESSION = 16432;
inline constexpr int ID_UNITS = 16433;
inline constexpr int ID_CHECK = 16434;

inline constexpr size_t KEY_COUNT = 38;
extern const CKey KEYS[KEY_COUNT];

// The key of window id `id`; null when no key has it.
const CKey* FindKey(int id);

// The number pad, operators, brackets and functions as four rows of eight columns (the variables'
// keys stand beside their channel lists); 0 is an empty cell.
extern const int PAD_ROWS[4][8];

} // namespace expressionkeys
