// Host rules on the selectors a host passes: the density statuses, the
// illuminants of the CIE whiteness, and the thread rule of the user
// illuminant. The values come from the interface description
// (support/interface_rules.h, generated), which the tests hold to the library.
#include "spektrel_host.h"

#include "density_responses.h"
#include "support/interface_rules.h"

// The description's statuses are the rows of the library's response table.
static_assert(spektrel_support::kDensityStatusCount == spektrel::kDensityStatusCount,
              "the density statuses of the interface description differ from the library's table");

// Statuses 0 to 4: one row each of the library's response table.
extern "C" SPEKTREL_HOST_API int32_t spektrel_host_density_status_valid(int32_t status) {
    return status >= 0 && status < spektrel_support::kDensityStatusCount ? 1 : 0;
}

// CIE 15 whiteness and tint: defined for C, D50 and D65 only.
extern "C" SPEKTREL_HOST_API int32_t spektrel_host_whiteness_illuminant(int32_t illuminant) {
    return spektrel_support::IlluminantIn(spektrel_support::kWhitenessIlluminants, illuminant) ? 1 : 0;
}

// The user illuminant's tables are process-wide state: its calls stay on one thread.
extern "C" SPEKTREL_HOST_API int32_t spektrel_host_illuminant_threads(int32_t illuminant, int32_t requested) {
    return spektrel_support::IlluminantIn(spektrel_support::kCallingThreadIlluminants, illuminant) ? 1 : requested;
}
