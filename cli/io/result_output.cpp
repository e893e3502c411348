#include "result_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/errors.h"
#include "io/file_io.h"
#include "io/output_file.h"

namespace spektrel::cli {
namespace {

// The directory part of a path ("." for a bare file name).
std::string DirectoryOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A scratch file without a name in a directory, so that nothing is left
// behind however the tool ends: O_TMPFILE where the file system has it, else
// a file that is unlinked as soon as it is open.
std::FILE* OpenUnnamedFile(const std::string& directory) {
#ifdef O_TMPFILE
    const int unnamed = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (unnamed >= 0) {
        if (std::FILE* file = ::fdopen(unnamed, "w+b")) return file;
        ::close(unnamed);
    }
#endif
    std::string name = directory + "/.spektrel-results.XXXXXX";
    const int named = ::mkstemp(name.data());
    if (named < 0) return nullptr;
    ::unlink(name.c_str());
    if (std::FILE* file = ::fdopen(named, "w+b")) return file;
    ::close(named);
    return nullptr;
}

// Whether the rows are best kept beside the -o file, on the file system that
// is to hold them anyway: not for standard output, a device such as
// /dev/null, or a FIFO.
bool SpoolBesideOutput(const std::string& path) {
    struct stat status {};
    const bool regularOrNew = ::stat(path.c_str(), &status) != 0 || S_ISREG(status.st_mode);
    return !IsStandardOutput(path) && regularOrNew;
}

// The directory for temporary files: $TMPDIR, else /tmp.
std::string TemporaryDirectory() {
    const char* temporary = std::getenv("TMPDIR");
    return temporary != nullptr && temporary[0] != '\0' ? std::string(temporary) : std::string("/tmp");
}

// Writes text to the spool, or fails naming it.
void Put(std::FILE* stream, const std::string& text, const std::string& destination) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stream) != text.size()) {
        throw OutputError(destination + ": cannot write the results: " + std::strerror(errno));
    }
}

}  // namespace

// Checks the destination now, so that a run over a long file does not end in "cannot create".
ResultOutput::ResultOutput(OutputFormat format, const std::string& path) : format_(format), path_(path) {
    CheckOutputFile(path_);
    if (format_ == OutputFormat::Table) return;
    // A file one may write can lie in a directory one may not: then the rows
    // wait in the temporary directory, as they do for standard output.
    if (SpoolBesideOutput(path_)) spool_ = OpenUnnamedFile(DirectoryOf(path_));
    if (spool_ != nullptr) return;
    const std::string directory = TemporaryDirectory();
    spool_ = OpenUnnamedFile(directory);
    if (spool_ == nullptr) {
        throw OutputError(directory +
                          ": cannot create a temporary file for the results: " + std::strerror(errno));
    }
}

// The temporary file has no name; closing it frees its space.
ResultOutput::~ResultOutput() {
    if (spool_ != nullptr) std::fclose(spool_);
}

// Formats the rows of a chunk into the temporary file, slice after slice, and frees them.
void ResultOutput::TakeRows(ResultTable& table) {
    if (format_ == OutputFormat::Table) return;
    for (const std::string& slice : FormatRowSlices(table, format_, rowsTaken_)) {
        Put(spool_, slice, "the temporary file of the results");
    }
    rowsTaken_ += table.rows.size();
    table.ClearRows();
}

// The spool's length and the counts of rows, so that they can be restored.
ResultOutput::Mark ResultOutput::MarkRows(const ResultTable& table) {
    Mark mark;
    mark.rowsTaken = rowsTaken_;
    mark.tableRows = table.rows.size();
    if (spool_ != nullptr) {
        if (std::fflush(spool_) != 0) throw OutputError("cannot write the temporary file of the results");
        mark.spoolOffset = std::ftell(spool_);
    }
    return mark;
}

// Cuts the spool back to the mark and drops the table's newer rows.
void ResultOutput::DiscardSince(const Mark& mark, ResultTable& table) {
    if (table.rows.size() > mark.tableRows && rowsTaken_ == mark.rowsTaken) {
        table.rows.resize(mark.tableRows);
        table.rowGroups.resize(std::min(table.rowGroups.size(), mark.tableRows));
    } else if (rowsTaken_ != mark.rowsTaken) {
        // Taken rows are in the spool; rows still in the table came after them.
        table.rows.clear();
        table.rowGroups.clear();
    }
    if (spool_ != nullptr && rowsTaken_ != mark.rowsTaken) {
        if (std::fflush(spool_) != 0 || ::ftruncate(::fileno(spool_), mark.spoolOffset) != 0 ||
            std::fseek(spool_, mark.spoolOffset, SEEK_SET) != 0) {
            throw OutputError("cannot take back rows from the temporary file of the results");
        }
    }
    rowsTaken_ = mark.rowsTaken;
}

// Head, the spooled rows, tail; the destination is opened only now, and the
// results become its content whole or not at all.
void ResultOutput::Finish(ResultTable& table) {
    OutputFile destination(path_);
    WriteTo(destination, table);
    destination.Commit();
}

// Head, the spooled rows and tail (or the whole table) into the destination.
void ResultOutput::WriteTo(OutputFile& destination, ResultTable& table) {
    if (format_ == OutputFormat::Table) {
        destination.Write(FormatResults(table, format_));
        return;
    }
    TakeRows(table);
    destination.Write(FormatHead(table, format_, rowsTaken_));
    if (std::fflush(spool_) != 0 || std::fseek(spool_, 0, SEEK_SET) != 0) {
        throw OutputError(std::string("cannot read back the temporary file of the results: ") +
                          std::strerror(errno));
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), spool_);
        destination.Write(buffer.data(), got);
        if (got < buffer.size()) break;
    }
    if (std::ferror(spool_)) throw OutputError("cannot read back the temporary file of the results");
    destination.Write(FormatTail(table, format_, rowsTaken_));
}

}  // namespace spektrel::cli
