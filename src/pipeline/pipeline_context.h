// Process-wide state of the raw signal pipeline: the records of the run in
// progress, and the two compensation arrays that carry the change made to the
// first reference over to the second.
#ifndef SPEKTREL_PIPELINE_PIPELINE_CONTEXT_H
#define SPEKTREL_PIPELINE_PIPELINE_CONTEXT_H

#include "pipeline/pixel_array.h"
#include "spektrel.h"

namespace spektrel {

// The addresses of the current _CalcPreRadFactor call's records. Set at the
// start of every pipeline run and never cleared, so it is meaningful only
// while that call runs. The stages that read records through it say which
// fields in their declarations (signal_conversion.h, ratio_to_reference.h,
// signal_conversion_reference.h); every other input is an argument.
struct PipelineContext {
    const CalibrationData* calibration;  // read only: the stages get written fields as arguments
    const InstrumentRecord* instrument;
    const ConditionSet* conditionSets;  // S0 (dark), S1 (signal 1), S2 (signal 2)
};

extern PipelineContext pipelineContext;

// The state the pipeline carries from one call to the next: the change that
// the condition factor made to the first reference signal, and to the first
// signal offset; written by the first compensation (CompensateReference mode
// 1), read by the second (mode 2). Zero at load, never reset.
extern float signalDelta[kPixelCount];
extern float offsetDelta[kPixelCount];

// Points the pipeline's stages at the records of the run that is starting.
void SetPipelineContext(const CalibrationData* calibration, const InstrumentRecord* instrument,
                        const ConditionSet* conditionSets);

}  // namespace spektrel

#endif
