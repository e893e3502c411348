// The C interface over the C++ readers: an opaque handle, plain arrays, and
// every exception caught at the border.
#include <algorithm>
#include <cstring>
#include <exception>
#include <istream>
#include <streambuf>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "spektrel_readers.h"
#include "spektrel_readers.hpp"

using spektrel::readers::FileInfo;
using spektrel::readers::Format;
using spektrel::readers::Grid;
using spektrel::readers::Options;
using spektrel::readers::ReadError;
using spektrel::readers::Reader;
using spektrel::readers::Resampler;
using spektrel::readers::ResampleOptions;
using spektrel::readers::ResampleRule;
using spektrel::readers::Sample;
using spektrel::readers::Scale;

namespace {

// The caller's read function as a stream buffer, so that the reader reads
// it as it reads any stream: block by block, as far as the parse has got.
class CallbackBuffer final : public std::streambuf {
public:
    // The get area starts empty, so the caller's function is first called when the reader asks for
    // a byte. Function and context are kept as bare pointers and have to stay usable as long as
    // the handle reads.
    CallbackBuffer(spektrel_readers_read_function read, void* context) : read_(read), context_(context) {}

protected:
    int_type underflow() override {
        // The standard lets underflow be called with bytes still waiting; they are handed out
        // before a refill would overwrite them.
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        // One call per refill, asking for up to 65536 bytes. Fewer are taken as they come; a short
        // count does not end the stream, only 0 does.
        const long got = read_(context_, buffer_, sizeof buffer_);
        // A fault leaves the stream bad, which the reader reports.
        if (got < 0 || static_cast<std::size_t>(got) > sizeof buffer_) throw std::runtime_error("read failed");
        if (got == 0) return traits_type::eof();
        setg(buffer_, buffer_, buffer_ + got);
        // to_int_type keeps a byte of 0xFF apart from the end-of-file value, which a plain
        // conversion from a signed char would not.
        return traits_type::to_int_type(*gptr());
    }

private:
    spektrel_readers_read_function read_;
    void* context_;
    char buffer_[1 << 16];
};

}  // namespace

// The state behind the C handle. Members are destroyed in reverse order, so the reader goes before
// the stream, the callback buffer and the bytes whose addresses it was given; keep it declared
// below them.
struct spektrel_readers_file {
    std::unique_ptr<CallbackBuffer> callback;  // the stream of spektrel_readers_open_stream
    std::unique_ptr<std::istream> stream;
    // The reader holds a pointer into this string, so it must not change once the reader exists.
    std::string memory;  // the bytes of spektrel_readers_open_memory
    std::unique_ptr<Reader> reader;
    // The samples of the latest spektrel_readers_next. The pointers the sample functions return
    // lead into it and end with the next read.
    std::vector<Sample> chunk;
    // Set by Record and cleared nowhere: after one fault the calls that read, resample or set
    // something return -1 until the handle is closed.
    bool failed = false;
    std::string error;
    std::size_t errorLine = 0;
    std::string errorSample;
    std::string errorMessage;
    // The name used in faults, which is a display name or a word such as "memory" when no plain
    // path was given.
    std::string path;
    ResampleOptions resample;
    std::optional<Resampler> resampler;  // the one prepared last
};

