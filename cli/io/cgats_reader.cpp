#include "cgats_reader.h"

#include <lcms2.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <thread>
#include <utility>

#include "common/errors.h"
#include "common/text.h"
#include "io/lcms_errors.h"

namespace spektrel::cli {
namespace {

// LittleCMS refuses a table of more sets than this; larger files are handed
// to it in slices of the data section, each under a copy of the header.
constexpr long kLcmsSetLimit = 0x7ffe;
constexpr long kLargestSlice = 30000;
// LittleCMS re-formats every number it reads, which makes it slow on big
// files; from this many sets on, slices are read on several threads.
constexpr long kParallelSets = 4000;
constexpr long kSmallestSlice = 2000;
constexpr unsigned kMostThreads = 8;

// A LittleCMS IT8 handle that is freed however the reading ends.
struct Handle {
    cmsHANDLE it8 = nullptr;
    ~Handle() {
        if (it8 != nullptr) cmsIT8Free(it8);
    }
};

// Turns a captured LittleCMS message into one that names the file ("path: line 9: ...").
std::string LcmsMessage(const std::string& path, const std::string& fallback) {
    std::string message = LastLcmsError();
    if (message.empty()) return path + ": " + fallback;
    // The library prefixes its own idea of the file name ("" when read from
    // memory); the caller's path replaces it.
    const std::size_t line = message.find(": Line ");
    if (line != std::string::npos) {
        message = message.substr(line + 2);
        message[0] = 'l';
        const std::size_t comma = message.find(", ");
        if (comma != std::string::npos) message.replace(comma, 2, ": ");
    }
    return path + ": " + message;
}

// The offset just past the line that holds the BEGIN_DATA keyword (not
// BEGIN_DATA_FORMAT), or npos.
std::size_t DataSectionStart(const std::string& content) {
    std::size_t lineStart = 0;
    while (lineStart < content.size()) {
        std::size_t lineEnd = content.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = content.size();
        const std::string line = Trim(std::string_view(content).substr(lineStart, lineEnd - lineStart));
        if (line.compare(0, 10, "BEGIN_DATA") == 0 &&
            (line.size() == 10 || line[10] == ' ' || line[10] == '\t' || line[10] == '#')) {
            return lineEnd < content.size() ? lineEnd + 1 : lineEnd;
        }
        lineStart = lineEnd + 1;
    }
    return std::string::npos;
}

// The integer value of a header keyword such as NUMBER_OF_SETS, or -1.
long HeaderNumber(const std::string& header, const std::string& keyword) {
    for (const std::string& rawLine : Split(header, '\n')) {
        const std::string line = Trim(rawLine);
        if (line.compare(0, keyword.size(), keyword) != 0) continue;
        const std::string rest = Trim(line.substr(keyword.size()));
        std::string digits;
        for (char c : rest) {
            if (c == '"' || c == '\'') continue;
            if (c < '0' || c > '9') break;
            digits += c;
        }
        if (!digits.empty() && digits.size() < 12) return std::stol(digits);
    }
    return -1;
}

// Rewrites the NUMBER_OF_SETS value of a header without changing its line count.
std::string HeaderWithSetCount(const std::string& header, long sets) {
    std::string result;
    std::size_t lineStart = 0;
    bool replaced = false;
    while (lineStart < header.size()) {
        std::size_t lineEnd = header.find('\n', lineStart);
        const bool last = lineEnd == std::string::npos;
        if (last) lineEnd = header.size();
        const std::string line = header.substr(lineStart, lineEnd - lineStart);
        if (!replaced && Trim(line).compare(0, 14, "NUMBER_OF_SETS") == 0) {
            result += "NUMBER_OF_SETS " + std::to_string(sets);
            replaced = true;
        } else {
            result += line;
        }
        if (!last) result += '\n';
        lineStart = lineEnd + 1;
    }
    return result;
}

// Offsets of the first token of every set in a data section, found with the
// same token rules as LittleCMS (blanks, '#' comments, quoted strings), and
// the offset of END_DATA.
struct DataLayout {
    std::vector<std::size_t> setStarts;
    std::size_t end = std::string::npos;
    std::size_t leftoverValues = 0;
};

// One token of a data section: [start, end) in the text. `start` is npos at
// the end of the text; `endOfData` marks the END_DATA keyword.
struct Token {
    std::size_t start = std::string::npos;
    std::size_t end = std::string::npos;
    bool endOfData = false;
    bool IsValue() const { return start != std::string::npos && !endOfData; }
};

// The next token at or after `at`, with the token rules of LittleCMS
// (blanks, '#' comments, quoted strings).
Token NextDataToken(const std::string& content, std::size_t at) {
    while (at < content.size()) {
        const char c = content[at];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++at;
            continue;
        }
        if (c == '#') {
            while (at < content.size() && content[at] != '\n') ++at;
            continue;
        }
        Token token;
        token.start = at;
        if (c == '"' || c == '\'') {
            const std::size_t close = content.find(c, at + 1);
            token.end = close == std::string::npos ? content.size() : close + 1;
            return token;
        }
        while (at < content.size() && content[at] != ' ' && content[at] != '\t' && content[at] != '\r' &&
               content[at] != '\n') {
            ++at;
        }
        token.end = at;
        token.endOfData = content.compare(token.start, token.end - token.start, "END_DATA") == 0;
        return token;
    }
    return Token{};
}

// Walks the data section value by value, recording where each set starts.
DataLayout ScanDataSection(const std::string& content, std::size_t start, long fieldsPerSet) {
    DataLayout layout;
    long field = 0;
    Token token = NextDataToken(content, start);
    for (; token.IsValue(); token = NextDataToken(content, token.end)) {
        if (field == 0) layout.setStarts.push_back(token.start);
        field = (field + 1) % fieldsPerSet;
    }
    if (token.endOfData) layout.end = token.start;
    layout.leftoverValues = static_cast<std::size_t>(field);
    return layout;
}

// The number of newlines between two offsets.
std::size_t NewlinesBetween(const std::string& content, std::size_t from, std::size_t to) {
    return static_cast<std::size_t>(
        std::count(content.begin() + static_cast<long>(from), content.begin() + static_cast<long>(to), '\n'));
}

// The original text of the first table's data section, for messages that
// quote a value as the file has it (LittleCMS re-formats what it reads).
struct SourceText {
    const std::string* content = nullptr;
    std::size_t dataStart = 0;
    long fieldsPerSet = 0;
};

// The line and original text of one value of the data section; false when the file has fewer values.
bool FindValue(const SourceText& source, long set, int field, std::string& text, std::size_t& line) {
    const long wanted = set * source.fieldsPerSet + field;
    long index = 0;
    for (Token token = NextDataToken(*source.content, source.dataStart); token.IsValue();
         token = NextDataToken(*source.content, token.end), ++index) {
        if (index == wanted) {
            text = source.content->substr(token.start, token.end - token.start);
            line = NewlinesBetween(*source.content, 0, token.start) + 1;
            return true;
        }
    }
    return false;
}

// One LittleCMS load of a CGATS text held in memory.
void LoadText(Handle& handle, const std::string& path, const std::string& text) {
    ClearLcmsError();
    handle.it8 = cmsIT8LoadFromMem(nullptr, text.data(), static_cast<cmsUInt32Number>(text.size()));
    if (handle.it8 == nullptr)
        throw DataError(LcmsMessage(path, "not a CGATS file (LittleCMS does not recognise its content)"));
}

// Columns of one table: the id and name fields and the spectral fields by wavelength.
struct TableColumns {
    int idColumn = -1;
    int nameColumn = -1;
    std::vector<std::pair<double, int>> spectral;  // wavelength, column; ascending
};

// Finds the id, name and spectral fields of the current table and checks the
// spectral keywords against them.
TableColumns FindColumns(cmsHANDLE it8, const std::string& where) {
    char** names = nullptr;
    const int count = cmsIT8EnumDataFormat(it8, &names);
    if (count <= 0 || names == nullptr) {
        throw DataError(where +
                        ": no data format (BEGIN_DATA_FORMAT ... END_DATA_FORMAT); "
                        "is this a CGATS file?");
    }
    TableColumns columns;
    std::vector<std::string> fieldList;
    for (int column = 0; column < count; ++column) {
        const std::string name = names[column] != nullptr ? names[column] : "";
        fieldList.push_back(name);
        if (columns.idColumn < 0 &&
            (EqualsIgnoreCase(name, "SAMPLE_ID") || EqualsIgnoreCase(name, "SAMPLEID"))) {
            columns.idColumn = column;
        } else if (columns.nameColumn < 0 && EqualsIgnoreCase(name, "SAMPLE_NAME")) {
            columns.nameColumn = column;
        } else if (const std::optional<double> wavelength = WavelengthOfFieldName(name)) {
            columns.spectral.emplace_back(*wavelength, column);
        }
    }
    if (columns.spectral.empty()) {
        throw DataError(where +
                        ": no spectral fields (such as SPECTRAL_NM380 ... SPECTRAL_NM730) "
                        "in the data format; it has " +
                        Join(fieldList, ", "));
    }
    std::sort(columns.spectral.begin(), columns.spectral.end());
    for (std::size_t i = 1; i < columns.spectral.size(); ++i) {
        if (std::fabs(columns.spectral[i].first - columns.spectral[i - 1].first) < 0.01) {
            throw DataError(where + ": two fields for " + FixedDecimals(columns.spectral[i].first, 0) +
                            " nm: " + fieldList[static_cast<std::size_t>(columns.spectral[i - 1].second)] +
                            " and " + fieldList[static_cast<std::size_t>(columns.spectral[i].second)]);
        }
    }
    if (const char* bands = cmsIT8GetProperty(it8, "SPECTRAL_BANDS")) {
        const std::optional<double> declared = ParseFiniteNumber(bands);
        if (declared && static_cast<std::size_t>(*declared) != columns.spectral.size()) {
            throw DataError(where + ": SPECTRAL_BANDS says " + Trim(bands) + ", but the data format has " +
                            std::to_string(columns.spectral.size()) + " spectral fields");
        }
    }
    return columns;
}

// Appends the sets of the current table to the spectral table.
void ReadSets(cmsHANDLE it8, const std::string& path, const TableColumns& columns, long firstSet,
              const SourceText* source, SpectralTable& table) {
    const long sets = static_cast<long>(cmsIT8GetPropertyDbl(it8, "NUMBER_OF_SETS"));
    for (long row = 0; row < sets; ++row) {
        SpectralSample sample;
        const long position = firstSet + row + 1;
        sample.location = "set " + std::to_string(position);
        const int r = static_cast<int>(row);
        const char* id = columns.idColumn >= 0 ? cmsIT8GetDataRowCol(it8, r, columns.idColumn) : nullptr;
        sample.id = id != nullptr ? id : std::to_string(position);
        if (columns.nameColumn >= 0) {
            if (const char* name = cmsIT8GetDataRowCol(it8, r, columns.nameColumn)) sample.name = name;
        }
        sample.values.reserve(columns.spectral.size());
        for (const auto& [wavelength, column] : columns.spectral) {
            const char* text = cmsIT8GetDataRowCol(it8, r, column);
            const std::optional<double> value = text != nullptr ? ParseFiniteNumber(text) : std::nullopt;
            if (!value) {
                // Point at the line and quote the value as the file has them.
                std::string original = text != nullptr ? text : "";
                std::size_t line = 0;
                std::string where = path + ": ";
                if (source != nullptr &&
                    FindValue(*source, firstSet + row, text != nullptr ? column : 0, original, line)) {
                    where += "line " + std::to_string(line) + ": ";
                }
                if (text == nullptr) {
                    throw DataError(where + DescribeSample(sample) + ": no value for " +
                                    FixedDecimals(wavelength, 0) +
                                    " nm (the set has fewer values than fields)");
                }
                throw DataError(where + DescribeSample(sample) + ": value " + Quoted(original) + " at " +
                                FixedDecimals(wavelength, 0) + " nm is not a finite number");
            }
            sample.values.push_back(*value);
        }
        table.samples.push_back(std::move(sample));
    }
}

// Reads all tables of one LittleCMS handle into the spectral table.
// `firstSet` is the number of sets before this handle's first one in the
// file; `source`, when known, is the original text of the first table.
void ReadHandle(cmsHANDLE it8, const std::string& path, long firstSet, const SourceText* source,
                SpectralTable& table) {
    const cmsUInt32Number tableCount = cmsIT8TableCount(it8);
    for (cmsUInt32Number index = 0; index < tableCount; ++index) {
        if (cmsIT8SetTable(it8, index) < 0) throw DataError(LcmsMessage(path, "cannot select a table"));
        const std::string where = tableCount > 1 ? path + ": table " + std::to_string(index + 1) : path;
        const TableColumns columns = FindColumns(it8, where);
        std::vector<double> wavelengths;
        for (const auto& entry : columns.spectral) wavelengths.push_back(entry.first);
        if (table.wavelengths.empty()) {
            table.wavelengths = wavelengths;
        } else if (table.wavelengths != wavelengths) {
            throw DataError(where + ": its spectral fields differ from those of the first table");
        }
        ReadSets(it8, path, columns, firstSet + static_cast<long>(table.samples.size()),
                 index == 0 ? source : nullptr, table);
    }
}

// Checks the sets found in the data section against NUMBER_OF_SETS.
void CheckSetCount(const std::string& path, const std::string& content, const DataLayout& layout,
                   long declaredSets) {
    const long foundSets = static_cast<long>(layout.setStarts.size()) - (layout.leftoverValues != 0 ? 1 : 0);
    if (foundSets == declaredSets && layout.leftoverValues == 0) return;
    std::string detail = "NUMBER_OF_SETS says " + std::to_string(declaredSets) + ", the data holds " +
                         std::to_string(foundSets) + " complete sets";
    if (layout.leftoverValues != 0) {
        detail += " and " + std::to_string(layout.leftoverValues) + " values of an incomplete one (line " +
                  std::to_string(NewlinesBetween(content, 0, layout.setStarts.back()) + 1) + ")";
    }
    throw DataError(path + ": " + detail);
}

// Reads the data section slice by slice, each slice on its own thread with
// its own LittleCMS handle. Each slice keeps the original line numbers, so
// LittleCMS messages point at the right line of the file.
void ReadSliced(const std::string& path, const std::string& content, std::size_t dataStart, long fieldsPerSet,
                const DataLayout& layout, SpectralTable& table) {
    const long sets = static_cast<long>(layout.setStarts.size());
    const unsigned threads = std::max(1u, std::min(kMostThreads, std::thread::hardware_concurrency()));
    long sliceSets = std::max(kSmallestSlice, (sets + threads - 1) / threads);
    sliceSets = std::min(sliceSets, kLargestSlice);
    const long slices = (sets + sliceSets - 1) / sliceSets;
    const std::string header = content.substr(0, dataStart);

    std::vector<SpectralTable> parts(static_cast<std::size_t>(slices));
    std::vector<std::exception_ptr> failures(static_cast<std::size_t>(slices));
    auto readSlice = [&](long slice) {
        try {
            const long first = slice * sliceSets;
            const long count = std::min(sliceSets, sets - first);
            const std::size_t from = layout.setStarts[static_cast<std::size_t>(first)];
            const std::size_t to =
                first + count < sets ? layout.setStarts[static_cast<std::size_t>(first + count)] : layout.end;
            std::string text = HeaderWithSetCount(header, count);
            text.append(NewlinesBetween(content, dataStart, from), '\n');
            text.append(content, from, to - from);
            text += "\nEND_DATA\n";
            Handle handle;
            LoadText(handle, path, text);
            SpectralTable& part = parts[static_cast<std::size_t>(slice)];
            part.path = path;
            const SourceText source{&content, dataStart, fieldsPerSet};
            ReadHandle(handle.it8, path, first, &source, part);
        } catch (...) {
            failures[static_cast<std::size_t>(slice)] = std::current_exception();
        }
    };
    // Threads take slices in turn; the results are joined in file order.
    std::vector<std::thread> workers;
    std::atomic<long> next{0};
    for (unsigned t = 0; t < std::min<unsigned>(threads, static_cast<unsigned>(slices)); ++t) {
        workers.emplace_back([&] {
            for (long slice = next++; slice < slices; slice = next++) readSlice(slice);
        });
    }
    for (std::thread& worker : workers) worker.join();
    for (const std::exception_ptr& failure : failures) {
        if (failure) std::rethrow_exception(failure);
    }
    table.samples.reserve(static_cast<std::size_t>(sets));
    for (SpectralTable& part : parts) {
        if (table.wavelengths.empty()) table.wavelengths = part.wavelengths;
        for (SpectralSample& sample : part.samples) table.samples.push_back(std::move(sample));
    }
}

// LittleCMS follows .INCLUDE directives to other files, which would let an
// input file make the tool read any file it names. Measurement files are
// self-contained, so such a file is refused before LittleCMS sees it.
void RefuseIncludes(const std::string& path, const std::string& content) {
    std::size_t lineStart = 0;
    std::size_t lineNumber = 1;
    while (lineStart < content.size()) {
        std::size_t lineEnd = content.find('\n', lineStart);
        if (lineEnd == std::string::npos) lineEnd = content.size();
        const std::string line =
            ToUpper(Trim(std::string_view(content).substr(lineStart, lineEnd - lineStart)));
        if (line.compare(0, 8, ".INCLUDE") == 0 || line.compare(0, 8, "$INCLUDE") == 0) {
            throw DataError(path + ": line " + std::to_string(lineNumber) +
                            ": include directives are not accepted; the file must hold its data itself");
        }
        lineStart = lineEnd + 1;
        ++lineNumber;
    }
}

}  // namespace

