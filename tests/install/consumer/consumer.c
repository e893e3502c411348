/* A program of a host project, built against an installed Spektrel: the
 * header from the installed include folder, the library from the installed
 * library folder. It loads the illuminant table and computes the CIELAB
 * lightness of the perfect diffuser, which is 100, and names the version of
 * the headers it was built with. */
#include <math.h>
#include <stdio.h>

#include "spektrel.h"
#include "spektrel_version.h"

int main(void) {
    float white[SPEKTREL_SPECTRUM_BANDS];
    ColorRequest request = {COLOR_LAB, OBSERVER_2_DEGREE, SPEKTREL_ILLUMINANT_D65, 0.0f, 0.0f, 0.0f};
    int band;

    for (band = 0; band < SPEKTREL_SPECTRUM_BANDS; ++band) white[band] = 1.0f;
    if (_LoadIlluminantTable() != RESULT_OK) return 1;
    if (_SpectrumToColor(white, &request) != RESULT_OK) return 1;
    if (fabs(request.value1 - 100.0) > 0.01) {
        fprintf(stderr, "white: L* = %f\n", (double)request.value1);
        return 1;
    }
    printf("installed spektrel %s: white L* = %.2f\n", SPEKTREL_VERSION, (double)request.value1);
    return 0;
}
