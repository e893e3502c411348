// Record files: one InstrumentRecord, CalibrationData or RawSignalRecord per
// file, byte for byte as include/spektrel.h lays it out, in host byte order,
// and nothing else.
#ifndef SPEKTREL_CLI_RECORD_FILES_H
#define SPEKTREL_CLI_RECORD_FILES_H

#include <string>

#include "spektrel.h"

namespace spektrel::cli {

// Reads an instrument record file (42264 bytes) and checks that its pixel
// wavelengths are finite and strictly increasing, as the resampling needs.
InstrumentRecord ReadInstrumentRecord(const std::string& path);
// Reads a calibration record file (9360 bytes).
CalibrationData ReadCalibrationRecord(const std::string& path);
// Reads a raw reading file (1584 bytes).
RawSignalRecord ReadRawRecord(const std::string& path);

// Writes a record to a file, atomically and keeping the old file's owner and
// mode (see ReplaceFileKeepingWhatItIs for what is refused).
void WriteInstrumentRecord(const std::string& path, const InstrumentRecord& record);
void WriteCalibrationRecord(const std::string& path, const CalibrationData& record);
void WriteRawRecord(const std::string& path, const RawSignalRecord& record);

}  // namespace spektrel::cli

#endif
