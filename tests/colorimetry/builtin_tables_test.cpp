// Checks of the compiled-in colorimetric data: the tables are generated, so these tests
// look for what a wrong generator, a wrong source file or a broken layout would show.
#include <gtest/gtest.h>

#include <cmath>

#include "builtin_tables.h"
#include "spektrel.h"

namespace spektrel {
namespace {

// Tables with a run per component keep this order, so component 1 is Y.
constexpr int kComponentCount = 3;  // X, Y, Z

// Index of a 5 nm record value.
constexpr int RecordIndex(int nanometres) { return (nanometres - 300) / 5; }

// Index of a 10 nm node.
constexpr int NodeIndex(int nanometres) { return (nanometres - 360) / 10; }

// Index of a 1 nm colour-matching sample within one function's run.
constexpr int SampleIndex(int nanometres) { return nanometres - 360; }

// The weights of one built-in table (ids 0 to 13 and 160).
const double* WeightsOf(int id, int observer) {
    // The UV-cut id, 160, lies far outside the array for ids 0 to 13, so its weights have arrays
    // of their own. The id and the observer, 0 or 1, are used as indexes without a check.
    return id == SPEKTREL_ILLUMINANT_A_UV_CUT ? uvCutWeights[observer] : builtInWeights[id][observer];
}

// The stored white point of one built-in table.
const double* WhitePointOf(int id, int observer) {
    return id == SPEKTREL_ILLUMINANT_A_UV_CUT ? uvCutWhitePoints[observer]
                                     : builtInWhitePoints[id][observer];
}

// Tristimulus value of a perfect reflecting diffuser: the sum of one component's weights.
double ColumnSum(const double* weights, int component) {
    double sum = 0.0;
    for (int node = 0; node < kWeightNodeCount; ++node) {
        // Weights are stored as one run of nodes per component. The nodes from 360 to 780 nm in
        // steps of 10 make 43, so the Y weight at 440 nm, node 8, is at index 43 + 8 = 51.
        sum += weights[component * kWeightNodeCount + node];
    }
    return sum;
}

// The record of the illuminant table at a position.
const IlluminantSpd& Record(int position) { return illuminantTable[position]; }

struct WeightedIlluminant {
    const char* name;
    int id;
    double whitePointTolerance;  // column sum against stored white point
    double yTolerance;           // Y column sum against 100
};

// Smooth distributions follow the construction rule closely; the lamps' line spectra
// depend more on the 1 nm interpolation, and their Y sums show it.
const WeightedIlluminant kWeightedIlluminants[] = {
    {"A", SPEKTREL_ILLUMINANT_A, 0.004, 0.003},        {"C", SPEKTREL_ILLUMINANT_C, 0.004, 0.003},
    {"D50", SPEKTREL_ILLUMINANT_D50, 0.01, 0.003},     {"D65", SPEKTREL_ILLUMINANT_D65, 0.004, 0.003},
    {"ID50", SPEKTREL_ILLUMINANT_ID50, 0.01, 0.003},   {"ID65", SPEKTREL_ILLUMINANT_ID65, 0.01, 0.003},
    {"F2", SPEKTREL_ILLUMINANT_F2, 0.01, 0.005},       {"F6", SPEKTREL_ILLUMINANT_F6, 0.01, 0.005},
    {"F7", SPEKTREL_ILLUMINANT_F7, 0.01, 0.005},       {"F8", SPEKTREL_ILLUMINANT_F8, 0.01, 0.005},
    {"F9", SPEKTREL_ILLUMINANT_F9, 0.01, 0.005},       {"F10", SPEKTREL_ILLUMINANT_F10, 0.01, 0.005},
    {"F11", SPEKTREL_ILLUMINANT_F11, 0.01, 0.005},     {"F12", SPEKTREL_ILLUMINANT_F12, 0.01, 0.005},
    {"A behind UV cut", SPEKTREL_ILLUMINANT_A_UV_CUT, 0.004, 0.003},
};

// ---------------------------------------------------------------------------------------
// Weighting tables and white points
// ---------------------------------------------------------------------------------------

TEST(BuiltInWeightTables, PerfectDiffuserGivesTheStoredWhitePoint) {
    for (const WeightedIlluminant& illuminant : kWeightedIlluminants) {
        for (int observer = 0; observer < 2; ++observer) {
            SCOPED_TRACE(testing::Message() << illuminant.name << ", observer " << observer);
            const double* weights = WeightsOf(illuminant.id, observer);
            const double* whitePoint = WhitePointOf(illuminant.id, observer);
            for (int component = 0; component < kComponentCount; ++component) {
                // The white point is stored apart from the weights, so this catches one changing
                // without the other. Each weight is rounded to three decimals and can be off by
                // 0.0005, so the sum is compared with a tolerance.
                EXPECT_NEAR(ColumnSum(weights, component), whitePoint[component],
                            illuminant.whitePointTolerance)
                    << "component " << component;
            }
        }
    }
}

TEST(BuiltInWeightTables, YWeightsSumTo100) {
    for (const WeightedIlluminant& illuminant : kWeightedIlluminants) {
        for (int observer = 0; observer < 2; ++observer) {
            SCOPED_TRACE(testing::Message() << illuminant.name << ", observer " << observer);
            EXPECT_NEAR(ColumnSum(WeightsOf(illuminant.id, observer), 1), 100.0,
                        illuminant.yTolerance);
            // The weights reach 100 only within the tolerance, but the stored Y must be exactly
            // 100.
            EXPECT_EQ(WhitePointOf(illuminant.id, observer)[1], 100.0);
        }
    }
}

TEST(BuiltInWeightTables, EveryValueHasThreeDecimals) {
    for (const WeightedIlluminant& illuminant : kWeightedIlluminants) {
        for (int observer = 0; observer < 2; ++observer) {
            SCOPED_TRACE(testing::Message() << illuminant.name << ", observer " << observer);
            const double* weights = WeightsOf(illuminant.id, observer);
            for (int i = 0; i < kWeightCount; ++i) {
                // A value with three decimals becomes a whole number apart from a tiny binary
                // error: 0.137 gives 137 within 1e-6, while 0.1375 would give 137.5 and fail.
                const double thousandths = weights[i] * 1000.0;
                EXPECT_NEAR(thousandths, std::round(thousandths), 1e-6) << "weight " << i;
            }
            const double* whitePoint = WhitePointOf(illuminant.id, observer);
            for (int component = 0; component < kComponentCount; ++component) {
                const double thousandths = whitePoint[component] * 1000.0;
                EXPECT_NEAR(thousandths, std::round(thousandths), 1e-6);
            }
        }
    }
}

TEST(BuiltInWeightTables, StoredWhitePointsAreTheReferenceValues) {
    struct Case {
        int id;
        int observer;
        double xn, zn;
    };
    const Case cases[] = {
        {SPEKTREL_ILLUMINANT_D65, 0, 95.047, 108.883}, {SPEKTREL_ILLUMINANT_D65, 1, 94.811, 107.304},
        {SPEKTREL_ILLUMINANT_A, 0, 109.850, 35.585},   {SPEKTREL_ILLUMINANT_A, 1, 111.144, 35.200},
        {SPEKTREL_ILLUMINANT_F12, 0, 104.337, 38.200}, {SPEKTREL_ILLUMINANT_A_UV_CUT, 1, 111.014, 34.526},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id << ", observer " << c.observer);
        const double* whitePoint = WhitePointOf(c.id, c.observer);
        // Exact comparison works because the same decimal number written in the table and here
        // gives the same double.
        EXPECT_EQ(whitePoint[0], c.xn);
        EXPECT_EQ(whitePoint[1], 100.0);
        EXPECT_EQ(whitePoint[2], c.zn);
    }
}

TEST(BuiltInWeightTables, D65TenDegreeRowsMatchThePublishedWeights) {
    struct Row {
        int nanometres;
        double x, y, z;
    };
    const Row rows[] = {
        {380, 0.000, 0.000, -0.002}, {400, 0.137, 0.014, 0.612}, {440, 3.418, 0.554, 17.537},
        {450, 3.699, 0.890, 19.888}, {470, 1.933, 1.838, 13.000},
    };
    const double* weights = builtInWeights[SPEKTREL_ILLUMINANT_D65][OBSERVER_10_DEGREE];
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.nanometres << " nm");
        // For 440 nm the node is 8, and X, Y and Z are read at indexes 8, 51 and 94.
        const int node = NodeIndex(row.nanometres);
        // The tolerance allows a difference of about two units in the third decimal.
        EXPECT_NEAR(weights[node], row.x, 0.002);
        EXPECT_NEAR(weights[kWeightNodeCount + node], row.y, 0.002);
        EXPECT_NEAR(weights[2 * kWeightNodeCount + node], row.z, 0.002);
    }
}

