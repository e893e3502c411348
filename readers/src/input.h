// The bytes of a measurement file, from a path, standard input, a stream or
// memory, handed out as lines (CR, LF and CRLF endings) of bounded length.
#ifndef SPEKTREL_READERS_INPUT_H
#define SPEKTREL_READERS_INPUT_H

#include <cstddef>
#include <cstring>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace spektrel::readers {

// The line of `text` that starts at `at` (ending at LF, CR or CRLF, the
// ending not included), and `at` moved past its ending; false at the end.
inline bool NextLineOf(std::string_view text, std::size_t& at, std::string_view& line) {
    if (at >= text.size()) return false;
    const char* begin = text.data() + at;
    const std::size_t left = text.size() - at;
    const void* lf = std::memchr(begin, '\n', left);
    std::size_t length = lf != nullptr ? static_cast<std::size_t>(static_cast<const char*>(lf) - begin) : left;
    std::size_t ending = lf != nullptr ? 1 : 0;
    if (const void* cr = std::memchr(begin, '\r', length)) {
        const std::size_t crAt = static_cast<std::size_t>(static_cast<const char*>(cr) - begin);
        ending = crAt + 1 == length && lf != nullptr ? 2 : 1;
        length = crAt;
    }
    line = std::string_view(begin, length);
    at += length + ending;
    return true;
}

// Where bytes come from.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `size` bytes into `buffer`; 0 at the end. ReadError on a failure.
    virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// A file by path ("-" for standard input). Only regular files are read
// (standard input may also be a pipe or a terminal): a directory, FIFO,
// socket or device is refused at once, without reading from it or waiting
// for a writer. `name` is the file as messages call it.
std::unique_ptr<ByteSource> OpenPath(const std::string& path, const std::string& name);
std::unique_ptr<ByteSource> StreamBytes(std::istream& stream, const std::string& name);
std::unique_ptr<ByteSource> MemoryBytes(const char* data, std::size_t size);

// The UTF-8 of the UTF-16 text `source` holds, read and converted a block at
// a time, so that memory stays that of a block whatever the file's size. A
// byte-order mark at the start is dropped; surrogate pairs become their
// character; an unpaired surrogate, or an odd byte at the end, becomes the
// byte FF, which is never UTF-8: the readers' checks of names then show it
// as U+FFFD with a warning, and a number with it is no number.
std::unique_ptr<ByteSource> Utf16Text(std::unique_ptr<ByteSource> source, bool bigEndian);

// Bytes read and not yet handed out. Grown without zero-filling (every byte
// is read into before it is looked at), so that a block of several
// megabytes costs its read and not a pass of zeros besides; a large buffer
// asks for huge pages, which spares the thread that reads thousands of page
// faults.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;

    std::size_t size() const { return size_; }
    char* data() { return data_.get(); }
    std::string_view View() const { return std::string_view(data_.get(), size_); }
    // Makes it `size` bytes long; bytes beyond the old size are to be written before they are read.
    void Resize(std::size_t size);
    // Drops the first `count` bytes.
    void Erase(std::size_t count);

private:
    struct Free {
        void operator()(char* bytes) const;
    };
    std::unique_ptr<char, Free> data_;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Buffered reading with a look at the first bytes and line splitting.
class Input {
public:
    Input(std::unique_ptr<ByteSource> source, std::string name);

    // The first bytes of the input (up to `size`, fewer at its end), not
    // consumed. A UTF-8 byte-order mark is skipped and never seen.
    std::string_view Peek(std::size_t size);

    // The next line without its ending, valid until the next call; false at
    // the end. ReadError for a line longer than Limits::kLongestLine.
    bool NextLine(std::string_view& line);
    // The 1-based number of the line NextLine gave last.
    std::size_t LineNumber() const { return lineNumber_; }

    // The bytes not yet read that are buffered, or else the next block of
    // the source; empty at its end. Valid until the next call.
    std::string_view NextBytes();

    // Whole lines for parsing in pieces: about `size` bytes (more when the
    // buffer holds more) ending just after a LF, or everything left at the
    // end of the input. Consumed at once, valid until the next call; the
    // caller counts its lines and passes the count to SkipLines. An empty
    // block with true means no LF within `size` bytes: read the next line
    // with NextLine. False at the end of the input.
    bool TakeLines(std::size_t size, std::string_view& block);
    // Adds the lines of a block taken to the line count.
    void SkipLines(std::size_t count) { lineNumber_ += count; }

    // The source with the bytes buffered and not yet handed out put back
    // before it: the input from where it stands, for another Input to read
    // (through a decoder). This Input gives nothing more.
    std::unique_ptr<ByteSource> Release();

private:
    // Appends up to `size` bytes (at least one block) from the source; false at its end.
    bool Fill(std::size_t size = 0);

    std::unique_ptr<ByteSource> source_;
    std::string name_;
    ByteBuffer buffer_;
    std::size_t begin_ = 0;  // first unread byte of buffer_
    bool ended_ = false;
    bool started_ = false;  // the byte-order mark has been looked for
    std::size_t lineNumber_ = 0;
};

}  // namespace spektrel::readers

#endif
