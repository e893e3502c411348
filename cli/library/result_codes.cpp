#include "result_codes.h"

#include "support/result_codes.h"

namespace spektrel::cli {

// Looks the code up in the one table of result codes; unknown codes are shown as such.
std::string DescribeResultCode(ResultCode code) {
    if (const spektrel_support::ResultCodeText* entry = spektrel_support::FindResultCode(code)) {
        return std::to_string(code) + " (" + entry->name + ": " + entry->text + ")";
    }
    return std::to_string(code) + " (not a code the library documents)";
}

// Export name and described code.
std::string DescribeCall(const std::string& exportName, ResultCode code) {
    return exportName + " returned " + DescribeResultCode(code);
}

}  // namespace spektrel::cli