// The F12 tables are the instrument's own data, not derived from the F12 record.
TEST(BuiltInWeightTables, F12IsTheInstrumentsOwnTable) {
    const double* twoDegree = builtInWeights[SPEKTREL_ILLUMINANT_F12][OBSERVER_2_DEGREE];
    const double* tenDegree = builtInWeights[SPEKTREL_ILLUMINANT_F12][OBSERVER_10_DEGREE];
    // The index is 25 for 610 nm in the X run. The lines below add one run length for Y and two
    // for Z, so mixed-up components or a shifted node would fail.
    EXPECT_EQ(twoDegree[NodeIndex(610)], 33.391);
    EXPECT_EQ(twoDegree[kWeightNodeCount + NodeIndex(540)], 25.737);
    EXPECT_EQ(twoDegree[2 * kWeightNodeCount + NodeIndex(440)], 12.882);
    // Weights can be negative, so code using the tables must not clamp them or take them for
    // damage.
    EXPECT_EQ(tenDegree[NodeIndex(530)], -0.276);
    EXPECT_EQ(tenDegree[kWeightNodeCount + NodeIndex(610)], 16.561);
    EXPECT_EQ(tenDegree[2 * kWeightNodeCount + NodeIndex(390)], -0.032);
    // These nodes must be exactly zero, leaving 380 to 720 nm as the range where this table may
    // carry weight.
    const int zeroNodes[] = {360, 370, 730, 740, 750, 760, 770, 780};
    for (const double* weights : {twoDegree, tenDegree}) {
        for (int nanometres : zeroNodes) {
            for (int component = 0; component < kComponentCount; ++component) {
                EXPECT_EQ(weights[component * kWeightNodeCount + NodeIndex(nanometres)], 0.0)
                    << nanometres << " nm, component " << component;
            }
        }
    }
}