// Whole-file load for ordinary files, sliced load for large ones.
SpectralTable ReadCgats(const std::string& path, const std::string& content) {
    InstallLcmsErrorHandler();
    RefuseIncludes(path, content);
    SpectralTable table;
    table.path = path;
    const std::size_t dataStart = DataSectionStart(content);
    if (dataStart != std::string::npos) {
        const std::string header = content.substr(0, dataStart);
        const long sets = HeaderNumber(header, "NUMBER_OF_SETS");
        const long fields = HeaderNumber(header, "NUMBER_OF_FIELDS");
        if (sets > kParallelSets && fields > 0) {
            const DataLayout layout = ScanDataSection(content, dataStart, fields);
            if (layout.end == std::string::npos) throw DataError(path + ": the data section has no END_DATA");
            const bool oneTable = Trim(std::string_view(content).substr(layout.end + 8)).empty();
            if (oneTable) {
                CheckSetCount(path, content, layout, sets);
                ReadSliced(path, content, dataStart, fields, layout, table);
                return table;
            }
            if (sets > kLcmsSetLimit) {
                throw DataError(path + ": a file of more than " + std::to_string(kLcmsSetLimit) +
                                " sets must hold one table only");
            }
        }
    }
    Handle handle;
    LoadText(handle, path, content);
    SourceText source;
    if (dataStart != std::string::npos) {
        source = {&content, dataStart, HeaderNumber(content.substr(0, dataStart), "NUMBER_OF_FIELDS")};
    }
    ReadHandle(handle.it8, path, 0, source.fieldsPerSet > 0 ? &source : nullptr, table);
    if (table.samples.empty()) throw DataError(path + ": the file holds no spectra (NUMBER_OF_SETS is 0)");
    return table;
}

}  // namespace spektrel::cli
