// The bytes of a measurement file, from a path, standard input, a stream or
// memory, handed out as lines (CR, LF and CRLF endings) of bounded length.
#ifndef SPEKTREL_READERS_INPUT_H
#define SPEKTREL_READERS_INPUT_H

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace spektrel::readers {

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

private:
    // Appends up to one block from the source; false at its end.
    bool Fill();

    std::unique_ptr<ByteSource> source_;
    std::string name_;
    std::string buffer_;
    std::size_t begin_ = 0;  // first unread byte of buffer_
    bool ended_ = false;
    bool started_ = false;  // the byte-order mark has been looked for
    std::size_t lineNumber_ = 0;
};

}  // namespace spektrel::readers

#endif