namespace {

// Returned where there is no text, so that a C caller gets a valid string instead of null.
const char kNoText[] = "";

// Keeps a fault in the handle.
void Record(spektrel_readers_file& file, const ReadError& error) {
    file.failed = true;
    file.error = error.what();
    file.errorLine = error.Line();
    file.errorSample = error.SampleText();
    file.errorMessage = error.Message();
}
void Record(spektrel_readers_file& file, const std::string& message) {
    Record(file, ReadError(file.path, 0, "", message));
}

// Runs one call, turning whatever it throws into the handle's fault.
template <typename Call>
bool Guarded(spektrel_readers_file& file, Call call) {
    // The first handler that fits wins, so the particular types stand before std::exception;
    // std::bad_alloc derives from it and would otherwise be recorded with its own what() text.
    // Nothing may leave this function, since its callers return to C.
    try {
        call();
        return true;
    } catch (const ReadError& error) {
        Record(file, error);
    } catch (const std::bad_alloc&) {
        Record(file, "out of memory");
    } catch (const std::exception& error) {
        Record(file, error.what());
    } catch (...) {
        Record(file, "unexpected failure");
    }
    return false;
}

// The C options as C++ ones; false for codes that do not exist.
bool ToOptions(const spektrel_readers_options* given, Options& options, std::string& fault) {
    // Without options the defaults of Options stand as they are.
    if (given == nullptr) return true;
    switch (given->format) {
        case SPEKTREL_READERS_FORMAT_AUTOMATIC: options.format = Format::Automatic; break;
        case SPEKTREL_READERS_FORMAT_CGATS: options.format = Format::Cgats; break;
        case SPEKTREL_READERS_FORMAT_ARGYLL: options.format = Format::Argyll; break;
        case SPEKTREL_READERS_FORMAT_CSV: options.format = Format::Csv; break;
        case SPEKTREL_READERS_FORMAT_CXF3: options.format = Format::Cxf3; break;
        // The fault goes back as text and is not thrown, because Open has not yet settled the name
        // that a ReadError carries.
        default: fault = "unknown format code " + std::to_string(given->format); return false;
    }
    switch (given->scale) {
        // The scale stays unset, which leaves the choice to the reader.
        case SPEKTREL_READERS_SCALE_FROM_FILE: break;
        case SPEKTREL_READERS_SCALE_PERCENT: options.scale = Scale::Percent; break;
        case SPEKTREL_READERS_SCALE_FACTOR: options.scale = Scale::Factor; break;
        // This sets no scale but marks the values as something other than reflectance, which Open
        // passes on to the resampling as power.
        case SPEKTREL_READERS_SCALE_NOT_REFLECTANCE: options.reflectance = false; break;
        default: fault = "unknown scale code " + std::to_string(given->scale); return false;
    }
    if (given->color_specification != nullptr) options.colorSpecification = given->color_specification;
    if (given->display_name != nullptr) options.displayName = given->display_name;
    return true;
}

// A handle ready for a reader, or null when even that fails. The reader
// reads the path, else the caller's stream, else the bytes.
spektrel_readers_file* Open(const char* path, const void* data, std::size_t size,
                            const spektrel_readers_options* given, spektrel_readers_read_function read = nullptr,
                            void* context = nullptr) {
    // Without a handle there is nowhere to record a fault, so running out of memory here can only
    // be told by a null return.
    spektrel_readers_file* file = new (std::nothrow) spektrel_readers_file;
    if (file == nullptr) return nullptr;
    // A throw anywhere in this block leaves a handle with a recorded fault and no reader. It is
    // returned all the same, so the caller can ask for the error and must still close it.
    Guarded(*file, [&] {
        Options options;
        std::string fault;
        const bool known = ToOptions(given, options, fault);
        // The name is settled before anything below can throw, so that each fault carries it. For
        // the path "-" only the name becomes "standard input"; the reader is still given "-".
        file->path = !options.displayName.empty() ? options.displayName
                     : read != nullptr             ? "stream"
                     : path == nullptr             ? "memory"
                     : std::strcmp(path, "-") == 0 ? "standard input"
                                                   : path;
        if (!known) throw ReadError(file->path, 0, "", fault);
        file->resample.power = !options.reflectance;
        if (read != nullptr) {
            file->callback = std::make_unique<CallbackBuffer>(read, context);
            // The stream does not own its buffer; the handle keeps both, the buffer at a fixed
            // address on the heap.
            file->stream = std::make_unique<std::istream>(file->callback.get());
            file->reader = std::make_unique<Reader>(*file->stream, options);
        } else if (path != nullptr) {
            file->reader = std::make_unique<Reader>(path, options);
        } else {
            // Null with size 0 passes and is read as an input of no bytes; null with any other
            // size is refused before it is copied.
            if (data == nullptr && size != 0) throw ReadError(file->path, 0, "", "no bytes given");
            // The bytes are copied, so the caller may release its own once the call returns.
            file->memory.assign(static_cast<const char*>(data), size);
            file->reader = std::make_unique<Reader>(file->memory.data(), file->memory.size(), options);
        }
    });
    return file;
}

// The reader of a handle that opened without fault, or null.
const Reader* ReaderOf(const spektrel_readers_file* file) {
    // The failed flag is not tested: after a fault while reading, the reader is still there, and
    // format, wavelengths, scale and warnings can still be asked for.
    return file != nullptr && file->reader ? file->reader.get() : nullptr;
}

// The resampling onto the grid, prepared when it is not the one prepared last.
const Resampler& ResamplerFor(spektrel_readers_file& file, double start, double end, double step) {
    // The grids are compared exactly, so a step that differs in its last bit is prepared anew. The
    // rule and the extension are not compared, which is why spektrel_readers_set_resampling drops
    // the prepared one itself.
    const bool same = file.resampler && file.resampler->Target().start == start && file.resampler->Target().end == end &&
                      file.resampler->Target().step == step;
    if (!same) {
        // If preparing the new grid throws, none is left, and the note and the extended
        // wavelengths come back empty instead of describing the earlier grid.
        file.resampler.reset();
        file.resampler.emplace(file.reader->Info(), Grid{start, end, step}, file.resample, "a spectrum on the grid");
    }
    return *file.resampler;
}

// Interpolation can be reported here but not asked for: spektrel_readers_set_resampling takes only
// the automatic, point and band codes.
int RuleCode(ResampleRule rule) {
    switch (rule) {
        case ResampleRule::Point: return SPEKTREL_READERS_RESAMPLE_POINT;
        case ResampleRule::Band: return SPEKTREL_READERS_RESAMPLE_BAND;
        case ResampleRule::Interpolation: return SPEKTREL_READERS_RESAMPLE_INTERPOLATION;
    }
    return SPEKTREL_READERS_RESAMPLE_POINT;
}

// Null for a null handle and for an index past the chunk, so the sample functions below need no
// checks of their own. An empty chunk has no valid index.
const Sample* SampleOf(const spektrel_readers_file* file, std::size_t index) {
    return file != nullptr && index < file->chunk.size() ? &file->chunk[index] : nullptr;
}

}  // namespace

