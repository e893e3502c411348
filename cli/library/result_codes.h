// The library's result codes in words, for messages.
#ifndef SPEKTREL_CLI_RESULT_CODES_H
#define SPEKTREL_CLI_RESULT_CODES_H

#include <string>

#include "spektrel.h"

namespace spektrel::cli {

// "208 (CALCOLOR_ERR_CONVERSION: a colour-space conversion had no result)".
std::string DescribeResultCode(ResultCode code);

// "_SpectrumToColor returned 208 (CALCOLOR_ERR_CONVERSION: ...)".
std::string DescribeCall(const std::string& exportName, ResultCode code);

}  // namespace spektrel::cli

#endif
