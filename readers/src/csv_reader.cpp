// Spectra from CSV files: one spectrum per row under a header of wavelength
// columns (read row by row), or one spectrum per column beside a wavelength
// column (held whole: every row holds a value of every sample).
#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "csv_fields.h"
#include "spektrel_readers_threads.hpp"
#include "source.h"
#include "spektrel_readers_text.hpp"

namespace spektrel::readers {
namespace {

// The fields of one line as views: into the line itself when it has no
// quote, else into `unquoted`, which SplitCsvLine fills. At most `most` are
// kept; `count` is how many there are. False for an unterminated quote.
bool FieldViews(std::string_view line, char delimiter, std::vector<std::string_view>& fields,
                std::vector<std::string>& unquoted, std::size_t most, std::size_t& count) {
    fields.clear();
    if (std::memchr(line.data(), '"', line.size()) != nullptr) {
        if (!SplitCsvLine(line, delimiter, unquoted, most)) return false;
        for (const std::string& field : unquoted) fields.emplace_back(field);
        count = fields.size();
        return true;
    }
    count = 0;
    std::size_t at = 0;
    for (;;) {
        const void* found = std::memchr(line.data() + at, delimiter, line.size() - at);
        const std::size_t end =
            found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - line.data()) : line.size();
        if (++count <= most) fields.push_back(line.substr(at, end - at));
        if (found == nullptr) return true;
        at = end + 1;
    }
}

// What a data row of a one-spectrum-per-row file holds, fixed by the header.
struct RowLayout {
    char delimiter = ',';
    std::size_t fields = 0;  // of the header
    long idColumn = -1;
    long nameColumn = -1;
    std::vector<std::pair<double, std::size_t>> spectral;  // wavelength, column; ascending
};

// The scratch space of one thread parsing rows.
struct RowScratch {
    std::vector<std::string_view> fields;
    std::vector<std::string> unquoted;
};

// A cell's value; ReadError naming line, sample and place otherwise.
// The place is " at 380 nm" for a wavelength, " (column 3)" for a column;
// it and the sample are written only for a message.
double CellValue(const ReadContext& context, char delimiter, std::string_view field, std::size_t number,
                 std::string_view sampleId, double wavelength, std::size_t column) {
    // The common cell first: a number without blanks or sign that from_chars
    // takes whole, within the magnitude kept (which no NaN is). Anything else
    // takes the way below, which gives the same value or the message.
    if (!field.empty() && field.front() > ' ' && field.front() != '+' && field.back() > ' ') {
        double value = 0.0;
        const char* end = field.data() + field.size();
        const std::from_chars_result result = std::from_chars(field.data(), end, value, std::chars_format::general);
        if (result.ec == std::errc() && result.ptr == end && std::fabs(value) <= Limits::kLargestValue) return value;
    }
    const auto at = [&] {
        return column != 0 ? " (column " + std::to_string(column) + ")" : " at " + Nanometres(wavelength) + " nm";
    };
    const std::string_view cell = TrimView(field);
    if (cell.empty()) context.Fail(number, Quoted(sampleId), "no value" + at());
    const std::optional<double> value = ParseCell(cell, delimiter);
    if (const char* fault = ValueFault(value)) {
        context.Fail(number, Quoted(sampleId), "value " + Quoted(cell) + at() + " " + fault);
    }
    return *value;
}

// Splits a line and checks its field count against the header's.
void SplitRow(const ReadContext& context, const RowLayout& layout, std::string_view line, std::size_t number,
              RowScratch& scratch) {
    std::size_t count = 0;
    if (!FieldViews(line, layout.delimiter, scratch.fields, scratch.unquoted, Limits::kMostFields + 1, count)) {
        context.Fail(number, "", "unterminated quote");
    }
    std::vector<std::string_view>& fields = scratch.fields;
    // A trailing separator adds empty fields; they carry nothing. Past the
    // most fields kept the rest is unseen, and may hold a value.
    while (count <= Limits::kMostFields && fields.size() > layout.fields && TrimView(fields.back()).empty()) {
        fields.pop_back();
    }
    if (fields.size() != layout.fields) {
        context.Fail(number, "", FieldCountMessage(fields.size(), layout.fields));
    }
}

// One data row as the sample at `position`, its storage reused.
void ParseRow(const ReadContext& context, const RowLayout& layout, std::string_view line, std::size_t number,
              std::size_t position, Sample& sample, RowScratch& scratch) {
    SplitRow(context, layout, line, number, scratch);
    const std::vector<std::string_view>& fields = scratch.fields;
    sample.position = position;
    sample.line = number;
    sample.column = 0;
    sample.objectIndex = 0;
    const std::string_view id =
        layout.idColumn >= 0 ? TrimView(fields[static_cast<std::size_t>(layout.idColumn)]) : std::string_view();
    if (id.empty()) {
        sample.id = std::to_string(position);
    } else {
        sample.id.assign(id.data(), id.size());
    }
    if (layout.nameColumn >= 0) {
        const std::string_view name = TrimView(fields[static_cast<std::size_t>(layout.nameColumn)]);
        sample.name.assign(name.data(), name.size());
    } else {
        sample.name.clear();
    }
    sample.values.resize(layout.spectral.size());
    double* values = sample.values.data();
    for (const auto& [wavelength, column] : layout.spectral) {
        *values++ = CellValue(context, layout.delimiter, fields[column], number, sample.id, wavelength, 0);
    }
}

// One piece of a block: whole lines, parsed by one thread into its samples.
struct RowPiece {
    std::string_view text;
    std::size_t lines = 0;      // lines of text
    std::size_t rows = 0;       // of them, data rows
    std::size_t firstLine = 0;  // the number of its first line
    std::size_t firstRow = 0;   // the position of its first row
    std::vector<Sample> samples;  // storage kept from block to block
    std::size_t count = 0;        // samples parsed
    std::optional<ReadError> error;
    RowScratch scratch;
};

class CsvSource final : public SampleSource {
public:
    CsvSource(Input& input, ReadContext& context) : input_(input), context_(context) {
        std::string_view line;
        bool found = false;
        while (input_.NextLine(line)) {
            if (IsContent(line)) {
                found = true;
                break;
            }
        }
        if (!found) Fail(0, "the file is empty");
        headerLine_ = input_.LineNumber();
        delimiter_ = DetectDelimiter(line);
        if (!SplitCsvLine(line, delimiter_, header_, Limits::kMostFields + 1)) Fail(headerLine_, "unterminated quote");
        if (header_.size() > Limits::kMostFields) {
            Fail(headerLine_, "more than " + std::to_string(Limits::kMostFields) + " fields in the header");
        }
        bool anyWavelengthColumn = false;
        for (const std::string& heading : header_) anyWavelengthColumn |= WavelengthOfFieldName(heading).has_value();
        // A wavelength column first means one spectrum per column, whatever the
        // sample columns are called (a sample named "450" is still a sample).
        if (header_.size() >= 2 && IsWavelengthHeading(header_[0])) {
            ReadColumns();
        } else if (anyWavelengthColumn) {
            StartRows();
        } else {
            Fail(headerLine_,
                 "the header names no wavelength columns (such as 380, nm380 or SPECTRAL_NM380), "
                 "and its first column is not 'nm' or 'wavelength'; is this a CSV file of spectra?");
        }
        context_.info.wavelengths = wavelengths_;
        if (context_.options.format == Format::Automatic) context_.info.format = Format::Csv;
    }

