// The three record files: reading them whole with a size check, checking what
// the library cannot check itself, and writing them through a replacement.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "file_replacement.h"
#include "host_messages.h"
#include "spektrel.h"
#include "spektrel_host.h"

// Where the system has no such flags (Windows), they mean nothing; a record
// is read as bytes there.
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif

namespace spektrel::host {
namespace {

// What a record of each kind is called in messages ("a calibration record file holds ...").
const char* RecordWhat(int32_t kind) {
    switch (kind) {
    case SPEKTREL_HOST_INSTRUMENT_RECORD: return "an instrument";
    case SPEKTREL_HOST_CALIBRATION_RECORD: return "a calibration";
    case SPEKTREL_HOST_RAW_RECORD: return "a raw reading";
    default: return nullptr;
    }
}

// The record's size, after refusing an unknown kind or a buffer of another size.
std::size_t CheckedSize(int32_t kind, std::size_t size) {
    const std::size_t expected = spektrel_host_record_size(kind);
    if (expected == 0) throw std::invalid_argument("unknown record kind " + std::to_string(kind));
    if (size != expected) {
        throw std::invalid_argument(std::string(RecordWhat(kind)) + " record is " + std::to_string(expected) +
                                    " bytes, not " + std::to_string(size));
    }
    return expected;
}

// The text of the current errno.
std::string SystemReason() {
    return std::strerror(errno);
}

// Closes the descriptor when the read ends, however it ends.
struct ClosedAtEnd {
    int descriptor;
    ~ClosedAtEnd() { ::close(descriptor); }
};

// The bytes of a regular file of exactly `size` bytes; one byte more is asked
// for, so that a longer file is refused without reading it whole.
std::string ReadExactly(const std::string& path, int32_t kind, std::size_t size) {
    // Non-blocking, so that a FIFO is refused at once instead of waiting for a writer.
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_BINARY);
    if (descriptor < 0) throw std::runtime_error(path + ": cannot open: " + SystemReason());
    const ClosedAtEnd closer{descriptor};
    struct stat status {};
    if (::fstat(descriptor, &status) != 0) throw std::runtime_error(path + ": cannot read: " + SystemReason());
    if (!S_ISREG(status.st_mode)) throw std::runtime_error(path + ": not a regular file");
    std::string bytes(size + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t count = ::read(descriptor, &bytes[got], bytes.size() - got);
        if (count < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(path + ": cannot read: " + SystemReason());
        }
        if (count == 0) break;
        got += static_cast<std::size_t>(count);
    }
    if (got != size || static_cast<std::size_t>(status.st_size) != size) {
        const std::size_t shown = std::max(static_cast<std::size_t>(status.st_size), got);
        throw std::runtime_error(path + ": " + std::to_string(shown) + " bytes, but " +
                                 RecordWhat(kind) + " record file holds " + std::to_string(size) + " bytes");
    }
    bytes.resize(size);
    return bytes;
}

// The pixel wavelengths of an instrument record: with wavelengths out of order
// the library's resampling would silently give nonsense, and a byte-swapped
// file shows itself here.
void CheckInstrument(const InstrumentRecord& record, const std::string& name) {
    for (int pixel = 0; pixel < SPEKTREL_PIXELS; ++pixel) {
        const float wavelength = record.pixelWavelength[pixel];
        const bool plausible = std::isfinite(wavelength) && wavelength > SPEKTREL_HOST_WAVELENGTH_MIN_NM &&
                               wavelength < SPEKTREL_HOST_WAVELENGTH_MAX_NM;
        if (!plausible || (pixel > 0 && !(wavelength > record.pixelWavelength[pixel - 1]))) {
            throw std::runtime_error(name + ": the wavelength of pixel " + std::to_string(pixel) +
                                     " is not a plausible wavelength above that of the pixel before; "
                                     "is this an instrument record written on a machine of this byte order?");
        }
    }
}

// The checks of one record; the calibration and raw records are the library's to validate.
void CheckRecord(int32_t kind, const void* record, std::size_t size, const std::string& name) {
    CheckedSize(kind, size);
    if (kind != SPEKTREL_HOST_INSTRUMENT_RECORD) return;
    InstrumentRecord instrument;
    std::memcpy(&instrument, record, sizeof instrument);
    CheckInstrument(instrument, name);
}

}  // namespace
}  // namespace spektrel::host

extern "C" SPEKTREL_HOST_API size_t spektrel_host_record_size(int32_t kind) {
    switch (kind) {
    case SPEKTREL_HOST_INSTRUMENT_RECORD: return sizeof(InstrumentRecord);
    case SPEKTREL_HOST_CALIBRATION_RECORD: return sizeof(CalibrationData);
    case SPEKTREL_HOST_RAW_RECORD: return sizeof(RawSignalRecord);
    default: return 0;
    }
}

extern "C" SPEKTREL_HOST_API int32_t spektrel_host_read_record(const char* path, int32_t kind, void* record,
                                                               size_t size, char* message, size_t message_size) {
    using namespace spektrel::host;
    return Guarded(message, message_size, [&] {
        if (path == nullptr || record == nullptr) throw std::runtime_error("no file name or no record given");
        CheckedSize(kind, size);
        // The caller's record is written only with a record that passed its checks.
        const std::string bytes = ReadExactly(path, kind, size);
        CheckRecord(kind, bytes.data(), size, path);
        std::memcpy(record, bytes.data(), size);
        return std::string();
    });
}

extern "C" SPEKTREL_HOST_API int32_t spektrel_host_check_record(int32_t kind, const void* record, size_t size,
                                                                const char* name, char* message,
                                                                size_t message_size) {
    using namespace spektrel::host;
    return Guarded(message, message_size, [&] {
        if (record == nullptr) throw std::runtime_error("no record given");
        CheckRecord(kind, record, size, name != nullptr ? name : "the record");
        return std::string();
    });
}

extern "C" SPEKTREL_HOST_API int32_t spektrel_host_write_record(const char* path, int32_t kind, const void* record,
                                                                size_t size, char* message, size_t message_size) {
    using namespace spektrel::host;
    if (path == nullptr || record == nullptr) return SPEKTREL_HOST_REFUSED;
    return Guarded(message, message_size, [&] {
        CheckedSize(kind, size);
        return ReplaceFileKeepingWhatItIs(path, std::string(static_cast<const char*>(record), size));
    });
}

extern "C" SPEKTREL_HOST_API size_t spektrel_host_unfinished_writes(const char* path, char* names,
                                                                    size_t names_size) {
    using namespace spektrel::host;
    std::string list;
    try {
        if (path != nullptr) {
            for (const std::string& name : FindUnfinishedReplacements(path)) list += name + "\n";
        }
    } catch (const std::exception&) {
        list.clear();
    }
    if (names != nullptr && names_size > 0) {
        std::size_t length = 0;
        // Whole names only.
        while (length < list.size()) {
            const std::size_t end = list.find('\n', length) + 1;
            if (end >= names_size) break;
            length = end;
        }
        std::memcpy(names, list.data(), length);
        names[length] = '\0';
    }
    return list.size() + 1;
}
