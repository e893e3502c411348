// Spectra from CSV files: one spectrum per row under a header of wavelength
// columns, or one spectrum per column beside a wavelength column.
#ifndef SPEKTREL_CLI_CSV_READER_H
#define SPEKTREL_CLI_CSV_READER_H

#include <string>
#include <vector>

#include "io/spectral_table.h"

namespace spektrel::cli {

// Reads a CSV text (comma, semicolon or tab separated, detected from the
// header); DataError naming the file, the line and the fault.
SpectralTable ReadCsv(const std::string& path, const std::string& content);

// Splits one CSV line into fields, honouring double quotes; false for an
// unterminated quote.
bool SplitCsvLine(const std::string& line, char delimiter, std::vector<std::string>& fields);

}  // namespace spektrel::cli

#endif
