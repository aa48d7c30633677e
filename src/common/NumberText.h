// Numbers as text in the C locale, whatever locale the process runs under.
//
// The one place that turns numbers into text and back for files, exports, journal texts and
// expressions: the sixteen-digit form of the data-file sections, printf-like fixed and "%g"
// forms, the shortest round-trip form of sample rows, the tolerant reader of the text streams,
// and the expression parser wrapper that reads formulas with a decimal point.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

template <typename Value_t> class FunctionParserBase;

namespace numtext {

// Sixteen fractional digits, no exponent, e.g. 9.99 -> "9.9900000000000002" (the data-file form).
std::string FormatDouble16(double value);
// Appends the same text to `out`.
void AppendDouble16(std::string& out, double value);
// As printf("%.*f", decimals, value) in the C locale.
std::string FormatFixed(double value, int decimals);
// As printf("%.*g", precision, value) in the C locale.
std::string FormatG(double value, int precision = 6);
// Appends printf("%.*f", decimals, value) in the C locale to `out` (no allocation per number).
void AppendFixed(std::string& out, double value, int decimals);
// The value form of exported text tables: "%f" in the C locale for 0 and for magnitudes of 0.1 and
// above; a smaller non-zero value gets as many decimals as keep six significant digits, still in
// fixed notation (1e-9 gives "0.00000000100000").
std::string FormatExportValue(double value);
void AppendExportValue(std::string& out, double value);
// The shortest text that reads back to the same value.
std::string FormatShortest(double value);
std::string FormatShortest(float value);
// The shortest text in fixed notation (never an exponent) that reads back to the same value, e.g.
// 1e9 -> "1000000000", 250000.5 -> "250000.5"; "nan" or "inf" for values that are not finite.
std::string FormatShortestFixed(double value);
// Appends the shortest round-trip form of `value` to `out` (the sample-row writer's hot path).
void AppendShortest(std::string& out, float value);
// Appends one sample row: every value in its shortest round-trip form followed by a tab, then a
// line feed. This is the recording's sample-file row; each value reads back bit-identical.
void AppendSampleRow(std::string& out, const float* values, std::size_t count);

// Tolerant reader: blanks stripped, optional sign, digits, optional `decimal` and fraction,
// optional exponent; whatever follows is ignored; no number gives 0. Every digit is gathered
// into one value and scaled once by a power of ten.
double ParseDouble(std::string_view text, char decimal = '.');
// The reader of values the sections wrote with FormatDouble16: as ParseDouble, but the texts that
// the writer gives a NaN or an infinity ("nan…", "-nan…", "inf…", "-inf…", any case) read back
// as that value instead of 0.
double ParseStoredDouble(std::string_view text, char decimal = '.');
// True when the text (after blanks) is one of the writer's texts for a NaN or an infinity; the
// value goes to `value`.
bool ParseNonFinite(std::string_view text, double& value);
// A complete number (IsCompleteNumber) as the nearest double, so that the shortest form of a
// value reads back to that value exactly; false for any other text and for values beyond the
// range of a double.
bool ParseNearest(std::string_view text, double& value);

// A sample value as sample rows hold it: one whole decimal number (IsCompleteNumber) read as the
// nearest float, so that the shortest form of a float (the sample-row writer's) reads back to that
// float; a value too small for a float reads as 0. False for any other text, which a sample
// cannot hold as written: "nan", "inf", "0x10", "0,0099", and values beyond the range of a float
// ("1e308", "1e309").
bool ParseSampleValue(std::string_view text, float& value);
// Half a unit in the last place above the largest float: a double of this magnitude or more
// becomes infinity as a float.
inline constexpr double FLOAT_OVERFLOW = 0x1.ffffffp127;

// The decimal separator of the C library's current locale (the user's, once the program set its
// locale): '.' where the locale's separator is not a single character.
char LocaleDecimalSeparator();
// A number the user typed into a field: blanks around it allowed, then the whole text one decimal
// number (IsCompleteNumber) written with a point or with the locale's decimal separator (a comma
// under de_DE), read as the nearest double. False, with `value` unchanged, for any other text: empty
// text, letters, text after the number ("2.5s"), thousands separators, a point and a comma
// together, "inf", "nan" and values beyond the range of a double ("1e999"). Only fields the user
// types into read with it; files, exports and expressions keep the C locale.
bool ParseTypedNumber(std::string_view text, double& value);

// True when the whole text is one decimal number in the C locale: an optional sign, digits with
// an optional point and fraction (at least one digit in all), an optional exponent with digits,
// and nothing else (no blanks).
bool IsCompleteNumber(std::string_view text);

// The leading decimal integer as the C library's strtol reads it (blanks, optional sign, digits),
// saturated to the int range; 0 when there is none.
int ParseLeadingInt(std::string_view text);
// The same in the range of a long (saturated at its ends).
long ParseLeadingLong(std::string_view text);

// The leading number as the C library's strtod reads it in the C locale (blanks, then a decimal or
// hexadecimal number, "inf" or "nan"); 0 when there is none. May give infinity or NaN.
double ParseLeadingDouble(std::string_view text);

// Parses `expression` in `variables` (comma-separated names) with a decimal point whatever the
// process locale. Returns what FunctionParser::Parse returns: -1 on success, otherwise the
// position of the error. Brackets nested deeper than MAX_EXPRESSION_DEPTH are an error at the
// first bracket past that depth.
inline constexpr int MAX_EXPRESSION_DEPTH = 500;
int ParseExpression(FunctionParserBase<double>& parser, const std::string& expression,
                    const std::string& variables);

} // namespace numtext