    bool Next(Sample& sample) override {
        if (byColumn_) {
            if (nextColumn_ >= columnSamples_.size()) return false;
            sample = std::move(columnSamples_[nextColumn_++]);
            return true;
        }
        for (;;) {
            while (pieceAt_ < piecesFilled_) {
                RowPiece& piece = pieces_[pieceAt_];
                if (sampleAt_ < piece.count) {
                    // Swapped, not moved: the piece gets the caller's storage back for its next block.
                    std::swap(sample, piece.samples[sampleAt_++]);
                    return true;
                }
                if (piece.error) throw *piece.error;
                ++pieceAt_;
                sampleAt_ = 0;
            }
            if (!ReadBlock()) break;
        }
        if (rows_ == 0) Fail(0, "no spectra below the header");
        return false;
    }

    bool TakesMany() const override { return !byColumn_; }

    // The samples of the pieces from where Next would go on, swapped into
    // place and checked on the piece threads, a run for each piece; up to
    // the end of a piece with a fault, which the next call throws.
    std::size_t TakeMany(std::vector<Sample>& samples, std::size_t offset, std::size_t most, const RunCheck& check,
                         std::vector<RunFindings>& findings) override {
        for (;;) {
            while (pieceAt_ < piecesFilled_ && sampleAt_ >= pieces_[pieceAt_].count) {
                if (pieces_[pieceAt_].error) throw *pieces_[pieceAt_].error;
                ++pieceAt_;
                sampleAt_ = 0;
            }
            if (pieceAt_ < piecesFilled_) break;
            if (!ReadBlock()) {
                if (rows_ == 0) Fail(0, "no spectra below the header");
                findings.clear();
                return 0;
            }
        }
        runs_.clear();
        std::size_t taken = 0;
        while (pieceAt_ < piecesFilled_ && taken < most) {
            const RowPiece& piece = pieces_[pieceAt_];
            const std::size_t count = std::min(piece.count - sampleAt_, most - taken);
            if (count > 0) runs_.push_back({pieceAt_, sampleAt_, count, offset + taken});
            taken += count;
            sampleAt_ += count;
            if (sampleAt_ < piece.count || piece.error) break;
            ++pieceAt_;
            sampleAt_ = 0;
        }
        findings.resize(runs_.size());
        workers_->Run(runs_.size(), [&](std::size_t r) {
            const Run& run = runs_[r];
            std::vector<Sample>& parsed = pieces_[run.piece].samples;
            for (std::size_t i = 0; i < run.count; ++i) std::swap(samples[run.to + i], parsed[run.from + i]);
            findings[r].Clear();
            check(samples.data() + run.to, run.count, findings[r]);
        });
        return taken;
    }

private:
    [[noreturn]] void Fail(std::size_t line, const std::string& message) const { context_.Fail(line, "", message); }