// ---------------------------------------------------------------------------------------
// Illuminant table
// ---------------------------------------------------------------------------------------

TEST(BuiltInIlluminantTable, RecordsAreInTheFixedOrder) {
    // Stops the test here if the count is wrong, before positions up to 26 are read.
    ASSERT_EQ(kIlluminantRecordCount, 27);
    // For these records the id equals the position, and the tests below rely on it when they pass
    // an id to Record.
    for (int position = 0; position <= SPEKTREL_ILLUMINANT_USER; ++position) {
        EXPECT_EQ(Record(position).id, position);
    }
    // The spare records share one id, so they can be told apart only by position.
    for (int position = 15; position < 24; ++position) {
        EXPECT_EQ(Record(position).id, SPEKTREL_ILLUMINANT_SPARE) << "position " << position;
    }
    EXPECT_EQ(Record(24).id, SPEKTREL_ILLUMINANT_A_UV_CUT);
    EXPECT_EQ(Record(25).id, SPEKTREL_ILLUMINANT_A_UV_CUT_RECORD);
    EXPECT_EQ(Record(26).id, SPEKTREL_ILLUMINANT_END);
}

TEST(BuiltInIlluminantTable, SpareEndAndUnregisteredUserRecordsAreZero) {
    // Runs from the user record up to position 23; the next two positions hold the UV-cut data and
    // are left out.
    for (int position = SPEKTREL_ILLUMINANT_USER; position < 24; ++position) {
        for (float power : Record(position).power) EXPECT_EQ(power, 0.0f) << position;
    }
    for (float power : Record(26).power) EXPECT_EQ(power, 0.0f);
}

