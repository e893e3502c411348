/* A host program built against the installed batch library: two perfect
 * diffusers in one call, both CIELAB L* 100, on two threads. */
#include <math.h>
#include <stdio.h>

#include "spektrel_batch.h"

int main(void) {
    float white[2][SPEKTREL_SPECTRUM_BANDS];
    SpektrelBatchColor colors[2];
    int32_t codes[2];
    int item, band;

    for (item = 0; item < 2; ++item)
        for (band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) white[item][band] = 1.0f;
    if (_LoadIlluminantTable() != RESULT_OK) return 1;
    if (spektrel_batch_spectrum_to_color(&white[0][0], sizeof white[0], 2, COLOR_LAB, OBSERVER_10_DEGREE,
                                         SPEKTREL_ILLUMINANT_D65, colors, sizeof colors[0], codes, 2) !=
        SPEKTREL_BATCH_OK)
        return 1;
    for (item = 0; item < 2; ++item) {
        if (codes[item] != RESULT_OK || fabs(colors[item].value1 - 100.0) > 0.01) {
            fprintf(stderr, "item %d: code %d, L* = %f\n", item, (int)codes[item], (double)colors[item].value1);
            return 1;
        }
    }
    printf("installed spektrel_batch: 2 whites, L* = %.2f\n", (double)colors[1].value1);
    return 0;
}
