// The check of a computed channel's expression before it is stored: parsed over the channel's
// single-letter variables with a decimal point whatever the user's locale, as the evaluation
// parses it.
#pragma once

#include <string>

#include <wx/string.h>

class CExpressionCheck
{
public:
    // Variables of a Channel Math expression (sources A to H and the time T) and of a cross-time
    // channel (its four variables).
    static constexpr const char* CHANNEL_MATH_VARIABLES = "A,B,C,D,E,F,G,H,T";
    static constexpr const char* CROSS_TIME_VARIABLES = "A,B,C,D";

    // `variables`: comma-separated names.
    explicit CExpressionCheck(std::string variables) : m_variables(std::move(variables)) {}

    // -1 when `expression` is valid, 0 when it is empty, otherwise the position (in characters of
    // `expression`, at most its length) at or after which parsing failed.
    int Check(const wxString& expression) const;

    // The text shown for an expression that failed at `position`: the expression up to there
    // (all of it when the position lies past its end). Not translated.
    static wxString ErrorMessage(const wxString& expression, int position);

private:
    std::string m_variables;
};
