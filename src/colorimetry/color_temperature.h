// Correlated colour temperature of a light source from its tristimulus values,
// by isotemperature lines through a convergence point in the CIE 1960 UCS
// diagram. Single precision throughout: the committed output table
// (tests/interface/output_table.expected) pins the bits of that arithmetic.
#ifndef SPEKTREL_COLORIMETRY_COLOR_TEMPERATURE_H
#define SPEKTREL_COLORIMETRY_COLOR_TEMPERATURE_H

namespace spektrel {

// Temperature (K) and signed distance from the Planckian locus for 2 degree
// X, Y, Z, one convergence point. Both outputs are SPEKTREL_NO_VALUE when
// there is no answer. Returns 1 when the input was accepted, 0 when refused
// (a negative or NaN component, no positive denominator, a missing output).
int CctMethod2(float X, float Y, float Z, float* temperature, float* distance);

// The same for 10 degree X, Y, Z, with three zones of the (u, v) diagram,
// each with its own convergence point, polynomial and locus radius.
int CctMethod10(float X, float Y, float Z, float* temperature, float* distance);

}  // namespace spektrel

#endif
