#include "common/NumberText.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <charconv>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <locale.h>

#include <fparser.hh>

namespace numtext {

namespace {

std::string ToChars(double value, std::chars_format format, int precision)
{
    std::array<char, 512> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, format, precision);
    if (result.ec != std::errc())
        return std::string();
    return std::string(buffer.data(), result.ptr);
}

// The integer digits of a non-negative whole number in double, without exponent ("%.0lf").
std::string WholeDigits(double value)
{
    if (!std::isfinite(value)) {
        // The C library's text for it, as printf gives it.
        if (std::isnan(value))
            return std::signbit(value) ? "-nan" : "nan";
        return value < 0 ? "-inf" : "inf";
    }
    return ToChars(value, std::chars_format::fixed, 0);
}

// The process locale for the current thread only is switched to "C" while the object lives.
class ScopedCLocale
{
public:
    ScopedCLocale()
    {
        m_c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
        if (m_c)
            m_previous = uselocale(m_c);
    }
    ~ScopedCLocale()
    {
        if (m_c) {
            uselocale(m_previous);
            freelocale(m_c);
        }
    }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t m_c = static_cast<locale_t>(0);
    locale_t m_previous = static_cast<locale_t>(0);
};

} // namespace

namespace {

// The sixteen-digit form through intermediate texts; serves the values that are not finite.
std::string Double16Texts(double value)
{
    constexpr int digits = 16;
    double a = std::fabs(value);
    double f = a - std::floor(a);
    f = f + 5e-17;
    if (f >= 1.0) {
        a = a + 1.0;
        f = f - 1.0;
    }
    f = f * 1e16;

    std::string text;
    if (value < 0)
        text += '-';
    text += WholeDigits(std::floor(a));
    text += '.';
    const std::string fraction = WholeDigits(std::floor(f));
    if (fraction.size() < static_cast<size_t>(digits))
        text.append(digits - fraction.size(), '0');
    text += fraction;
    return text;
}

// Writes v (below 10^8) as exactly eight digits, leading zeros included.
void PutEightDigits(char* p, std::uint32_t v)
{
    static constexpr char pairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                    "8081828384858687888990919293949596979899";
    for (int i = 3; i >= 0; --i) {
        const std::uint32_t q = v / 100;
        std::memcpy(p + 2 * i, pairs + 2 * (v - 100 * q), 2);
        v = q;
    }
}

} // namespace

std::string FormatDouble16(double value)
{
    std::string text;
    AppendDouble16(text, value);
    return text;
}

void AppendDouble16(std::string& out, double value)
{
    if (!std::isfinite(value)) {
        out += Double16Texts(value);
        return;
    }
    // The same steps as the texts above, written straight into a buffer on the stack.
    double a = std::fabs(value);
    double f = a - std::floor(a);
    f = f + 5e-17;
    if (f >= 1.0) {
        a = a + 1.0;
        f = f - 1.0;
    }
    f = f * 1e16;
    char buffer[400];
    char* p = buffer;
    char* const end = buffer + sizeof buffer;
    if (value < 0)
        *p++ = '-';
    // Whole numbers below 2^64 print exactly through the integer conversion, which is much
    // faster than the floating-point one and gives the same digits.
    const double whole = std::floor(a);
    if (whole < 18446744073709551616.0)
        p = std::to_chars(p, end - 40, static_cast<std::uint64_t>(whole)).ptr;
    else
        p = std::to_chars(p, end - 40, whole, std::chars_format::fixed, 0).ptr;
    *p++ = '.';
    // f < 1e16 here: the fraction is exactly sixteen digits with leading zeros.
    const std::uint64_t fraction = static_cast<std::uint64_t>(std::floor(f));
    PutEightDigits(p, static_cast<std::uint32_t>(fraction / 100000000u));
    PutEightDigits(p + 8, static_cast<std::uint32_t>(fraction % 100000000u));
    p += 16;
    out.append(buffer, p);
}

std::string FormatFixed(double value, int decimals)
{
    if (!std::isfinite(value))
        return WholeDigits(value);
    return ToChars(value, std::chars_format::fixed, decimals < 0 ? 6 : decimals);
}

