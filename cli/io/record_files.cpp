#include "record_files.h"

#include "common/diagnostics.h"
#include "common/errors.h"
#include "spektrel_host.h"

namespace spektrel::cli {
namespace {

// Room for any message of the host layer: a path or two and a sentence.
constexpr std::size_t kMessageSize = 8192;

// A record file read and checked by the host layer.
template <typename Record>
Record ReadRecord(const std::string& path, int32_t kind) {
    Record record{};
    char message[kMessageSize];
    if (spektrel_host_read_record(path.c_str(), kind, &record, sizeof record, message, sizeof message) !=
        SPEKTREL_HOST_ACCEPTED) {
        throw DataError(message);
    }
    return record;
}

// A record file replaced by the host layer; its warning on standard error.
template <typename Record>
void WriteRecord(const std::string& path, int32_t kind, const Record& record) {
    char message[kMessageSize];
    const int32_t status =
        spektrel_host_write_record(path.c_str(), kind, &record, sizeof record, message, sizeof message);
    if (status == SPEKTREL_HOST_WARNING) diagnostics().Warn(message);
    if (status != SPEKTREL_HOST_ACCEPTED && status != SPEKTREL_HOST_WARNING) throw DataError(message);
}

}  // namespace

InstrumentRecord ReadInstrumentRecord(const std::string& path) {
    return ReadRecord<InstrumentRecord>(path, SPEKTREL_HOST_INSTRUMENT_RECORD);
}

CalibrationData ReadCalibrationRecord(const std::string& path) {
    return ReadRecord<CalibrationData>(path, SPEKTREL_HOST_CALIBRATION_RECORD);
}

RawSignalRecord ReadRawRecord(const std::string& path) {
    return ReadRecord<RawSignalRecord>(path, SPEKTREL_HOST_RAW_RECORD);
}

void WriteInstrumentRecord(const std::string& path, const InstrumentRecord& record) {
    WriteRecord(path, SPEKTREL_HOST_INSTRUMENT_RECORD, record);
}

void WriteCalibrationRecord(const std::string& path, const CalibrationData& record) {
    WriteRecord(path, SPEKTREL_HOST_CALIBRATION_RECORD, record);
}

void WriteRawRecord(const std::string& path, const RawSignalRecord& record) {
    WriteRecord(path, SPEKTREL_HOST_RAW_RECORD, record);
}

// The host layer's list, one path a line.
std::vector<std::string> FindUnfinishedWrites(const std::string& path) {
    std::string names(spektrel_host_unfinished_writes(path.c_str(), nullptr, 0), '\0');
    spektrel_host_unfinished_writes(path.c_str(), names.data(), names.size());
    std::vector<std::string> found;
    std::size_t at = 0;
    for (std::size_t end = names.find('\n'); end != std::string::npos; end = names.find('\n', at)) {
        found.push_back(names.substr(at, end - at));
        at = end + 1;
    }
    return found;
}

}  // namespace spektrel::cli
