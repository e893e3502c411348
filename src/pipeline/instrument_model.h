// The instrument's signal model as the pipeline computes it: the working point
// of the condition values and the scale of the reference domain. The
// synthetic instruments of the demo, the tests and the benchmarks run this
// model backwards and take these constants from here.
#ifndef SPEKTREL_PIPELINE_INSTRUMENT_MODEL_H
#define SPEKTREL_PIPELINE_INSTRUMENT_MODEL_H

namespace spektrel {

// The condition values cond1 and cond2 are recorded around this working point.
constexpr float kConditionOrigin = 11000.0f;
// The references, and signals converted into their domain, are kept in
// thousandths of the converted signal's unit.
constexpr float kReferenceScale = 1000.0f;

}  // namespace spektrel

#endif
