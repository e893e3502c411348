/*
 * Checks the lookup of illuminant records by id through a global registry, a pointer and a count
 * that _LoadIlluminantTable sets to the built-in table. Until that call every lookup returns null.
 */
#include "colorimetry/illuminant_registry.h"

#include <gtest/gtest.h>

#include "builtin_tables.h"

namespace spektrel {
namespace {

// Each test sees the registry as a freshly loaded library does, and leaves it so.
class IlluminantRegistryTest : public ::testing::Test {
  protected:
    // The registry is global, so without the reset before and after, one test's load would decide
    // what the next one finds.
    void SetUp() override { illuminantRegistry = {nullptr, 0}; }
    void TearDown() override { illuminantRegistry = {nullptr, 0}; }
};

TEST_F(IlluminantRegistryTest, EmptyRegistryFindsNothing) {
    for (int32_t id : {0, 3, 14, 23, 160, 255}) EXPECT_EQ(FindIlluminantSpd(id), nullptr) << id;
}

TEST_F(IlluminantRegistryTest, LoadCoversTheWholeTableUpToTheTerminator) {
    EXPECT_EQ(_LoadIlluminantTable(), RESULT_OK);
    EXPECT_EQ(illuminantRegistry.first, illuminantTable);
    // The count includes the last record, id 255 at position 26.
    EXPECT_EQ(illuminantRegistry.count, 27);

    // Loading again leaves the registry exactly as after one load.
    EXPECT_EQ(_LoadIlluminantTable(), RESULT_OK);
    EXPECT_EQ(illuminantRegistry.first, illuminantTable);
    EXPECT_EQ(illuminantRegistry.count, 27);
}

TEST_F(IlluminantRegistryTest, FindsTheFirstRecordWithTheId) {
    _LoadIlluminantTable();
    // Ids and positions agree only up to 14; id 23, for instance, sits at position 15.
    struct Case {
        int32_t id;
        int position;  // -1: not found
    } cases[] = {{0, 0},    {3, 3},    {13, 13},  {14, 14}, {23, 15},  {160, 24},
                 {161, 25}, {255, 26}, {22, -1},  {15, -1}, {240, -1}, {-1, -1}};
    for (const Case& c : cases) {
        const IlluminantSpd* found = FindIlluminantSpd(c.id);
        if (c.position < 0) {
            EXPECT_EQ(found, nullptr) << c.id;
        } else {
            EXPECT_EQ(found, &illuminantTable[c.position]) << c.id;
        }
    }
    // Records whose power is zero throughout are still found; only a missing id gives null.
    for (float power : FindIlluminantSpd(255)->power) EXPECT_EQ(power, 0.0f);
    for (float power : FindIlluminantSpd(23)->power) EXPECT_EQ(power, 0.0f);
}

}  // namespace
}  // namespace spektrel
