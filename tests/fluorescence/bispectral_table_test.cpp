/*
 * Guards the bispectral table against typing and ordering errors. One test finds the peak, one
 * compares chosen entries exactly, and one adds up every row and column, so together they cover
 * position, value and completeness. Row and Column turn wavelengths into indices for the first
 * two.
 */
#include "bispectral_table.h"

#include <gtest/gtest.h>

#include <cmath>

namespace spektrel {
namespace {

// Valid only for multiples of 10 inside the table: with the first row at 370 nm, emission 440
// gives row 7.
int Row(int emission) { return (emission - kBispectralFirstEmission) / 10; }
int Column(int excitation) { return (excitation - kBispectralFirstExcitation) / 10; }

TEST(BispectralTableTest, LargestEntryIsAtEmission440Excitation380) {
    const float largest = bispectralTable[Row(440)][Column(380)];
    // The f suffix matters: the entry would otherwise be compared with a double that keeps more
    // digits.
    EXPECT_EQ(largest, 0.00824566f);
    for (int r = 0; r < kBispectralEmissionRows; ++r) {
        for (int j = 0; j < kBispectralExcitationColumns; ++j) {
            const float entry = bispectralTable[r][j];
            EXPECT_TRUE(std::isfinite(entry) && entry > 0.0f) << r << ' ' << j;
            // The peak must be skipped, as it cannot be less than itself; a second entry of equal
            // size would fail.
            if (r != Row(440) || j != Column(380)) {
                EXPECT_LT(entry, largest) << r << ' ' << j;
            }
        }
    }
}

TEST(BispectralTableTest, CornersAndSpotEntries) {
    struct Case {
        int emission, excitation;
        float entry;
    } cases[] = {
        {370, 300, 82.3097e-6f}, {370, 450, 37.47e-6f},    {610, 300, 21.3838e-6f},
        {610, 450, 16.93e-6f},   {410, 360, 3223.75e-6f},  {520, 390, 788.937e-6f},
        {590, 430, 106.265e-6f}, {600, 440, 37.8311e-6f},  {450, 450, 715.934e-6f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(bispectralTable[Row(c.emission)][Column(c.excitation)], c.entry)
            << c.emission << " nm from " << c.excitation << " nm";
    }
}

// Row and column sums of the characterisation (units of 1e-6 per nm) catch a
// lost, doubled or misplaced entry anywhere in the table.
TEST(BispectralTableTest, RowAndColumnSumsMatchTheCharacterisation) {
    const double rowSums[kBispectralEmissionRows] = {
        602.34068,  496.46775,  980.30957,  6049.2587, 29896.83782, 60484.0535, 70505.405,
        79893.124,  66857.335,  50591.7957, 42064.6330, 31601.1627, 21539.7028, 15359.0105,
        11155.700,  7742.2424,  5301.9694,  3736.2482, 2743.1531,   1983.6895,  1560.7885,
        1105.5374,  866.6114,   588.64736,  410.20574};
    const double columnSums[kBispectralExcitationColumns] = {
        27276.1538, 26143.0880, 29692.7136,  35055.5973,  41106.2868, 46464.0686,
        50300.6358, 52519.0362, 53192.4424,  51026.7665,  47800.3856, 34628.88156,
        12348.20547, 3150.12892, 1804.44959, 1607.38958};
    double columns[kBispectralExcitationColumns] = {};
    for (int r = 0; r < kBispectralEmissionRows; ++r) {
        double row = 0.0;
        for (int j = 0; j < kBispectralExcitationColumns; ++j) {
            // One pass feeds both totals: row restarts for each emission, columns keep growing.
            // Two entries swapped within a row leave its sum intact but disturb two column sums.
            row += bispectralTable[r][j] * 1e6;
            columns[j] += bispectralTable[r][j] * 1e6;
        }
        // The tolerance is relative because the sums run from about 410 to 79893. Rounding to
        // float costs each positive entry at most about 6e-8 of its value, so a correct table
        // stays within 1e-7.
        EXPECT_NEAR(row, rowSums[r], rowSums[r] * 1e-7) << "row " << r;
    }
    for (int j = 0; j < kBispectralExcitationColumns; ++j) {
        EXPECT_NEAR(columns[j], columnSums[j], columnSums[j] * 1e-7) << "column " << j;
    }
}

}  // namespace
}  // namespace spektrel
