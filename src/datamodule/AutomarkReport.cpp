#include "datamodule/AutomarkReport.h"

#include "common/ChoiceLists.h"
#include "common/NumberText.h"
#include "model/CDisplaySettings.h"

#include <algorithm>
#include <cmath>

CAutomarkReport::CAutomarkReport(wxString& text, const CDisplaySettings& settings, uint32_t columns)
    : m_text(text), m_columns(columns)
{
    int separator = settings.m_data_separator;
    if (separator < 0 || separator >= DATA_SEPARATOR_COUNT)
        separator = 0;
    m_separator = Data_Separator_String[separator];
    m_precision = std::clamp(settings.m_data_precision, 0, CDisplaySettings::MAX_DATA_PRECISION);
}

void CAutomarkReport::Label(const wxString& label)
{
    m_text << label << m_separator;
}

void CAutomarkReport::Number(int number)
{
    m_text << wxString::Format(wxT("%d"), number) << m_separator;
}

void CAutomarkReport::Value(double value)
{
    // The report goes into the journal: numbers in the C locale, and a value that is not finite
    // cannot be measured.
    if (!std::isfinite(value)) {
        Missing();
        return;
    }
    m_text << wxString::FromUTF8(numtext::FormatFixed(value, m_precision)) << wxT(" ") << m_separator;
}

void CAutomarkReport::Missing()
{
    m_text << wxT("-") << m_separator;
}