void AppendFixed(std::string& out, double value, int decimals)
{
    if (decimals < 0)
        decimals = 6;
    if (!std::isfinite(value)) {
        out += WholeDigits(value);
        return;
    }
    // Integer digits of a double: at most 309; plus sign, point and the decimals.
    const std::size_t start = out.size();
    out.resize(start + 320 + static_cast<std::size_t>(decimals));
    const auto result = std::to_chars(out.data() + start, out.data() + out.size(), value,
                                      std::chars_format::fixed, decimals);
    out.resize(result.ec == std::errc() ? static_cast<std::size_t>(result.ptr - out.data()) : start);
}

namespace {

// Decimals that keep six significant digits of a value below 0.1 in magnitude (at least 6).
int ExportDecimals(double value)
{
    const double a = std::fabs(value);
    if (a == 0.0 || a >= 0.1 || !std::isfinite(a))
        return 6;
    const int exponent = static_cast<int>(std::floor(std::log10(a)));
    return std::max(6, 5 - exponent);
}

} // namespace

std::string FormatExportValue(double value)
{
    std::string out;
    AppendExportValue(out, value);
    return out;
}

void AppendExportValue(std::string& out, double value)
{
    AppendFixed(out, value, ExportDecimals(value));
}

std::string FormatG(double value, int precision)
{
    if (!std::isfinite(value))
        return WholeDigits(value);
    return ToChars(value, std::chars_format::general, precision < 0 ? 6 : precision);
}

std::string FormatShortest(double value)
{
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), result.ptr);
}

std::string FormatShortestFixed(double value)
{
    // The largest double has 309 integer digits; the shortest fixed form needs no more room.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
    return std::string(buffer.data(), result.ptr);
}

std::string FormatShortest(float value)
{
    std::string out;
    AppendShortest(out, value);
    return out;
}

