// LittleCMS reports its errors through one process-wide handler; this keeps
// the last message so that it can be reported together with the file name.
#ifndef SPEKTREL_CLI_LCMS_ERRORS_H
#define SPEKTREL_CLI_LCMS_ERRORS_H

#include <string>

namespace spektrel::cli {

// Installs the capturing handler (once per process; further calls do nothing).
void InstallLcmsErrorHandler();
// Forgets the last captured message.
void ClearLcmsError();
// The last message LittleCMS reported since ClearLcmsError, or "" if none.
std::string LastLcmsError();

}  // namespace spektrel::cli

#endif
