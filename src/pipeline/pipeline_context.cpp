#include "pipeline/pipeline_context.h"

namespace spektrel {

PipelineContext pipelineContext = {nullptr, nullptr, nullptr};
float signalDelta[kPixelCount] = {};
float offsetDelta[kPixelCount] = {};

// Records the current call's records for the stages that reach them indirectly.
void SetPipelineContext(const CalibrationData* calibration, const InstrumentRecord* instrument,
                        const ConditionSet* conditionSets) {
    pipelineContext.calibration = calibration;
    pipelineContext.instrument = instrument;
    pipelineContext.conditionSets = conditionSets;
}

}  // namespace spektrel
