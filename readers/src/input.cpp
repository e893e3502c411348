#include "input.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <io.h>
#include <windows.h>
#else
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <istream>
#include <new>

#include "spektrel_readers.hpp"

namespace spektrel::readers {
namespace {

constexpr std::size_t kBlock = std::size_t{1} << 16;
// The size of a huge page on x86-64 and most 64-bit ARM systems.
[[maybe_unused]] constexpr std::size_t kHugePage = std::size_t{2} << 20;

// The text of the current errno.
std::string SystemReason() { return std::strerror(errno); }

#ifdef _WIN32
using FileStatus = struct _stat64;
int StatusOf(int descriptor, FileStatus& status) { return ::_fstat64(descriptor, &status); }
int CloseDescriptor(int descriptor) { return ::_close(descriptor); }
long ReadDescriptor(int descriptor, char* buffer, std::size_t size) {
    return ::_read(descriptor, buffer, static_cast<unsigned>(std::min<std::size_t>(size, 1u << 30)));
}

// A UTF-8 path in the UTF-16 of the Windows file functions; empty when the
// bytes are not UTF-8.
std::wstring WidePath(const std::string& path) {
    if (path.size() > 32767) return {};
    const int size = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()),
                                           nullptr, 0);
    if (size <= 0) return {};
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), static_cast<int>(path.size()), &wide[0], size);
    return wide;
}

// Paths are UTF-8, as the interface's strings are, so that any name a host
// has reaches the file system; bytes that are not UTF-8 are taken in the
// ANSI code page, as older Windows programs write names. The descriptor is
// binary (no CRLF translation, no end at a Ctrl-Z) and not inherited.
int OpenDescriptor(const std::string& path) {
    const int flags = _O_RDONLY | _O_BINARY | _O_NOINHERIT;
    const std::wstring wide = WidePath(path);
    return wide.empty() ? ::_open(path.c_str(), flags) : ::_wopen(wide.c_str(), flags);
}

// Windows opens no directory as a file ("permission denied"): whether the
// path is one, for the message. The file attributes, unlike _stat, also
// know a directory named with a trailing separator.
bool IsDirectory(const std::string& path) {
    const std::wstring wide = WidePath(path);
    const DWORD attributes = wide.empty() ? ::GetFileAttributesA(path.c_str()) : ::GetFileAttributesW(wide.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Standard input in binary mode, as a file is read; the previous mode, to be
// restored, or -1.
int StandardInputToBinary() { return ::_setmode(0, _O_BINARY); }
void RestoreStandardInput(int mode) {
    if (mode != -1) ::_setmode(0, mode);
}
#else
using FileStatus = struct stat;
int StatusOf(int descriptor, FileStatus& status) { return ::fstat(descriptor, &status); }
int CloseDescriptor(int descriptor) { return ::close(descriptor); }
long ReadDescriptor(int descriptor, char* buffer, std::size_t size) {
    return static_cast<long>(::read(descriptor, buffer, size));
}

// open() does not wait for a FIFO's writer with O_NONBLOCK.
int OpenDescriptor(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}
bool IsDirectory(const std::string&) { return false; }  // open() opens one; fstat tells
int StandardInputToBinary() { return -1; }
void RestoreStandardInput(int) {}
#endif

// What a file that is not a regular one is, for the message.
std::string KindOf(const FileStatus& status) {
    if (S_ISDIR(status.st_mode)) return "a directory";
#ifdef S_ISFIFO
    if (S_ISFIFO(status.st_mode)) return "a FIFO";
#endif
#ifdef S_ISSOCK
    if (S_ISSOCK(status.st_mode)) return "a socket";
#endif
    if (S_ISCHR(status.st_mode)) return "a character device";
#ifdef S_ISBLK
    if (S_ISBLK(status.st_mode)) return "a block device";
#endif
    return "not a file";
}

// A descriptor read to its end; closed at the end unless it is standard
// input, whose mode is given back instead.
class DescriptorBytes final : public ByteSource {
public:
    DescriptorBytes(int descriptor, bool owned, std::string name, int inputMode = -1)
        : descriptor_(descriptor), owned_(owned), name_(std::move(name)), inputMode_(inputMode) {}
    ~DescriptorBytes() override {
        if (owned_) CloseDescriptor(descriptor_);
        if (!owned_) RestoreStandardInput(inputMode_);
    }
    std::size_t Read(char* buffer, std::size_t size) override {
        for (;;) {
            const long got = ReadDescriptor(descriptor_, buffer, size);
            if (got >= 0) return static_cast<std::size_t>(got);
            if (errno == EINTR) continue;
#ifndef _WIN32
            // Standard input handed over in non-blocking mode: wait for it
            // as a blocking read would.
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                pollfd wanted{descriptor_, POLLIN, 0};
                ::poll(&wanted, 1, -1);
                continue;
            }
#endif
            throw ReadError(name_, 0, "", "cannot read: " + SystemReason());
        }
    }

private:
    int descriptor_;
    bool owned_;
    std::string name_;
    int inputMode_;  // standard input's mode before reading, or -1
};

class StreamSource final : public ByteSource {
public:
    StreamSource(std::istream& stream, std::string name) : stream_(stream), name_(std::move(name)) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        if (!stream_.good()) {
            if (stream_.bad()) throw ReadError(name_, 0, "", "cannot read the stream");
            return 0;
        }
        stream_.read(buffer, static_cast<std::streamsize>(size));
        if (stream_.bad()) throw ReadError(name_, 0, "", "cannot read the stream");
        return static_cast<std::size_t>(stream_.gcount());
    }

private:
    std::istream& stream_;
    std::string name_;
};

