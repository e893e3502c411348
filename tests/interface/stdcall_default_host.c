/* A 32-bit Windows host compiled with stdcall as its default calling
 * convention (GCC -mrtd, as MSVC /Gz): it must still call the exports as
 * cdecl, which the header names in every declaration. Were a call made as
 * stdcall, neither side would pop the arguments, the host's stack would
 * drift by them at every call, and these calls would overflow it long
 * before the loop ends (4 + 8 bytes a round, a stack of 2 MiB). */
#include <stdio.h>

#include "spektrel.h"

#define ROUNDS 300000L

int main(void) {
    static const float black[SPEKTREL_SPECTRUM_BANDS];
    ColorRequest request = {COLOR_XYZ, OBSERVER_2_DEGREE, SPEKTREL_ILLUMINANT_D65, 0, 0, 0};
    long round;
    for (round = 0; round < ROUNDS; ++round) {
        _SetVfsThreshold(0.006f);
        if (_SpectrumToColor(black, &request) != RESULT_OK) {
            fprintf(stderr, "_SpectrumToColor failed in round %ld\n", round);
            return 1;
        }
    }
    printf("stdcall-default host: %ld rounds of cdecl calls, stack intact\n", ROUNDS);
    return 0;
}