TEST(BuiltInIlluminantTable, PublishedValuesArriveUnchanged) {
    struct Case {
        int id;
        int nanometres;
        float power;
    };
    const Case cases[] = {
        {SPEKTREL_ILLUMINANT_A, 300, 0.930483f}, {SPEKTREL_ILLUMINANT_A, 560, 100.0f},
        {SPEKTREL_ILLUMINANT_A, 780, 241.675f},  {SPEKTREL_ILLUMINANT_C, 560, 105.3f},
        {SPEKTREL_ILLUMINANT_D50, 380, 24.488f}, {SPEKTREL_ILLUMINANT_D65, 560, 100.0f},
        {SPEKTREL_ILLUMINANT_D65, 300, 0.0341f}, {SPEKTREL_ILLUMINANT_ID65, 315, 0.0f},
        {SPEKTREL_ILLUMINANT_F10, 600, 6.52f},   {SPEKTREL_ILLUMINANT_F12, 780, 0.05f},
    };
    for (const Case& c : cases) {
        // Values are 5 nm apart from 300 nm, so 560 nm is at index 52 and 780 nm at 96. The
        // division drops remainders: 562 nm would also read index 52, so cases need multiples of
        // 5.
        EXPECT_EQ(Record(c.id).power[RecordIndex(c.nanometres)], c.power)
            << "id " << c.id << " at " << c.nanometres << " nm";
    }
}

TEST(BuiltInIlluminantTable, LampsAreExtendedBelow380nm) {
    struct Case {
        int id;
        float at360, at365, at370, at375, at380;
    };
    // F2 loses 0.30 per step going down from 1.18, which would give -0.02 at 360 nm and is cut to
    // 0. F7 loses 0.62 per step and ends at 0.08. F10 rises from 0 at 355 nm to 1.11 at 380 nm in
    // steps of 0.222, rounded to two decimals: 0.22, 0.44, 0.67, 0.89.
    const Case cases[] = {
        {SPEKTREL_ILLUMINANT_F2, 0.00f, 0.28f, 0.58f, 0.88f, 1.18f},   // rising: slope continued, cut at 0
        {SPEKTREL_ILLUMINANT_F7, 0.08f, 0.70f, 1.32f, 1.94f, 2.56f},   // rising
        {SPEKTREL_ILLUMINANT_F10, 0.22f, 0.44f, 0.67f, 0.89f, 1.11f},  // falling: line from 0 at 355 nm
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "id " << c.id);
        const float* power = Record(c.id).power;
        EXPECT_EQ(power[RecordIndex(360)], c.at360);
        EXPECT_EQ(power[RecordIndex(365)], c.at365);
        EXPECT_EQ(power[RecordIndex(370)], c.at370);
        EXPECT_EQ(power[RecordIndex(375)], c.at375);
        EXPECT_EQ(power[RecordIndex(380)], c.at380);
    }
    // The extension stops at 360 nm, so the twelve values from 300 to 355 nm stay zero for each
    // lamp. The loop relies on the lamps' ids being consecutive.
    for (int id = SPEKTREL_ILLUMINANT_F2; id <= SPEKTREL_ILLUMINANT_F12; ++id) {
        for (int nanometres = 300; nanometres < 360; nanometres += 5) {
            EXPECT_EQ(Record(id).power[RecordIndex(nanometres)], 0.0f)
                << "id " << id << " at " << nanometres << " nm";
        }
    }
}

TEST(BuiltInIlluminantTable, UvCutRecordsAreAThroughTheFilter) {
    const float* filtered = Record(24).power;
    // The records at 24 and 25 have different ids but must hold identical samples, so a change to
    // one has to be made in both.
    for (int i = 0; i < SPEKTREL_ILLUMINANT_SAMPLES; ++i) {
        EXPECT_EQ(Record(25).power[i], filtered[i]) << "sample " << i;
    }
    // Each value is the record of A times the filter's transmittance, rounded to four decimals. At
    // 435 nm the product is 26.50929, stored as 26.5093.
    EXPECT_EQ(filtered[RecordIndex(300)], 0.0009f);    // 0.930483 x 0.001
    EXPECT_EQ(filtered[RecordIndex(395)], 0.6744f);    // 13.3543 x 0.0505
    EXPECT_EQ(filtered[RecordIndex(400)], 1.4708f);    // 14.708 x 0.1
    EXPECT_EQ(filtered[RecordIndex(435)], 26.5093f);   // 26.6425 x 0.995
    // From 440 nm on the filter passes everything, so the values of A must come through exactly.
    for (int nanometres = 440; nanometres <= 780; nanometres += 5) {
        EXPECT_EQ(filtered[RecordIndex(nanometres)], Record(SPEKTREL_ILLUMINANT_A).power[RecordIndex(nanometres)])
            << nanometres << " nm";
    }
}

