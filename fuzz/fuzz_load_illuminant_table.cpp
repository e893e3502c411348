// _LoadIlluminantTable in any sequence with virtual radiance factors for any
// ids: it always returns 0; before the first load every id is unknown (104,
// output untouched); after it exactly the ids of the built-in table are
// found; and loading again changes no result.
#include <cstdint>
#include <cstring>

#include "fuzz_input.h"
#include "guarded_record.h"
#include "harness.h"
#include "plausible_measurement.h"
#include "spektrel.h"

namespace {

using spektrel_fuzz::FuzzInput;
using spektrel_fuzz::GuardedRecord;

// The 36 output values as one record, so that they can be guarded.
struct RadianceFactorRecord {
    float values[SPEKTREL_SPECTRUM_BANDS];
};

// The registry lives as long as the process; so does what this target knows of it.
bool registryLoaded = false;

// Results after the first load, per id of the table, to compare later loads with.
constexpr int32_t kTableIds[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 23, 160, 161, 255};
constexpr int kTableIdCount = sizeof kTableIds / sizeof kTableIds[0];
RadianceFactorRecord firstLoadResults[kTableIdCount];

// Whether the built-in table holds a record with this id.
bool InIlluminantTable(int32_t id) {
    for (int32_t tableId : kTableIds) {
        if (tableId == id) return true;
    }
    return false;
}

// The measurement every look-up uses.
PreRadFactorResult Measured() {
    PreRadFactorResult measured;
    spektrel_fuzz::MakePlausiblePreRadFactor(measured);
    return measured;
}

// The virtual radiance factor for every id of the table; each must be found.
void ComputeForTableIds(RadianceFactorRecord* results) {
    const PreRadFactorResult measured = Measured();
    for (int t = 0; t < kTableIdCount; ++t) {
        FUZZ_REQUIRE(_CalcVirRadianceFactor(&measured, results[t].values, kTableIds[t]) == RESULT_OK);
    }
}

// Loads the table; from the second load on, the results must not change.
void Load() {
    FUZZ_REQUIRE(_LoadIlluminantTable() == RESULT_OK);
    if (!registryLoaded) {
        registryLoaded = true;
        ComputeForTableIds(firstLoadResults);
        return;
    }
    static RadianceFactorRecord again[kTableIdCount];
    ComputeForTableIds(again);
    FUZZ_REQUIRE(std::memcmp(again, firstLoadResults, sizeof again) == 0);
}

// One virtual radiance factor, found exactly when loaded and in the table.
void LookUp(int32_t id, float fill) {
    const PreRadFactorResult measured = Measured();
    RadianceFactorRecord before;
    for (float& value : before.values) value = fill;
    GuardedRecord<PreRadFactorResult> input(measured);
    GuardedRecord<RadianceFactorRecord> output(before);
    const ResultCode code = _CalcVirRadianceFactor(input.get(), output.get()->values, id);
    FUZZ_REQUIRE(spektrel_fuzz::AllGuardsIntact(input, output) && input.Holds(measured));
    if (registryLoaded && InIlluminantTable(id)) {
        FUZZ_REQUIRE(code == RESULT_OK);
    } else {
        FUZZ_REQUIRE(code == CALIB_ERR_ILLUMINANT);
        FUZZ_REQUIRE(output.Holds(before));
    }
}

}  // namespace

// One input: decoded, passed to the export, checked against the invariants.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    for (int step = 0; step < 32 && !input.AtEnd(); ++step) {
        const uint8_t operation = input.Byte();
        if (operation < 16) {
            Load();
        } else {
            LookUp(input.Selector({0, 3, 13, 14, 15, 22, 23, 24, 159, 160, 161, 162, 240, 241,
                                   254, 255, 256, -1}),
                   input.Real());
        }
    }
    return 0;
}
