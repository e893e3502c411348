/*
 * Finds illuminant records by a linear scan of the built-in table, through a shared pointer and
 * count that loading must set first.
 */
#include "colorimetry/illuminant_registry.h"

#include "builtin_tables.h"

namespace spektrel {

IlluminantRegistry illuminantRegistry = {nullptr, 0};

void LoadIlluminantRegistry() {
    IlluminantSpd* record = illuminantTable;
    int32_t count = 1;
    // Only the end record stops this walk, so the table must contain one.
    while (record->id != SPEKTREL_ILLUMINANT_END) {
        ++record;
        ++count;
    }
    illuminantRegistry.first = illuminantTable;
    illuminantRegistry.count = count;
}

const IlluminantSpd* FindIlluminantSpd(int32_t id) {
    for (int32_t i = 0; i < illuminantRegistry.count; ++i) {
        if (illuminantRegistry.first[i].id == id) return &illuminantRegistry.first[i];
    }
    return nullptr;
}

}  // namespace spektrel
