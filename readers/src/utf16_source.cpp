// UTF-16 text read as the UTF-8 the readers parse: spreadsheets save
// "Unicode text" as UTF-16 (little-endian, with a byte-order mark, tab
// separated), and some Windows tools write CGATS and CSV files so.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "input.h"
#include "source.h"

namespace spektrel::readers {
namespace {

// The raw bytes converted at a time: the size of the blocks Input reads.
constexpr std::size_t kRawBlock = std::size_t{1} << 16;
// What stands for an unpaired surrogate or an odd last byte: a byte that is
// never UTF-8, so that the text has the fault UTF-8 text would have there,
// and the readers' checks show it as U+FFFD with the warning that names the
// sample (a number with it is refused as a number).
constexpr char32_t kFault = 0x110000;
constexpr char kFaultByte = '\xFF';

bool IsHighSurrogate(std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The UTF-8 of a code point (surrogates never reach here) into `out`; its length.
std::size_t EncodeUtf8(char32_t code, char* out) {
    if (code < 0x80) {
        out[0] = static_cast<char>(code);
        return 1;
    }
    if (code < 0x800) {
        out[0] = static_cast<char>(0xC0 | (code >> 6));
        out[1] = static_cast<char>(0x80 | (code & 0x3F));
        return 2;
    }
    if (code < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (code >> 12));
        out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (code & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (code >> 18));
    out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (code & 0x3F));
    return 4;
}

// Converts one raw block at a time. A character whose UTF-8 does not fit in
// the caller's buffer waits in `pending_`; a code unit or a surrogate pair
// split between two blocks waits in the raw buffer for the next one.
class Utf16Source final : public ByteSource {
public:
    Utf16Source(std::unique_ptr<ByteSource> source, bool bigEndian)
        : source_(std::move(source)), bigEndian_(bigEndian), raw_(new char[kRawBlock + 4]) {}

    std::size_t Read(char* buffer, std::size_t size) override {
        std::size_t out = 0;
        while (pendingAt_ < pendingSize_ && out < size) buffer[out++] = pending_[pendingAt_++];
        while (out < size) {
            const std::size_t left = rawEnd_ - rawAt_;
            const bool whole = left >= 4 || (left >= 2 && !IsHighSurrogate(Unit(rawAt_)));
            if (!whole && !ended_) {
                // Gives what is converted rather than wait for more bytes (a pipe).
                if (out > 0) break;
                Refill();
                continue;
            }
            if (left == 0) break;
            if (!first_ && Ascii(buffer, size, out)) continue;
            char32_t code = kFault;
            std::size_t used = 2;
            if (left == 1) {
                used = 1;  // an odd byte at the end
            } else {
                const std::uint32_t unit = Unit(rawAt_);
                if (IsHighSurrogate(unit)) {
                    if (left >= 4 && IsLowSurrogate(Unit(rawAt_ + 2))) {
                        code = 0x10000 + ((unit - 0xD800) << 10) + (Unit(rawAt_ + 2) - 0xDC00);
                        used = 4;
                    }
                } else if (!IsLowSurrogate(unit)) {
                    code = unit;
                }
            }
            rawAt_ += used;
            const bool mark = first_ && code == 0xFEFF;
            first_ = false;
            if (mark) continue;
            if (code < 0x80 || code == kFault) {
                buffer[out++] = code == kFault ? kFaultByte : static_cast<char>(code);
                continue;
            }
            char encoded[4];
            const std::size_t length = EncodeUtf8(code, encoded);
            const std::size_t fits = std::min(length, size - out);
            std::memcpy(buffer + out, encoded, fits);
            out += fits;
            if (fits < length) {
                std::memcpy(pending_, encoded + fits, length - fits);
                pendingAt_ = 0;
                pendingSize_ = length - fits;
            }
        }
        return out;
    }

private:
    std::uint32_t Unit(std::size_t at) const {
        const auto byte = [this](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(raw_[i])); };
        return bigEndian_ ? (byte(at) << 8) | byte(at + 1) : byte(at) | (byte(at + 1) << 8);
    }

    // Most characters of a measurement file are ASCII: their run copied
    // byte by byte, one test per character; true when any was.
    bool Ascii(char* buffer, std::size_t size, std::size_t& out) {
        const std::size_t most = std::min((rawEnd_ - rawAt_) / 2, size - out);
        const unsigned char* units = reinterpret_cast<const unsigned char*>(raw_.get()) + rawAt_;
        const std::size_t low = bigEndian_ ? 1 : 0, high = 1 - low;
        std::size_t count = 0;
        for (; count < most; ++count) {
            const unsigned char character = units[2 * count + low];
            if ((units[2 * count + high] | (character & 0x80)) != 0) break;
            buffer[out + count] = static_cast<char>(character);
        }
        out += count;
        rawAt_ += 2 * count;
        return count != 0;
    }

    // Keeps the bytes not yet converted (fewer than 4) and reads one block after them.
    void Refill() {
        const std::size_t left = rawEnd_ - rawAt_;
        std::memmove(raw_.get(), raw_.get() + rawAt_, left);
        rawAt_ = 0;
        rawEnd_ = left;
        const std::size_t got = source_->Read(raw_.get() + left, kRawBlock);
        rawEnd_ += got;
        if (got == 0) ended_ = true;
    }

    std::unique_ptr<ByteSource> source_;
    bool bigEndian_;
    std::unique_ptr<char[]> raw_;
    std::size_t rawAt_ = 0;
    std::size_t rawEnd_ = 0;
    bool ended_ = false;
    bool first_ = true;  // the byte-order mark may come
    char pending_[4] = {};
    std::size_t pendingAt_ = 0;
    std::size_t pendingSize_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> Utf16Text(std::unique_ptr<ByteSource> source, bool bigEndian) {
    return std::make_unique<Utf16Source>(std::move(source), bigEndian);
}

// The Input has only been peeked at: it hands its source back with the
// buffered bytes before it, from the file's first byte (no UTF-8 mark was
// skipped in UTF-16), and a new Input reads the decoded text. Line numbers,
// the bound on a line's length and the UTF-8 mark's skipping are then those
// of the text, counted by the one Input that hands out its lines; UTF-8
// files keep their Input and see no decoder.
bool ReadUtf16AsUtf8(std::unique_ptr<Input>& input, Format asked, const std::string& nameForExtension,
                     const std::string& name) {
    const std::string_view first = input->Peek(kSniffedBytes);
    const char* encoding = Utf16EncodingOf(first);
    if (encoding == nullptr) return false;
    // XML defines UTF-16, and expat reads it as it is.
    const Format format = asked != Format::Automatic ? asked : DetectFormat(first, nameForExtension);
    if (format == Format::Cxf3) return false;
    const bool bigEndian = std::string_view(encoding) == "UTF-16BE";
    input = std::make_unique<Input>(Utf16Text(input->Release(), bigEndian), name);
    return true;
}

}  // namespace spektrel::readers