// ---------------------------------------------------------------------------------------
// Colour-matching functions
// ---------------------------------------------------------------------------------------

TEST(BuiltInColorMatching, PublishedValuesArriveUnchanged) {
    // The three functions follow one another in a single array, so these are the offsets at which
    // the second and third begin.
    constexpr int y = kColorMatchingSampleCount;
    constexpr int z = 2 * kColorMatchingSampleCount;
    EXPECT_EQ(colorMatching2Degree[SampleIndex(360)], 0.0001299);
    // The 2 degree y function peaks at exactly 1 at 555 nm, the 10 degree one at 557 nm. A run
    // shifted by a single sample, or the two observers swapped, would fail here.
    EXPECT_EQ(colorMatching2Degree[y + SampleIndex(555)], 1.0);
    EXPECT_EQ(colorMatching2Degree[y + SampleIndex(360)], 0.000003917);
    EXPECT_EQ(colorMatching2Degree[z + SampleIndex(780)], 0.0);
    EXPECT_EQ(colorMatching10Degree[SampleIndex(360)], 0.0000001222);
    EXPECT_EQ(colorMatching10Degree[y + SampleIndex(557)], 1.0);
    EXPECT_EQ(colorMatching10Degree[y + SampleIndex(360)], 0.000000013398);
}

// ---------------------------------------------------------------------------------------
// Lagrange kernels
// ---------------------------------------------------------------------------------------

// Which of the seven stored kernels a node uses.
int KernelOf(int node) {
    // The first three nodes, 360, 370 and 380 nm, lie near the edge and have kernels 0 to 2.
    if (node <= 2) return node;
    // The last three nodes get kernels 4 to 6: with 43 nodes, node 40 gives 40 - 40 + 4 = 4 and
    // node 42 gives 6. The nodes between share kernel 3.
    if (node >= kWeightNodeCount - 3) return node - (kWeightNodeCount - 3) + 4;
    return 3;
}

TEST(BuiltInLagrangeKernels, NodesShareEachWavelengthCompletely) {
    for (int nanometres = 360; nanometres <= 780; ++nanometres) {
        // The weights that the nodes give one wavelength must add up to 1, so that a constant
        // spectrum stays constant when interpolated.
        double sum = 0.0;
        for (int node = 0; node < kWeightNodeCount; ++node) {
            // Tap 20 is the node's own wavelength. For 443 nm the nodes at 430, 440, 450 and 460
            // nm use taps 33, 23, 13 and 3, with weights -0.0595, 0.7735, 0.3315 and -0.0455,
            // which sum to 1.
            const int tap = nanometres - (360 + 10 * node) + 20;
            // A node more than 20 nm away falls outside the kernel and adds nothing.
            if (tap >= 0 && tap < kLagrangeKernelTaps) sum += lagrangeKernels[KernelOf(node)][tap];
        }
        EXPECT_NEAR(sum, 1.0, 1e-6) << nanometres << " nm";
    }
}

