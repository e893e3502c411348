// Illuminant names as the command line takes them, and the library's ids.
#ifndef SPEKTREL_CLI_ILLUMINANTS_H
#define SPEKTREL_CLI_ILLUMINANTS_H

#include <cstdint>
#include <string>

namespace spektrel::cli {

// The library id of an illuminant name of the interface description (A, C,
// D50, D65, ID50, ID65, F2, F6..F12, USER, A-UV and its aliases A_UV, AUV;
// any case); UsageError listing the names otherwise.
int32_t IlluminantByName(const std::string& name);

// The name of a library illuminant id, as IlluminantByName takes it.
std::string IlluminantName(int32_t id);

// The names IlluminantByName knows, for help texts: "A, C, D50, ...".
std::string IlluminantNames();

// The observer index of "2" or "10" (degrees); UsageError otherwise.
int32_t ObserverByDegrees(const std::string& degrees);

// "2" or "10" for an observer index.
std::string ObserverDegrees(int32_t observer);

}  // namespace spektrel::cli

#endif
