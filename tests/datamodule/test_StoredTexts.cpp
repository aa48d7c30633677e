// What the user typed or kept comes back from a saved data file as it was: values kept as NaN,
// names holding separators or section keywords.
#include "DataFileFixture.h"

#include <cmath>
#include <limits>

using namespace datafiletest;

namespace {

class StoredTexts : public DataFileTest
{
protected:
    // Saves the module (with its sequences) and opens the file again in the same module.
    void SaveAndOpen()
    {
        const std::string path = File("stored.tvxdata");
        ASSERT_EQ(SaveDataFile(data, document, U(path), false, true), 0);
        data.Reset();
        document.Reset();
        ASSERT_EQ(LoadDataFile(data, document, U(path), false), 0);
    }
};

TEST_F(StoredTexts, SettingsKeptAsNaNOrInfinityReadBackAsSuch)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    AddBlock(0, 10);
    data.m_adv_analysis_settings[3].m_params = {std::numeric_limits<double>::quiet_NaN(), 2.5, -inf, inf};
    data.m_bp_data.m_calc_params = {1.0, std::numeric_limits<double>::quiet_NaN()};
    SaveAndOpen();
    ASSERT_EQ(data.m_bp_data.m_calc_params.size(), 2u);
    EXPECT_EQ(data.m_bp_data.m_calc_params[0], 1.0);
    EXPECT_TRUE(std::isnan(data.m_bp_data.m_calc_params[1]));
    const std::vector<double>& params = data.m_adv_analysis_settings[3].m_params;
    ASSERT_EQ(params.size(), 4u);
    EXPECT_TRUE(std::isnan(params[0]));
    EXPECT_EQ(params[1], 2.5);
    EXPECT_EQ(params[2], -inf);
    EXPECT_EQ(params[3], inf);
}

} // namespace
