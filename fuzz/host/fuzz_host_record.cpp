// The host layer's record files on any bytes: a file read as any kind is
// accepted exactly when it has the kind's size and, for an instrument record,
// plausible ascending pixel wavelengths; then the record holds the file's
// bytes. A refusal names the file and says why; the caller's message buffer
// of any size is written within its size, NUL-terminated, never cut inside a
// UTF-8 sequence. The in-memory check agrees with the file's.
//
// The first byte picks the kind (the three, or an unknown one) and the
// buffer's size (the kind's, or another), the second the message buffer's
// size; the rest is the file. An input shorter than an instrument record is
// padded with a plausible record so that the wavelength check is reached.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "spektrel.h"
#include "spektrel_host.h"

namespace {

[[noreturn]] void Broken(const char* what, const std::string& message) {
    std::fprintf(stderr, "host invariant broken: %s (%s)\n", what, message.c_str());
    std::abort();
}

// The file every input is written to, in a folder of this process's own.
const std::string& RecordPath() {
    static const std::string path = [] {
        char folder[] = "/tmp/spektrel-fuzz-host-XXXXXX";
        if (::mkdtemp(folder) == nullptr) std::abort();
        return std::string(folder) + "/record \xC3\xA9.bin";
    }();
    return path;
}

void WriteFile(const std::string& path, const std::vector<unsigned char>& bytes) {
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (descriptor < 0) std::abort();
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count <= 0) std::abort();
        written += static_cast<std::size_t>(count);
    }
    ::close(descriptor);
}

// What the checks must answer for an instrument record: every pixel
// wavelength finite, inside the optical range and above the one before.
bool PlausibleInstrument(const unsigned char* bytes) {
    InstrumentRecord record;
    std::memcpy(&record, bytes, sizeof record);
    for (int pixel = 0; pixel < SPEKTREL_PIXELS; ++pixel) {
        const float w = record.pixelWavelength[pixel];
        if (!std::isfinite(w) || !(w > SPEKTREL_HOST_WAVELENGTH_MIN_NM) || !(w < SPEKTREL_HOST_WAVELENGTH_MAX_NM)) {
            return false;
        }
        if (pixel > 0 && !(w > record.pixelWavelength[pixel - 1])) return false;
    }
    return true;
}

// A message buffer of `size` bytes between guards: written within its size,
// NUL-terminated, a whole UTF-8 text.
struct MessageBuffer {
    explicit MessageBuffer(std::size_t size) : bytes(size + 32, '\x5A'), size(size) {}
    char* Data() { return size == 0 ? nullptr : &bytes[16]; }
    std::string Text() const { return size == 0 ? std::string() : std::string(&bytes[16]); }
    void Check(const char* where, bool wholeUtf8 = true) const {
        for (std::size_t i = 0; i < 16; ++i) {
            if (bytes[i] != '\x5A' || bytes[bytes.size() - 1 - i] != '\x5A') Broken("message written past its buffer", where);
        }
        if (size == 0) return;
        if (std::memchr(&bytes[16], '\0', size) == nullptr) Broken("message not NUL-terminated", where);
        if (!wholeUtf8) return;
        const std::string text = Text();
        // A cut never leaves a UTF-8 sequence unfinished at the end.
        std::size_t lead = text.size();
        while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
        if (lead > 0) {
            const unsigned char first = static_cast<unsigned char>(text[lead - 1]);
            const std::size_t length = first < 0x80 ? 1 : first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (text.size() - (lead - 1) < length) Broken("message cut inside a UTF-8 sequence", text);
        }
    }
    std::string bytes;
    std::size_t size;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::uint8_t choice = data[0];
    static const int32_t kKinds[] = {SPEKTREL_HOST_INSTRUMENT_RECORD, SPEKTREL_HOST_CALIBRATION_RECORD,
                                     SPEKTREL_HOST_RAW_RECORD, 0, 4, -1};
    const int32_t kind = kKinds[choice % 6];
    const std::size_t expected = spektrel_host_record_size(kind);
    const bool known = kind >= 1 && kind <= 3;
    if (known != (expected != 0)) Broken("a kind's size", std::to_string(kind));
    // The buffer: the kind's size mostly, sometimes one byte less or more.
    std::size_t bufferSize = expected;
    if ((choice >> 3) % 8 == 1) bufferSize = expected + 1;
    if ((choice >> 3) % 8 == 2 && expected > 0) bufferSize = expected - 1;
    static const std::size_t kMessageSizes[] = {512, 0, 1, 2, 3, 4, 17, 40, 64, 100, 4096};
    const std::size_t messageSize = kMessageSizes[data[1] % 11];