extern "C" {

spektrel_readers_file* spektrel_readers_open(const char* path, const spektrel_readers_options* options) {
    // Open takes a null path to mean bytes in memory, so a missing path becomes an empty one and
    // is still treated as a path.
    if (path == nullptr) path = "";
    return Open(path, nullptr, 0, options);
}

spektrel_readers_file* spektrel_readers_open_memory(const void* data, size_t size,
                                                    const spektrel_readers_options* options) {
    return Open(nullptr, data, size, options);
}

spektrel_readers_file* spektrel_readers_open_stream(spektrel_readers_read_function read, void* context,
                                                    const spektrel_readers_options* options) {
    // Caught here because Open takes a null read function to mean "no stream": it would go on to
    // the bytes, find null with size 0 and open an empty input.
    if (read == nullptr) {
        spektrel_readers_file* file = new (std::nothrow) spektrel_readers_file;
        if (file == nullptr) return nullptr;
        file->path = options != nullptr && options->display_name != nullptr ? options->display_name : "stream";
        Record(*file, "no read function given");
        return file;
    }
    return Open(nullptr, nullptr, 0, options, read, context);
}

int spektrel_readers_set_threads(spektrel_readers_file* file, size_t threads) {
    if (file == nullptr || !file->reader || file->failed) return -1;
    file->reader->SetThreads(threads);
    return 0;
}

// Deleting null does nothing. Every text and array obtained from the handle ends here; the context
// of a stream stays the caller's.
void spektrel_readers_close(spektrel_readers_file* file) { delete file; }

const char* spektrel_readers_error(const spektrel_readers_file* file) {
    // Null is what opening returns when no handle could be allocated, so it gives a text here,
    // while a null result means that there is no fault.
    if (file == nullptr) return "no file handle";
    return file->failed ? file->error.c_str() : nullptr;
}
size_t spektrel_readers_error_line(const spektrel_readers_file* file) {
    // 0 stands both for no fault and for a fault that belongs to no line.
    return file != nullptr && file->failed ? file->errorLine : 0;
}
const char* spektrel_readers_error_sample(const spektrel_readers_file* file) {
    return file != nullptr && file->failed ? file->errorSample.c_str() : kNoText;
}
const char* spektrel_readers_error_message(const spektrel_readers_file* file) {
    return file != nullptr && file->failed ? file->errorMessage.c_str() : kNoText;
}

const char* spektrel_readers_path(const spektrel_readers_file* file) {
    return file != nullptr ? file->path.c_str() : kNoText;
}
int spektrel_readers_format(const spektrel_readers_file* file) {
    const Reader* reader = ReaderOf(file);
    if (reader == nullptr) return SPEKTREL_READERS_FORMAT_AUTOMATIC;
    switch (reader->Info().format) {
        case Format::Cgats: return SPEKTREL_READERS_FORMAT_CGATS;
        case Format::Argyll: return SPEKTREL_READERS_FORMAT_ARGYLL;
        case Format::Csv: return SPEKTREL_READERS_FORMAT_CSV;
        case Format::Cxf3: return SPEKTREL_READERS_FORMAT_CXF3;
        case Format::Automatic: break;
    }
    return SPEKTREL_READERS_FORMAT_AUTOMATIC;
}
size_t spektrel_readers_wavelength_count(const spektrel_readers_file* file) {
    const Reader* reader = ReaderOf(file);
    return reader != nullptr ? reader->Info().wavelengths.size() : 0;
}
const double* spektrel_readers_wavelengths(const spektrel_readers_file* file) {
    const Reader* reader = ReaderOf(file);
    // The array belongs to the reader, has spektrel_readers_wavelength_count entries and must not
    // be freed by the caller.
    return reader != nullptr ? reader->Info().wavelengths.data() : nullptr;
}
double spektrel_readers_scale_divisor(const spektrel_readers_file* file) {
    const Reader* reader = ReaderOf(file);
    // Without a reader the divisor is 1.0, so a caller who divides by it changes nothing.
    return reader != nullptr ? reader->Info().scale.divisor : 1.0;
}
int spektrel_readers_scale_source(const spektrel_readers_file* file) {
    const Reader* reader = ReaderOf(file);
    // The same code as for a scale found from the data, so the code alone does not tell that there
    // is no reader.
    if (reader == nullptr) return SPEKTREL_READERS_SCALE_SOURCE_DATA_RANGE;
    switch (reader->Info().scale.source) {
        case spektrel::readers::ScaleSource::Declaration: return SPEKTREL_READERS_SCALE_SOURCE_DECLARATION;
        case spektrel::readers::ScaleSource::Caller: return SPEKTREL_READERS_SCALE_SOURCE_CALLER;
        case spektrel::readers::ScaleSource::DataRange: break;
    }
    return SPEKTREL_READERS_SCALE_SOURCE_DATA_RANGE;
}
const char* spektrel_readers_scale_note(const spektrel_readers_file* file) {
    const Reader* reader = ReaderOf(file);
    return reader != nullptr ? reader->Info().scale.note.c_str() : kNoText;
}
const char* spektrel_readers_color_specification(const spektrel_readers_file* file) {
    const Reader* reader = ReaderOf(file);
    return reader != nullptr ? reader->Info().colorSpecification.c_str() : kNoText;
}

size_t spektrel_readers_warning_count(const spektrel_readers_file* file) {
    const Reader* reader = ReaderOf(file);
    // Ask again after reading: the CGATS source, for one, warns about a later table without
    // spectral fields only when it gets there.
    return reader != nullptr ? reader->Warnings().size() : 0;
}
const char* spektrel_readers_warning(const spektrel_readers_file* file, size_t index) {
    const Reader* reader = ReaderOf(file);
    if (reader == nullptr || index >= reader->Warnings().size()) return nullptr;
    return reader->Warnings()[index].c_str();
}

long spektrel_readers_next(spektrel_readers_file* file, size_t max_samples) {
    if (file == nullptr || !file->reader || file->failed) return -1;
    // Stays -1 when ReadChunk throws, since the assignment below is then not reached.
    long count = -1;
    Guarded(*file, [&] {
        count = static_cast<long>(file->reader->ReadChunk(file->chunk, max_samples));
    });
    // What a failed read left in the chunk is dropped, so that no sample of it can be taken for a
    // complete result.
    if (file->failed) file->chunk.clear();
    return file->failed ? -1 : count;
}

const char* spektrel_readers_sample_id(const spektrel_readers_file* file, size_t index) {
    const Sample* sample = SampleOf(file, index);
    return sample != nullptr ? sample->id.c_str() : nullptr;
}
const char* spektrel_readers_sample_name(const spektrel_readers_file* file, size_t index) {
    const Sample* sample = SampleOf(file, index);
    return sample != nullptr ? sample->name.c_str() : nullptr;
}
size_t spektrel_readers_sample_line(const spektrel_readers_file* file, size_t index) {
    const Sample* sample = SampleOf(file, index);
    return sample != nullptr ? sample->line : 0;
}
size_t spektrel_readers_sample_position(const spektrel_readers_file* file, size_t index) {
    const Sample* sample = SampleOf(file, index);
    return sample != nullptr ? sample->position : 0;
}
size_t spektrel_readers_sample_object(const spektrel_readers_file* file, size_t index) {
    const Sample* sample = SampleOf(file, index);
    return sample != nullptr ? sample->objectIndex : 0;
}
const double* spektrel_readers_sample_values(const spektrel_readers_file* file, size_t index) {
    const Sample* sample = SampleOf(file, index);
    return sample != nullptr ? sample->values.data() : nullptr;
}

// Meant for two calls: one with a null buffer for the size, one to fill it. The texts follow each
// other as id, name, id, name, each ended by a NUL.
size_t spektrel_readers_chunk_texts(const spektrel_readers_file* file, char* buffer, size_t capacity) {
    if (file == nullptr) return 0;
    std::size_t needed = 0;
    // The 2 is for the two NULs: id "A1" and name "Red" take 2 + 3 + 2 = 7 bytes.
    for (const Sample& sample : file->chunk) needed += sample.id.size() + sample.name.size() + 2;
    // With too little room nothing is written, so the caller has to compare the result with its
    // capacity before reading the buffer.
    if (buffer == nullptr || needed > capacity) return needed;
    char* at = buffer;
    for (const Sample& sample : file->chunk) {
        std::memcpy(at, sample.id.data(), sample.id.size());
        at += sample.id.size();
        *at++ = '\0';
        std::memcpy(at, sample.name.data(), sample.name.size());
        at += sample.name.size();
        *at++ = '\0';
    }
    return needed;
}

long spektrel_readers_chunk_lines(const spektrel_readers_file* file, size_t* lines, size_t capacity) {
    // A null array is accepted only for an empty chunk. Too little room gives -1 with nothing
    // written and, unlike in spektrel_readers_chunk_on_grid, records no fault, so the call can be
    // repeated with a larger array.
    if (file == nullptr || (lines == nullptr && !file->chunk.empty()) || file->chunk.size() > capacity) return -1;
    for (std::size_t s = 0; s < file->chunk.size(); ++s) lines[s] = file->chunk[s].line;
    return static_cast<long>(file->chunk.size());
}

long spektrel_readers_chunk_values(const spektrel_readers_file* file, double* values, size_t capacity) {
    const Reader* reader = ReaderOf(file);
    if (reader == nullptr) return -1;
    const std::size_t width = reader->Info().wavelengths.size();
    // One row per sample: 36 wavelengths and 100 samples need 3600 values.
    const std::size_t needed = width * file->chunk.size();
    if (needed > capacity || (values == nullptr && needed != 0)) return -1;
    for (const Sample& sample : file->chunk) {
        std::copy(sample.values.begin(), sample.values.end(), values);
        // Steps by the width, not by what was copied, and so relies on each sample having one
        // value per wavelength, as the CGATS source ensures by sizing them from the spectral
        // fields and refusing tables whose fields differ.
        values += width;
    }
    // The total number of values written, where spektrel_readers_chunk_on_grid returns the points
    // of one sample.
    return static_cast<long>(needed);
}

int spektrel_readers_set_resampling(spektrel_readers_file* file, int rule, double extend_nm) {
    if (file == nullptr || !file->reader || file->failed) return -1;
    const bool known = Guarded(*file, [&] {
        switch (rule) {
            // No rule is set, so the Resampler is left to choose one when it is prepared.
            case SPEKTREL_READERS_RESAMPLE_AUTOMATIC: file->resample.rule.reset(); break;
            case SPEKTREL_READERS_RESAMPLE_POINT: file->resample.rule = ResampleRule::Point; break;
            case SPEKTREL_READERS_RESAMPLE_BAND: file->resample.rule = ResampleRule::Band; break;
            // An unknown code is recorded like a fault in the file, so the handle reads nothing
            // more after it.
            default: throw ReadError(file->path, 0, "", "unknown resampling rule code " + std::to_string(rule));
        }
        // A negative extension asks for the default of ResampleOptions; 0 is taken as given.
        file->resample.extend = extend_nm < 0.0 ? ResampleOptions{}.extend : extend_nm;
        // ResamplerFor compares only the grid and would otherwise go on using one prepared with
        // the old rule or extension.
        file->resampler.reset();
    });
    return known ? 0 : -1;
}

int spektrel_readers_resampling(spektrel_readers_file* file, double start, double end, double step) {
    if (file == nullptr || !file->reader || file->failed) return -1;
    int rule = -1;
    // Asking for the rule prepares the grid, which also fills the note and the extended
    // wavelengths; spektrel_readers_chunk_on_grid then uses the same one for the same grid. A grid
    // that cannot be prepared fails the handle.
    Guarded(*file, [&] { rule = RuleCode(ResamplerFor(*file, start, end, step).Rule()); });
    return file->failed ? -1 : rule;
}

const char* spektrel_readers_resampling_note(const spektrel_readers_file* file) {
    // The text belongs to the prepared resampling and ends when another grid or rule replaces it.
    return file != nullptr && file->resampler ? file->resampler->Note().c_str() : kNoText;
}
size_t spektrel_readers_extended_count(const spektrel_readers_file* file) {
    return file != nullptr && file->resampler ? file->resampler->Extended().size() : 0;
}
const double* spektrel_readers_extended_wavelengths(const spektrel_readers_file* file) {
    return file != nullptr && file->resampler ? file->resampler->Extended().data() : nullptr;
}

long spektrel_readers_chunk_on_grid(spektrel_readers_file* file, double start, double end, double step,
                                    int apply_scale, float* values, size_t capacity) {
    if (file == nullptr || !file->reader || file->failed) return -1;
    long points = -1;
    Guarded(*file, [&] {
        const FileInfo& info = file->reader->Info();
        const Resampler& resampler = ResamplerFor(*file, start, end, step);
        // With 36 points on the grid and 100 samples this is 3600 floats. An empty chunk needs
        // none, so null values are accepted then and the call still returns the number of points.
        const std::size_t needed = resampler.Points() * file->chunk.size();
        if (needed > capacity || (values == nullptr && needed != 0)) {
            // Thrown inside Guarded, so too little room fails the handle for good; the size has to
            // be right at the first call.
            throw ReadError(info.path, 0, "",
                            "room for " + std::to_string(capacity) + " values, the chunk needs " + std::to_string(needed));
        }
        const double divisor = apply_scale != 0 ? info.scale.divisor : 1.0;
        for (std::size_t s = 0; s < file->chunk.size(); ++s) {
            // Row s begins at s times the points: with 36 points, sample 2 is written from index
            // 72.
            resampler.Apply(file->chunk[s], divisor, values + s * resampler.Points());
        }
        // Set last, so a throw from preparing or applying leaves -1.
        points = static_cast<long>(resampler.Points());
    });
    return file->failed ? -1 : points;
}

int spektrel_readers_read_user_illuminant(const char* path, float power[SPEKTREL_READERS_USER_ILLUMINANT_POINTS],
                                          char* message, size_t message_size) {
    // There is no handle to keep a fault in, so it is gathered here and copied into the caller's
    // message at the end.
    std::string fault;
    try {
        if (path == nullptr || power == nullptr) throw std::invalid_argument("no path or no room for the power");
        // The whole file is read before the first value is written, so a failed read leaves the
        // power array as it was.
        const std::vector<float> values = spektrel::readers::ReadUserIlluminant(path);
        // Bounded by both sizes, so the loop stays inside the caller's array and inside what was
        // read.
        for (std::size_t i = 0; i < values.size() && i < SPEKTREL_READERS_USER_ILLUMINANT_POINTS; ++i) {
            power[i] = values[i];
        }
        // Success clears the message, so a text from an earlier call does not linger.
        if (message != nullptr && message_size > 0) message[0] = '\0';
        return 0;
    } catch (const std::bad_alloc&) {
        fault = "out of memory";
    } catch (const std::exception& error) {
        fault = error.what();
    } catch (...) {
        fault = "unexpected failure";
    }
    if (message != nullptr && message_size > 0) {
        // One byte is kept for the NUL: "out of memory" in a buffer of 7 becomes "out of". The
        // test above matters, since a size of 0 would wrap around in the subtraction.
        const std::size_t length = std::min(fault.size(), message_size - 1);
        std::memcpy(message, fault.data(), length);
        message[length] = '\0';
    }
    return -1;
}

}  // extern "C"