class MemorySource final : public ByteSource {
public:
    MemorySource(const char* data, std::size_t size) : data_(data), left_(data == nullptr ? 0 : size) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        const std::size_t count = std::min(size, left_);
        if (count != 0) std::memcpy(buffer, data_, count);
        data_ += count;
        left_ -= count;
        return count;
    }

private:
    const char* data_;
    std::size_t left_;
};

// Bytes kept from a source, then the rest of the source.
class ReplayedSource final : public ByteSource {
public:
    ReplayedSource(std::string kept, std::unique_ptr<ByteSource> source)
        : kept_(std::move(kept)), source_(std::move(source)) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        if (at_ < kept_.size()) {
            const std::size_t count = std::min(size, kept_.size() - at_);
            std::memcpy(buffer, kept_.data() + at_, count);
            at_ += count;
            if (at_ == kept_.size()) std::string().swap(kept_), at_ = 0;
            return count;
        }
        return source_ != nullptr ? source_->Read(buffer, size) : 0;
    }

private:
    std::string kept_;
    std::size_t at_ = 0;
    std::unique_ptr<ByteSource> source_;
};

}  // namespace

// Opening does not wait for a writer, and fstat tells the kind of file
// before a single byte is read.
std::unique_ptr<ByteSource> OpenPath(const std::string& path, const std::string& name) {
    if (path == "-") {
        FileStatus status{};
        if (StatusOf(0, status) != 0) throw ReadError(name, 0, "", "cannot read: " + SystemReason());
        if (S_ISDIR(status.st_mode)) throw ReadError(name, 0, "", "not a regular file (a directory)");
        return std::make_unique<DescriptorBytes>(0, false, name, StandardInputToBinary());
    }
    if (path.empty()) throw ReadError(name, 0, "", "cannot open: no file name");
    const int descriptor = OpenDescriptor(path);
    if (descriptor < 0) {
        const std::string reason = SystemReason();
        if (IsDirectory(path)) throw ReadError(name, 0, "", "not a regular file (a directory)");
        throw ReadError(name, 0, "", "cannot open: " + reason);
    }
    FileStatus status{};
    if (StatusOf(descriptor, status) != 0) {
        const std::string reason = SystemReason();
        CloseDescriptor(descriptor);
        throw ReadError(name, 0, "", "cannot read: " + reason);
    }
    if (!S_ISREG(status.st_mode)) {
        CloseDescriptor(descriptor);
        throw ReadError(name, 0, "", "not a regular file (" + KindOf(status) + ")");
    }
    return std::make_unique<DescriptorBytes>(descriptor, true, name);
}

std::unique_ptr<ByteSource> StreamBytes(std::istream& stream, const std::string& name) {
    return std::make_unique<StreamSource>(stream, name);
}

std::unique_ptr<ByteSource> MemoryBytes(const char* data, std::size_t size) {
    return std::make_unique<MemorySource>(data, size);
}

void ByteBuffer::Free::operator()(char* bytes) const { std::free(bytes); }

// Twice the capacity at least, so that growing a block at a time copies
// each byte a bounded number of times.
void ByteBuffer::Resize(std::size_t size) {
    if (size > capacity_) {
        std::size_t capacity = std::max(size, 2 * capacity_);
        char* grown = nullptr;
#if defined(__linux__) && defined(MADV_HUGEPAGE)
        if (capacity >= kHugePage) {
            capacity = (capacity + kHugePage - 1) / kHugePage * kHugePage;
            grown = static_cast<char*>(std::aligned_alloc(kHugePage, capacity));
            if (grown != nullptr) ::madvise(grown, capacity, MADV_HUGEPAGE);
        }
#endif
        if (grown == nullptr) grown = static_cast<char*>(std::malloc(capacity));
        if (grown == nullptr) throw std::bad_alloc();
        if (size_ > 0) std::memcpy(grown, data_.get(), size_);
        data_.reset(grown);
        capacity_ = capacity;
    }
    size_ = size;
}

