// The illuminant registry: where the virtual radiance factor finds the
// relative spectral power of an illuminant by its id.
#ifndef SPEKTREL_COLORIMETRY_ILLUMINANT_REGISTRY_H
#define SPEKTREL_COLORIMETRY_ILLUMINANT_REGISTRY_H

#include "spektrel.h"

namespace spektrel {

struct IlluminantRegistry {
    IlluminantSpd* first;
    int32_t count;
};

// Empty at load; filled by LoadIlluminantRegistry.
extern IlluminantRegistry illuminantRegistry;

// Points the registry at the built-in table, counting up to and including the
// record with id 255.
void LoadIlluminantRegistry();

// The first registered record with this id, or null when there is none
// (always null while the registry is empty).
const IlluminantSpd* FindIlluminantSpd(int32_t id);

}  // namespace spektrel

#endif