    // Samples of one piece handed out by TakeMany.
    struct Run {
        std::size_t piece;
        std::size_t from;   // the first of its samples
        std::size_t count;
        std::size_t to;     // where they go
    };

    // Splits a line and checks its field count against the header's.
    void FieldsOfLine(std::string_view line, std::size_t number) {
        if (!SplitCsvLine(line, delimiter_, fields_, Limits::kMostFields + 1)) Fail(number, "unterminated quote");
        // A trailing separator adds empty fields; they carry nothing. Past the
        // most fields kept the rest is unseen, and may hold a value.
        while (fields_.size() > header_.size() && fields_.size() <= Limits::kMostFields && TrimView(fields_.back()).empty()) {
            fields_.pop_back();
        }
        if (fields_.size() != header_.size()) {
            Fail(number, FieldCountMessage(fields_.size(), header_.size()));
        }
    }

    // Checks that no wavelength occurs twice among the spectral columns.
    void RefuseDuplicateWavelengths(const std::vector<std::pair<double, std::size_t>>& sorted) const {
        if (const std::size_t i = FirstDuplicateWavelength(sorted); i > 0) {
            Fail(headerLine_, "two columns for " + Nanometres(sorted[i].first) + " nm");
        }
        if (sorted.size() > Limits::kMostWavelengths) {
            Fail(headerLine_, "more than " + std::to_string(Limits::kMostWavelengths) + " wavelengths");
        }
    }

    // One spectrum per row: the header names the wavelength of each spectral column.
    void StartRows() {
        layout_.delimiter = delimiter_;
        layout_.fields = header_.size();
        for (std::size_t column = 0; column < header_.size(); ++column) {
            const bool isId = IsIdHeading(header_[column]);
            const bool isName = IsNameHeading(header_[column]);
            // A second id or name column leaves it open which one names the samples.
            const long first = isId ? layout_.idColumn : isName ? layout_.nameColumn : -1;
            if (first >= 0) {
                Fail(headerLine_, SameRoleMessage(header_, static_cast<std::size_t>(first), column));
            }
            if (isId) {
                layout_.idColumn = static_cast<long>(column);
            } else if (isName) {
                layout_.nameColumn = static_cast<long>(column);
            } else if (const std::optional<double> wavelength = WavelengthOfFieldName(header_[column])) {
                layout_.spectral.emplace_back(*wavelength, column);
            }
        }
        std::sort(layout_.spectral.begin(), layout_.spectral.end());
        RefuseDuplicateWavelengths(layout_.spectral);
        for (const auto& entry : layout_.spectral) wavelengths_.push_back(entry.first);
    }

