// Spectra from CGATS files (ISO 28178 / CGATS.17), read with the LittleCMS IT8 API.
#ifndef SPEKTREL_CLI_CGATS_READER_H
#define SPEKTREL_CLI_CGATS_READER_H

#include <string>

#include "io/spectral_table.h"

namespace spektrel::cli {

// Reads every table of a CGATS text; DataError naming the file and the fault.
SpectralTable ReadCgats(const std::string& path, const std::string& content);

}  // namespace spektrel::cli

#endif
