#include "datamodule/AutomarkReport.h"

#include "common/ChoiceLists.h"
#include "model/CDisplaySettings.h"

#include <algorithm>

CAutomarkReport::CAutomarkReport(wxString& text, const CDisplaySettings& settings, uint32_t columns)
    : m_text(text), m_columns(columns)
{
    int separator = settings.m_data_separator;
    if (separator < 0 || separator >= DATA_SEPARATOR_COUNT)
        separator = 0;
    m_separator = Data_Separator_String[separator];
    const int precision = std::clamp(settings.m_data_precision, 0, CDisplaySettings::MAX_DATA_PRECISION);
    m_value_format = wxString::Format(wxT("%%.%df "), precision);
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
    m_text << wxString::Format(m_value_format, value) << m_separator;
}

void CAutomarkReport::Missing()
{
    m_text << wxT("-") << m_separator;
}