    // Parses the next block of lines into the pieces, in order; false at
    // the end of the input. A block is cut into pieces at line ends, which
    // are record ends here: a quote left open at the end of a line is
    // refused, so no field spans lines. The pieces count their lines and
    // rows first, so that each knows the numbers of its own, then parse at
    // once. Each stops at its first fault, and a fault stops every piece
    // after it: what the caller then gets is what reading line by line
    // gives, the samples before the first fault in file order, then it.
    bool ReadBlock() {
        pieceAt_ = 0;
        sampleAt_ = 0;
        piecesFilled_ = 0;
        const std::size_t threads = ResolveThreadCount(context_.options.threads);
        if (!workers_ || workers_->Threads() != threads) workers_ = std::make_unique<PieceWorkers>(threads);
        const std::size_t wanted = BlockBytes(threads);
        std::string_view block;
        if (!input_.TakeLines(wanted, block)) return false;
        if (pieces_.empty()) pieces_.resize(1);
        if (block.empty()) return ReadLinesOneByOne();

        // Pieces of about equal size, each ending just after a LF.
        const std::vector<std::string_view> cut = CutAtLineEnds(block, threads);
        const std::size_t count = cut.size();
        if (pieces_.size() < count) pieces_.resize(count);
        for (std::size_t i = 0; i < count; ++i) pieces_[i].text = cut[i];
        workers_->Run(count, [&](std::size_t i) { CountPiece(pieces_[i]); });
        std::size_t line = input_.LineNumber();
        for (std::size_t i = 0; i < count; ++i) {
            pieces_[i].firstLine = line + 1;
            pieces_[i].firstRow = rows_ + 1;
            line += pieces_[i].lines;
            rows_ += pieces_[i].rows;
        }
        input_.SkipLines(line - input_.LineNumber());
        firstFault_.store(count, std::memory_order_relaxed);
        workers_->Run(count, [&](std::size_t i) { ParsePiece(pieces_[i], i); });
        piecesFilled_ = count;
        return true;
    }

    // Lines and data rows of a piece.
    static void CountPiece(RowPiece& piece) {
        piece.lines = 0;
        piece.rows = 0;
        std::size_t at = 0;
        std::string_view line;
        while (NextLineOf(piece.text, at, line)) {
            ++piece.lines;
            if (IsContent(line)) ++piece.rows;
        }
    }

    // The rows of a piece into its samples, until its first fault or one
    // in an earlier piece.
    void ParsePiece(RowPiece& piece, std::size_t index) {
        piece.count = 0;
        piece.error.reset();
        std::size_t at = 0;
        std::size_t number = piece.firstLine - 1;
        std::string_view line;
        try {
            while (NextLineOf(piece.text, at, line)) {
                ++number;
                if (line.size() > Limits::kLongestLine) {
                    Fail(number, "the line is longer than " + std::to_string(Limits::kLongestLine) +
                                     " bytes; is this a measurement file?");
                }
                if (!IsContent(line)) continue;
                if (firstFault_.load(std::memory_order_relaxed) < index) return;
                if (piece.count == piece.samples.size()) piece.samples.emplace_back();
                ParseRow(context_, layout_, line, number, piece.firstRow + piece.count, piece.samples[piece.count],
                         piece.scratch);
                ++piece.count;
            }
        } catch (const ReadError& error) {
            piece.error = error;
        } catch (const std::exception& error) {
            piece.error = ReadError(context_.info.path, number, "", error.what());
        }
        if (piece.error) NoteFault(firstFault_, index);
    }

    // A line longer than a block, or lines ended by CR alone: lines read
    // one by one the way the header is, a good many of them, so that the
    // next look for a LF is worth its while. A fault is kept as a piece keeps
    // it, after the samples before it.
    bool ReadLinesOneByOne() {
        constexpr std::size_t kRows = 4096;
        RowPiece& piece = pieces_[0];
        piece.count = 0;
        piece.error.reset();
        std::string_view line;
        try {
            while (piece.count < kRows && input_.NextLine(line)) {
                if (!IsContent(line)) continue;
                if (piece.count == piece.samples.size()) piece.samples.emplace_back();
                ParseRow(context_, layout_, line, input_.LineNumber(), ++rows_, piece.samples[piece.count],
                         piece.scratch);
                ++piece.count;
            }
        } catch (const ReadError& error) {
            piece.error = error;
        }
        piecesFilled_ = 1;
        return piece.count > 0 || piece.error;
    }

