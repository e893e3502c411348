/*
 * Storage for the user illuminant's tables; index 0 is 2 degree.
 */
#include "colorimetry/user_weight_tables.h"

namespace spektrel {

double userWeights[2][kWeightCount] = {};
double userWhitePoints[2][3] = {};

}  // namespace spektrel