void AppendShortest(std::string& out, float value)
{
    std::array<char, 32> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

void AppendSampleRow(std::string& out, const float* values, std::size_t count)
{
    // A float's shortest form takes at most 15 characters ("-1.17549435e-38"); 16 per value
    // with the tab, plus the line feed, is reserved once so the loop never reallocates.
    constexpr std::size_t perValue = 16;
    const std::size_t start = out.size();
    out.resize(start + count * perValue + 1);
    char* p = out.data() + start;
    for (std::size_t i = 0; i < count; ++i) {
        p = std::to_chars(p, p + perValue - 1, values[i]).ptr;
        *p++ = '\t';
    }
    *p++ = '\n';
    out.resize(static_cast<std::size_t>(p - out.data()));
}

double ParseDouble(std::string_view text, char decimal)
{
    auto isBlank = [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    if (begin == end)
        return 0.0;

    // Exponents beyond this only ever give 0 or infinity; the bound keeps the integer finite.
    constexpr long exponentLimit = 100000;
    double sign = 1.0;
    double v = 0.0;
    long k = 0;
    long e = 0;
    size_t i = begin;
    if (text[i] == '+' || text[i] == '-') {
        sign = (text[i] == '-') ? -1.0 : 1.0;
        ++i;
    }
    auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < end && isDigit(text[i]))
        v = v * 10.0 + (text[i++] - '0');
    if (i < end && text[i] == decimal) {
        ++i;
        // Fraction digits past the precision of a double change nothing; gathering them all
        // would carry a long fraction ("1.000...") to infinity and the result to NaN.
        constexpr double gatherLimit = 1e290;
        while (i < end && isDigit(text[i])) {
            if (v >= gatherLimit) {
                ++i;
                continue;
            }
            v = v * 10.0 + (text[i++] - '0');
            if (k < exponentLimit)
                ++k;
        }
    }
    if (i < end && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        long expSign = 1;
        if (i < end && (text[i] == '+' || text[i] == '-')) {
            expSign = (text[i] == '-') ? -1 : 1;
            ++i;
        }
        while (i < end && isDigit(text[i])) {
            if (e < exponentLimit)
                e = e * 10 + (text[i] - '0');
            ++i;
        }
        e *= expSign;
    }
    return std::pow(10.0, static_cast<double>(e - k)) * (sign * v);
}

bool ParseNonFinite(std::string_view text, double& value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                               text[i] == '\v' || text[i] == '\f'))
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    const auto startsWith = [&](const char* word) {
        for (size_t k = 0; word[k] != 0; ++k)
            if (i + k >= text.size() || (text[i + k] | 0x20) != word[k])
                return false;
        return true;
    };
    if (startsWith("nan")) {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (startsWith("inf")) {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    return false;
}

double ParseStoredDouble(std::string_view text, char decimal)
{
    double value = 0.0;
    return ParseNonFinite(text, value) ? value : ParseDouble(text, decimal);
}

bool ParseSampleValue(std::string_view text, float& value)
{
    // from_chars takes no plus sign, and reads "nan" and "inf" (which are refused below).
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '+') {
        digits.remove_prefix(1);
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
            return false;
    }
    if (digits.empty())
        return false;
    float parsed = 0.0f;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), parsed,
                                              std::chars_format::general);
    if (end != digits.data() + digits.size())
        return false;
    if (error == std::errc::result_out_of_range) {
        // Beyond a float either way: too large is no sample, too small is 0.
        if (std::fabs(ParseDouble(text)) >= 1.0)
            return false;
        value = digits.front() == '-' ? -0.0f : 0.0f;
        return true;
    }
    if (error != std::errc() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

bool ParseNearest(std::string_view text, double& value)
{
    if (!IsCompleteNumber(text))
        return false;
    if (text.front() == '+')
        text.remove_prefix(1);
    double parsed = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}

char LocaleDecimalSeparator()
{
    const lconv* conventions = localeconv();
    if (conventions && conventions->decimal_point && std::strlen(conventions->decimal_point) == 1)
        return conventions->decimal_point[0];
    return '.';
}

bool ParseTypedNumber(std::string_view text, double& value)
{
    // Longer text is no number anyone typed.
    constexpr size_t MAX_TYPED = 400;
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    if (text.empty() || text.size() > MAX_TYPED)
        return false;
    std::string bytes(text);
    const char decimal = LocaleDecimalSeparator();
    if (decimal != '.' && bytes.find(decimal) != std::string::npos) {
        // The locale's separator stands for the point; a text with both is no number.
        if (bytes.find('.') != std::string::npos)
            return false;
        std::replace(bytes.begin(), bytes.end(), decimal, '.');
    }
    return ParseNearest(bytes, value);
}

bool IsCompleteNumber(std::string_view text)
{
    size_t i = 0;
    const auto digits = [&text, &i]() {
        const size_t start = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - start;
    };
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    size_t count = digits();
    if (i < text.size() && text[i] == '.') {
        ++i;
        count += digits();
    }
    if (count == 0)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits() == 0)
            return false;
    }
    return i == text.size();
}

int ParseLeadingInt(std::string_view text)
{
    const std::string bytes(text);
    const long value = std::strtol(bytes.c_str(), nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

long ParseLeadingLong(std::string_view text)
{
    // strtol saturates at the ends of the long range by itself.
    const std::string bytes(text);
    return std::strtol(bytes.c_str(), nullptr, 10);
}

double ParseLeadingDouble(std::string_view text)
{
    const std::string bytes(text);
    ScopedCLocale cLocale;
    return std::strtod(bytes.c_str(), nullptr);
}

int ParseExpression(FunctionParserBase<double>& parser, const std::string& expression,
                    const std::string& variables)
{
    // The parser descends once per open bracket on the stack: nesting deep enough to exhaust it
    // is refused at the first bracket past the limit.
    int depth = 0;
    for (size_t i = 0; i < expression.size(); ++i) {
        if (expression[i] == '(' && ++depth > MAX_EXPRESSION_DEPTH)
            return static_cast<int>(std::min<size_t>(i, static_cast<size_t>(std::numeric_limits<int>::max())));
        if (expression[i] == ')' && depth > 0)
            --depth;
    }
    ScopedCLocale cLocale;
    return parser.Parse(expression, variables);
}

} // namespace numtext