    // The file: the input as it is, or laid over a plausible instrument record.
    std::vector<unsigned char> file(data + 2, data + size);
    if ((choice & 0x40) && kind == SPEKTREL_HOST_INSTRUMENT_RECORD) {
        std::vector<unsigned char> record(sizeof(InstrumentRecord), 0);
        InstrumentRecord plausible{};
        for (int pixel = 0; pixel < SPEKTREL_PIXELS; ++pixel) plausible.pixelWavelength[pixel] = 360.0f + 3.0f * pixel;
        std::memcpy(record.data(), &plausible, sizeof plausible);
        // The input's bytes land at an offset inside the wavelengths.
        const std::size_t offset = (data[1] * 4u) % (SPEKTREL_PIXELS * sizeof(float));
        const std::size_t at = offsetof(InstrumentRecord, pixelWavelength) + offset;
        for (std::size_t i = 0; i < file.size() && at + i < record.size(); ++i) record[at + i] = file[i];
        file = record;
    }
    if ((choice & 0x80) && expected != 0 && file.size() < expected) file.resize(expected, 0);
    const std::string& path = RecordPath();
    WriteFile(path, file);

    std::vector<unsigned char> record(bufferSize + 64, 0xA5);
    MessageBuffer message(messageSize);
    const int32_t status =
        spektrel_host_read_record(path.c_str(), kind, record.data() + 32, bufferSize, message.Data(), messageSize);
    message.Check("read");
    for (std::size_t i = 0; i < 32; ++i) {
        if (record[i] != 0xA5 || record[record.size() - 1 - i] != 0xA5) Broken("record written past its buffer", path);
    }
    const bool fits = known && bufferSize == expected && file.size() == expected;
    const bool acceptable = fits && (kind != SPEKTREL_HOST_INSTRUMENT_RECORD || PlausibleInstrument(file.data()));
    if (status != SPEKTREL_HOST_ACCEPTED && status != SPEKTREL_HOST_REFUSED) Broken("a status of no reading", path);
    if ((status == SPEKTREL_HOST_ACCEPTED) != acceptable) Broken("accepted against the rules", message.Text());
    if (status == SPEKTREL_HOST_ACCEPTED) {
        if (std::memcmp(record.data() + 32, file.data(), expected) != 0) Broken("the record is not the file", path);
    } else {
        const std::string text = message.Text();
        if (messageSize >= 2 && text.empty()) Broken("a refusal without a message", path);
        // A fault of the file names the file (as far as the buffer holds it).
        MessageBuffer whole(4096);
        spektrel_host_read_record(path.c_str(), kind, record.data() + 32, bufferSize, whole.Data(), 4096);
        if (known && bufferSize == expected && whole.Text().compare(0, path.size(), path) != 0) {
            Broken("a refusal of a file does not name it", whole.Text());
        }
        if (whole.Text().compare(0, text.size(), text) != 0) Broken("a cut message is not the message's start", text);
    }

    // The same bytes checked in memory, under a name of any bytes.
    if (known && file.size() >= expected) {
        const std::string name(reinterpret_cast<const char*>(data + 2), std::min<std::size_t>(size - 2, 24));
        MessageBuffer checked(messageSize);
        const int32_t inMemory = spektrel_host_check_record(kind, file.data(), expected, name.c_str(), checked.Data(),
                                                            messageSize);
        checked.Check("check", false);
        const bool plausible = kind != SPEKTREL_HOST_INSTRUMENT_RECORD || PlausibleInstrument(file.data());
        if ((inMemory == SPEKTREL_HOST_ACCEPTED) != plausible) Broken("the in-memory check disagrees", checked.Text());
    }
    return 0;
}
