// The weighting tables of the user illuminant (id 14), one per observer,
// built at run time by the registration and zero until then.
#ifndef SPEKTREL_COLORIMETRY_USER_WEIGHT_TABLES_H
#define SPEKTREL_COLORIMETRY_USER_WEIGHT_TABLES_H

#include "builtin_tables.h"

namespace spektrel {

extern double userWeights[2][kWeightCount];
extern double userWhitePoints[2][3];

}  // namespace spektrel

#endif
