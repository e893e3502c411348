// Pixel-by-pixel arithmetic on 128-pixel arrays: the dark subtraction and the
// offset and gain steps of the signal conversion.
#ifndef SPEKTREL_PIPELINE_PIXEL_ARITHMETIC_H
#define SPEKTREL_PIPELINE_PIXEL_ARITHMETIC_H

namespace spektrel {

// out[i] = b[i] - a[i]; 0 when an array is missing.
// Argument order: what is taken away comes first, SubtractSignals(dark, signal, out).
int SubtractSignals(const float* a, const float* b, float* out);

// x[i] = x[i] - dark[i], formed in a temporary and copied back; 0 when an array is missing.
int SubtractDark(float* x, const float* dark);

// x[i] = x[i] - y[i]; 0 when an array is missing.
int SubtractPerPixel(float* x, const float* y);

// x[i] = x[i] * y[i]; 0 when an array is missing.
int MultiplyPerPixel(float* x, const float* y);

}  // namespace spektrel

#endif
