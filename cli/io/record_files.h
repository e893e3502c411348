// Record files: one InstrumentRecord, CalibrationData or RawSignalRecord per
// file, byte for byte as include/spektrel.h lays it out, in host byte order,
// and nothing else; read, checked and replaced by the host layer
// (host/include/spektrel_host.h, section "Record files"), its messages
// thrown as DataError.
#ifndef SPEKTREL_CLI_RECORD_FILES_H
#define SPEKTREL_CLI_RECORD_FILES_H

#include <string>
#include <vector>

#include "spektrel.h"

namespace spektrel::cli {

// Reads an instrument record file (42264 bytes) and checks that its pixel
// wavelengths are finite, plausible and strictly increasing, as the resampling needs.
InstrumentRecord ReadInstrumentRecord(const std::string& path);
// Reads a calibration record file (9360 bytes).
CalibrationData ReadCalibrationRecord(const std::string& path);
// Reads a raw reading file (1584 bytes).
RawSignalRecord ReadRawRecord(const std::string& path);

// Writes a record to a file, atomically and keeping the old file's owner and
// mode; what is refused is the host layer's list. A directory that could not
// be flushed is a warning.
void WriteInstrumentRecord(const std::string& path, const InstrumentRecord& record);
void WriteCalibrationRecord(const std::string& path, const CalibrationData& record);
void WriteRawRecord(const std::string& path, const RawSignalRecord& record);

// The temporaries that killed writes of this record left beside it, by path.
std::vector<std::string> FindUnfinishedWrites(const std::string& path);

}  // namespace spektrel::cli

#endif
