// The conversion of one measurement signal into the reference domain in its
// reference form: each step in turn on the whole array, one pixel after the
// other. The fast form, ConvertSignalPair (signal_conversion.h), is held to it
// bit for bit by the tests, and hands its NaN results over to its interleave
// product.
#ifndef SPEKTREL_PIPELINE_SIGNAL_CONVERSION_REFERENCE_H
#define SPEKTREL_PIPELINE_SIGNAL_CONVERSION_REFERENCE_H

namespace spektrel {

// Mixes the pixels through an interleave matrix (128 rows of 64 weights):
// output pixel r is the sum over all 128 input pixels c, in ascending order,
// of value c times matrix[r][c / 2] when r and c have the same parity and
// times 0 when they do not, so that a non-finite pixel reaches every output.
// 0 when an array is missing.
int ApplyInterleaveMatrixReference(float* values, const float* matrix);

// Converts the signal of condition 1 or 2 (seen at the shifted wavelengths)
// into out: resampled onto the nominal pixel wavelengths, divided by the
// drift, mixed by the interleave matrix, then ToReferenceDomain. 0 for a
// missing array, a failed resampling or a zero drift divisor.
// Reads through pipelineContext: instrument->pixelWavelength,
// instrument->interleaveMatrix, and what DivideByDrift and ToReferenceDomain read.
int ConvertSignalReference(float* out, const float* signal, float cond0, const float* shifted,
                           int condition);

}  // namespace spektrel

#endif
