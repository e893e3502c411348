/*
 * Holds one process-wide float that the exported setter replaces and CurrentVfsThreshold returns.
 */
#include "interface/vfs_threshold.h"

#include "spektrel.h"

namespace spektrel {
namespace {
// In force until the host first calls _SetVfsThreshold.
float vfsThreshold = 0.006f;
}  // namespace

float CurrentVfsThreshold() { return vfsThreshold; }

}  // namespace spektrel

extern "C" SPEKTREL_API void _SetVfsThreshold(float threshold) {
    spektrel::vfsThreshold = threshold;
}
