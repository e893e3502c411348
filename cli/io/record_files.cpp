#include "record_files.h"

#include <cmath>
#include <cstring>

#include "common/errors.h"
#include "io/file_io.h"
#include "io/file_replacement.h"
#include "spektrel_host.h"

namespace spektrel::cli {
namespace {

// The file's bytes copied into a record after an exact size check.
template <typename Record>
Record ReadRecord(const std::string& path, const char* what) {
    const std::string bytes = ReadWholeFile(path);
    if (bytes.size() != sizeof(Record)) {
        throw DataError(path + ": " + std::to_string(bytes.size()) + " bytes, but " + what +
                        " record file holds " + std::to_string(sizeof(Record)) + " bytes");
    }
    Record record;
    std::memcpy(&record, bytes.data(), sizeof(Record));
    return record;
}

// The record's bytes, unchanged.
template <typename Record>
std::string RecordBytes(const Record& record) {
    return std::string(reinterpret_cast<const char*>(&record), sizeof(Record));
}

}  // namespace

// Size check, then a check of the pixel wavelengths: with wavelengths out of
// order the library's resampling would silently give nonsense, and a
// byte-swapped file shows itself here.
InstrumentRecord ReadInstrumentRecord(const std::string& path) {
    const InstrumentRecord record = ReadRecord<InstrumentRecord>(path, "an instrument");
    for (int pixel = 0; pixel < SPEKTREL_PIXELS; ++pixel) {
        const float wavelength = record.pixelWavelength[pixel];
        const bool plausible = std::isfinite(wavelength) && wavelength > float(SPEKTREL_HOST_WAVELENGTH_MIN_NM) &&
                               wavelength < float(SPEKTREL_HOST_WAVELENGTH_MAX_NM);
        if (!plausible || (pixel > 0 && !(wavelength > record.pixelWavelength[pixel - 1]))) {
            throw DataError(path + ": the wavelength of pixel " + std::to_string(pixel) +
                            " is not a plausible wavelength above that of the pixel before; "
                            "is this an instrument record written on a machine of this byte order?");
        }
    }
    return record;
}

// Size check only: the library validates flags and band indices itself.
CalibrationData ReadCalibrationRecord(const std::string& path) {
    return ReadRecord<CalibrationData>(path, "a calibration");
}

// Size check only.
RawSignalRecord ReadRawRecord(const std::string& path) {
    return ReadRecord<RawSignalRecord>(path, "a raw reading");
}

// Writes an instrument record in place of the old file, keeping what the file was.
void WriteInstrumentRecord(const std::string& path, const InstrumentRecord& record) {
    ReplaceFileKeepingWhatItIs(path, RecordBytes(record));
}

// Writes a calibration record in place of the old file, keeping what the file was.
void WriteCalibrationRecord(const std::string& path, const CalibrationData& record) {
    ReplaceFileKeepingWhatItIs(path, RecordBytes(record));
}

// Writes a raw reading in place of the old file, keeping what the file was.
void WriteRawRecord(const std::string& path, const RawSignalRecord& record) {
    ReplaceFileKeepingWhatItIs(path, RecordBytes(record));
}

}  // namespace spektrel::cli