    // One spectrum per column; the first column holds the wavelengths.
    void ReadColumns() {
        byColumn_ = true;
        const std::size_t sampleCount = header_.size() - 1;
        columnSamples_.resize(sampleCount);
        for (std::size_t s = 0; s < sampleCount; ++s) {
            // The heading of a sample column is its name; its position is its id.
            Sample& sample = columnSamples_[s];
            sample.id = std::to_string(s + 1);
            sample.name = Trim(header_[s + 1]);
            sample.position = s + 1;
            sample.line = headerLine_;
            sample.column = s + 2;
        }
        std::vector<std::pair<double, std::size_t>> rows;  // wavelength, index into `values`
        std::vector<std::vector<double>> values;           // per row, one per sample
        std::string_view line;
        while (input_.NextLine(line)) {
            if (!IsContent(line)) continue;
            const std::size_t number = input_.LineNumber();
            if (rows.size() >= Limits::kMostWavelengths) {
                Fail(number, "more than " + std::to_string(Limits::kMostWavelengths) + " wavelengths");
            }
            FieldsOfLine(line, number);
            const std::optional<double> wavelength = ParseCell(Trim(fields_[0]), delimiter_);
            if (!wavelength || !IsOpticalWavelength(*wavelength)) {
                Fail(number, Quoted(Trim(fields_[0])) + " is not a wavelength in nm");
            }
            std::vector<double> row(sampleCount);
            for (std::size_t s = 0; s < sampleCount; ++s) {
                row[s] = CellValue(context_, delimiter_, fields_[s + 1], number, columnSamples_[s].id, 0.0, s + 2);
            }
            // Rows may run either way, but one way: a wavelength out of turn is a fault of the file.
            if (rows.size() >= 2) {
                const double before = rows[rows.size() - 1].first;
                const bool ascending = rows[1].first > rows[0].first;
                if (ascending ? *wavelength < before : *wavelength > before) {
                    Fail(number, "the wavelength " + Nanometres(*wavelength) + " nm follows " + Nanometres(before) +
                                     " nm, but the rows before run " + (ascending ? "ascending" : "descending") +
                                     "; the wavelengths are out of order");
                }
            }
            rows.emplace_back(*wavelength, values.size());
            values.push_back(std::move(row));
        }
        std::sort(rows.begin(), rows.end());
        RefuseDuplicateWavelengths(rows);
        for (const auto& [wavelength, index] : rows) {
            wavelengths_.push_back(wavelength);
            for (std::size_t s = 0; s < sampleCount; ++s) columnSamples_[s].values.push_back(values[index][s]);
        }
        if (rows.empty()) Fail(0, "no spectra below the header");
    }

    Input& input_;
    ReadContext& context_;
    char delimiter_ = ',';
    std::size_t headerLine_ = 0;
    std::vector<std::string> header_;
    std::vector<std::string> fields_;
    std::vector<double> wavelengths_;
    // Rows
    RowLayout layout_;
    std::size_t rows_ = 0;  // data rows counted so far
    std::vector<RowPiece> pieces_;
    std::size_t piecesFilled_ = 0;  // pieces of the current block
    std::size_t pieceAt_ = 0;       // the piece whose samples are handed out
    std::size_t sampleAt_ = 0;      // the next of them
    std::atomic<std::size_t> firstFault_{0};  // the first piece with a fault, or the piece count
    std::unique_ptr<PieceWorkers> workers_;
    std::vector<Run> runs_;  // of the last TakeMany
    // Columns
    bool byColumn_ = false;
    std::vector<Sample> columnSamples_;
    std::size_t nextColumn_ = 0;
};

}  // namespace

std::unique_ptr<SampleSource> OpenCsv(Input& input, ReadContext& context) {
    return std::make_unique<CsvSource>(input, context);
}

}  // namespace spektrel::readers
