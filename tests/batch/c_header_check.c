/* The batch header as a strict C99 host sees it: it compiles with the
 * layout checks, and a call through the shared library answers. */
#include <stdio.h>

#include "spektrel_batch.h"

int main(void) {
    float spectra[2][SPEKTREL_SPECTRUM_BANDS];
    SpektrelBatchColor colors[2];
    int32_t codes[2];
    int band;
    for (band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) {
        spectra[0][band] = 1.0f;
        spectra[1][band] = 0.0f;
    }
    if (spektrel_batch_spectrum_to_color(&spectra[0][0], (int64_t)sizeof spectra[0], 2, COLOR_YXY,
                                         OBSERVER_10_DEGREE, SPEKTREL_ILLUMINANT_D65, colors,
                                         (int64_t)sizeof colors[0], codes, 0) != SPEKTREL_BATCH_OK) {
        fprintf(stderr, "batch call refused\n");
        return 1;
    }
    /* White gives Y = 100; black has no chromaticity (208). */
    if (codes[0] != RESULT_OK || colors[0].value3 < 99.9f || colors[0].value3 > 100.1f ||
        codes[1] != CALCOLOR_ERR_CONVERSION) {
        fprintf(stderr, "unexpected answers: %d %d %g\n", (int)codes[0], (int)codes[1], colors[0].value3);
        return 1;
    }
    return 0;
}