void ByteBuffer::Erase(std::size_t count) {
    count = std::min(count, size_);
    if (count < size_) std::memmove(data_.get(), data_.get() + count, size_ - count);
    size_ -= count;
}

Input::Input(std::unique_ptr<ByteSource> source, std::string name)
    : source_(std::move(source)), name_(std::move(name)) {}

// Moves the unread bytes to the front, then reads one block after them.
bool Input::Fill(std::size_t size) {
    if (ended_) return false;
    if (begin_ > 0) {
        buffer_.Erase(begin_);
        begin_ = 0;
    }
    size = std::max(size, kBlock);
    const std::size_t had = buffer_.size();
    buffer_.Resize(had + size);
    std::size_t got = 0;
    // A large request is read to its end, as far as the source goes.
    for (;;) {
        const std::size_t read = source_->Read(buffer_.data() + had + got, size - got);
        got += read;
        if (read == 0 || got == size || size == kBlock) break;
    }
    buffer_.Resize(had + got);
    if (got == 0) ended_ = true;
    if (!started_ && buffer_.size() >= 3) {
        started_ = true;
        if (buffer_.View().substr(0, 3) == "\xEF\xBB\xBF") begin_ = 3;
    } else if (!started_ && ended_) {
        started_ = true;
    }
    return got != 0;
}

// Reads until the wanted bytes are there or the input ends.
std::string_view Input::Peek(std::size_t size) {
    while (buffer_.size() - begin_ < size || !started_) {
        if (!Fill()) break;
    }
    return buffer_.View().substr(begin_, std::min(size, buffer_.size() - begin_));
}

// A line ends at LF, CR or CRLF. A CR at the end of the buffer waits for the
// next byte to tell CR from CRLF.
bool Input::NextLine(std::string_view& line) {
    if (!started_) Peek(3);
    std::size_t searched = begin_;
    for (;;) {
        const std::string_view buffer = buffer_.View();
        const std::size_t found = buffer.find_first_of("\r\n", searched);
        if (found != std::string::npos && (buffer[found] == '\n' || found + 1 < buffer.size() || ended_)) {
            if (found - begin_ > Limits::kLongestLine) break;
            line = buffer.substr(begin_, found - begin_);
            std::size_t next = found + 1;
            if (buffer[found] == '\r' && next < buffer.size() && buffer[next] == '\n') ++next;
            begin_ = next;
            ++lineNumber_;
            return true;
        }
        if (buffer_.size() - begin_ > Limits::kLongestLine) break;
        if (ended_) {
            if (begin_ >= buffer_.size()) return false;
            line = buffer.substr(begin_);
            begin_ = buffer_.size();
            ++lineNumber_;
            return true;
        }
        const std::size_t keep = (found != std::string::npos ? found : buffer_.size()) - begin_;
        Fill();
        searched = begin_ + keep;
    }
    throw ReadError(name_, lineNumber_ + 1, "",
                    "the line is longer than " + std::to_string(Limits::kLongestLine) +
                        " bytes; is this a measurement file?");
}

// Fills to the size asked for, then cuts after the last LF.
bool Input::TakeLines(std::size_t size, std::string_view& block) {
    if (!started_) Peek(3);
    while (buffer_.size() - begin_ < size && !ended_) Fill(size - (buffer_.size() - begin_));
    if (begin_ >= buffer_.size()) return false;
    const std::string_view rest = buffer_.View().substr(begin_);
    std::size_t cut = rest.size();
    if (!ended_) {
        const std::size_t lf = rest.rfind('\n');
        cut = lf == std::string_view::npos ? 0 : lf + 1;
    }
    block = rest.substr(0, cut);
    begin_ += cut;
    return true;
}

// The buffered bytes are copied once (a look at the first bytes is at most a
// few blocks), and the source goes with them unread; an input that has ended
// hands over no source.
std::unique_ptr<ByteSource> Input::Release() {
    std::string kept(buffer_.View().substr(std::min(begin_, buffer_.size())));
    buffer_.Resize(0);
    begin_ = 0;
    started_ = true;
    std::unique_ptr<ByteSource> source = ended_ ? nullptr : std::move(source_);
    ended_ = true;
    return std::make_unique<ReplayedSource>(std::move(kept), std::move(source));
}

// What is buffered first; then the source block by block, so that memory
// stays that of one block.
std::string_view Input::NextBytes() {
    if (!started_) Peek(3);
    if (begin_ >= buffer_.size() && !Fill()) return {};
    const std::string_view bytes = buffer_.View().substr(begin_);
    begin_ = buffer_.size();
    return bytes;
}

}  // namespace spektrel::readers