TEST(BuiltInLagrangeKernels, InteriorKernelHasTheListedValues) {
    // Weights at distances of 1 to 9 nm from the node; the second list holds those at 11 to 19 nm,
    // which are negative.
    const float nearSide[9] = {0.9405f, 0.864f, 0.7735f, 0.672f, 0.5625f,
                               0.448f,  0.3315f, 0.216f, 0.1045f};
    const float farSide[9] = {-0.0285f, -0.048f, -0.0595f, -0.064f, -0.0625f,
                              -0.056f,  -0.0455f, -0.032f, -0.0165f};
    const float* interior = lagrangeKernels[3];
    EXPECT_EQ(interior[20], 1.0f);
    // At the neighbouring nodes the weight is zero and at its own node it is 1, so interpolation
    // returns the measured value unchanged at each node.
    for (int offset : {-20, -10, 10, 20}) EXPECT_EQ(interior[20 + offset], 0.0f) << offset;
    for (int i = 0; i < 9; ++i) {
        const int offset = i + 1;
        EXPECT_EQ(interior[20 + offset], nearSide[i]) << "+" << offset << " nm";
        EXPECT_EQ(interior[20 - offset], nearSide[i]) << "-" << offset << " nm";
        // Index 30 is 10 nm above the node, so offsets 1 to 9 reach 11 to 19 nm; the next line
        // does the same below it.
        EXPECT_EQ(interior[30 + offset], farSide[i]) << "+" << 10 + offset << " nm";
        EXPECT_EQ(interior[10 - offset], farSide[i]) << "-" << 10 + offset << " nm";
    }
}

TEST(BuiltInLagrangeKernels, EndKernelsFollowTheQuadraticsAndMirror) {
    struct Case {
        int kernel;
        int nanometres;
        int nodeNanometres;
        float weight;
    };
    // Near the ends, three nodes share a wavelength instead of four. At 361 nm the nodes 360, 370
    // and 380 nm get 0.855, 0.19 and -0.045, which sum to 1.
    const Case cases[] = {
        {0, 361, 360, 0.855f},  {0, 369, 360, 0.055f}, {1, 361, 370, 0.19f},
        {1, 369, 370, 0.99f},   {2, 361, 380, -0.045f}, {6, 771, 780, 0.055f},
        {6, 779, 780, 0.855f},  {5, 771, 770, 0.99f},  {5, 779, 770, 0.19f},
        {4, 779, 760, -0.045f},
    };
    for (const Case& c : cases) {
        // The tap is the distance from the node plus 20: 361 nm seen from the node at 380 nm is
        // tap 1.
        EXPECT_EQ(lagrangeKernels[c.kernel][c.nanometres - c.nodeNanometres + 20], c.weight)
            << "kernel " << c.kernel << " at " << c.nanometres << " nm";
    }
    // Nothing reaches below 360 nm or above 780 nm.
    for (int tap = 0; tap < 20; ++tap) {
        // Kernel 0 belongs to 360 nm, so its taps 0 to 19 stand for 340 to 359 nm. Kernel 6
        // belongs to 780 nm, and its taps 21 to 40 stand for 781 to 800 nm.
        EXPECT_EQ(lagrangeKernels[0][tap], 0.0f);
        EXPECT_EQ(lagrangeKernels[6][40 - tap], 0.0f);
    }
    for (int tap = 0; tap <= 10; ++tap) {
        // Kernel 1 belongs to 370 nm, so tap 10 is 360 nm itself. It is zero too, because the node
        // at 360 nm takes that wavelength alone.
        EXPECT_EQ(lagrangeKernels[1][tap], 0.0f);
        EXPECT_EQ(lagrangeKernels[5][40 - tap], 0.0f);
    }
    // Tap 0 of the 380 nm kernel is 360 nm, and tap 40 of the 760 nm kernel is 780 nm: both are
    // other nodes' own wavelengths.
    EXPECT_EQ(lagrangeKernels[2][0], 0.0f);
    EXPECT_EQ(lagrangeKernels[4][40], 0.0f);
    // The long-wavelength end is the short-wavelength end seen in a mirror.
    for (int kernel = 0; kernel < kLagrangeKernelCount; ++kernel) {
        for (int tap = 0; tap < kLagrangeKernelTaps; ++tap) {
            // Kernel k at tap t must equal kernel 6 - k at tap 40 - t. Kernel 0 at tap 21, which
            // is 361 nm, and kernel 6 at tap 19, which is 779 nm, are both 0.855. Kernel 3 is
            // paired with itself, so this also checks its symmetry.
            EXPECT_EQ(lagrangeKernels[kernel][tap],
                      lagrangeKernels[kLagrangeKernelCount - 1 - kernel][kLagrangeKernelTaps - 1 - tap])
                << "kernel " << kernel << ", tap " << tap;
        }
    }
}

}  // namespace
}  // namespace spektrel
