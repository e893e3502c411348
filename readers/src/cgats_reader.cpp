// CGATS.17 / ISO 28178 and its ArgyllCMS dialect (.ti3, .sp), read line by
// line: keywords, quoted strings, comments, several tables, a decimal comma
// when the file uses one throughout. Include directives are refused, never
// followed; counts are checked against the data they announce.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "cgats_tokens.h"
#include "input.h"
#include "spektrel_readers_threads.hpp"
#include "source.h"
#include "spektrel_readers_text.hpp"

namespace spektrel::readers {
namespace {

// NUMBER_OF_SETS beyond this is no real file's count.
constexpr unsigned long long kLargestSetCount = 1000000000000000ULL;

enum class Section { Header, Format, Data, AfterData };
enum class DecimalMark { Unknown, Point, Comma };
enum class Role { Other, Id, Name, Location, Spectral };

// The bytes of a piece of a CGATS block: its tokens take about seven times
// its bytes, so half a CSV piece keeps a block's tokens to some megabytes.
constexpr std::size_t kTokenPieceBytes = kPieceBytes / 2;

// One piece of a block: whole lines, split into tokens on one thread.
struct LinePiece {
    std::string_view text;
    std::size_t lines = 0;
    std::size_t firstLine = 0;
    std::vector<Token> tokens;        // of every line, one after the other
    std::vector<std::size_t> starts;  // per line: its first token; one more at the end
    std::vector<bool> blank;          // per line: nothing but blanks
    std::size_t split = 0;            // lines split before a fault or the end
    std::optional<ReadError> error;   // the fault of line `split`, when there is one
    std::vector<Token> scratch;
};

class CgatsSource final : public SampleSource {
public:
    CgatsSource(Input& input, ReadContext& context) : input_(input), context_(context) {
        // Reads up to the data of the first table with spectral fields.
        if (!Advance(nullptr)) FailAtEnd();
    }

    bool Next(Sample& sample) override { return !ended_ && Advance(&sample); }

private:
    [[noreturn]] void Fail(std::size_t line, const std::string& message) const {
        context_.Fail(line, "", message);
    }
    [[noreturn]] void FailInSample(std::size_t line, const std::string& message) const {
        context_.Fail(line, pending_.id.empty() ? "set " + std::to_string(setsInTable_ + 1) : Quoted(pending_.id),
                      message);
    }
    std::size_t Line() const { return line_; }
    std::string TableName() const {
        return tableNumber_ > 1 ? "table " + std::to_string(tableNumber_) + ": " : std::string();
    }

    // Processes the file until a sample is complete (true, in *sample) or,
    // while opening (sample null), until the first spectral table's data
    // begins (true); false at the end of the file.
    bool Advance(Sample* sample) {
        for (;;) {
            if (tokenIndex_ >= tokens_.size()) {
                if (!NextLine()) return AtEnd(sample);
                lineStarts_ = true;
                continue;
            }
            switch (section_) {
                case Section::AfterData:
                    StartNextTable();
                    [[fallthrough]];
                case Section::Header:
                    // Only the first spectral table's data makes this true,
                    // and only opening (sample null) reads up to it.
                    if (HeaderLine()) return true;
                    break;
                case Section::Format:
                    FormatToken(tokens_[tokenIndex_++]);
                    break;
                case Section::Data:
                    if (DataToken(tokens_[tokenIndex_++], sample)) return true;
                    break;
            }
        }
    }

    // The tokens of the next line into tokens_; false at the end of the
    // input. Lines come split from the pieces of a block: a block of whole
    // lines is cut at line ends, each piece counts its lines, then all split
    // theirs into tokens at once (and read the numbers among them), stopping
    // at a fault, which is raised only when its line is reached, after
    // everything before it, as reading line by line raises it.
    bool NextLine() {
        for (;;) {
            while (pieceAt_ < piecesFilled_) {
                LinePiece& piece = pieces_[pieceAt_];
                if (lineAt_ < piece.split) {
                    line_ = piece.firstLine + lineAt_;
                    anyContent_ = anyContent_ || !piece.blank[lineAt_];
                    tokens_.assign(piece.tokens.begin() + static_cast<long>(piece.starts[lineAt_]),
                                   piece.tokens.begin() + static_cast<long>(piece.starts[lineAt_ + 1]));
                    tokenIndex_ = 0;
                    ++lineAt_;
                    return true;
                }
                if (piece.error) {
                    line_ = piece.error->Line();
                    throw *piece.error;
                }
                ++pieceAt_;
                lineAt_ = 0;
            }
            if (!ReadBlock()) return false;
        }
    }

    // Splits the next block of lines in pieces; false at the end of the input.
    bool ReadBlock() {
        pieceAt_ = 0;
        lineAt_ = 0;
        piecesFilled_ = 0;
        const std::size_t threads = ResolveThreadCount(context_.options.threads);
        if (!workers_ || workers_->Threads() != threads) workers_ = std::make_unique<PieceWorkers>(threads);
        std::string_view block;
        if (!input_.TakeLines(BlockBytes(threads, kTokenPieceBytes), block)) return false;
        if (pieces_.empty()) pieces_.resize(1);
        if (block.empty()) {
            // No LF within a block (lines ended by CR alone, or a very long
            // line): one line the way the header of a CSV file is read.
            std::string_view line;
            if (!input_.NextLine(line)) return false;
            LinePiece& piece = pieces_[0];
            piece.firstLine = input_.LineNumber();
            piece.text = line;
            piece.lines = 1;
            SplitPiece(piece, 0, false);
            piecesFilled_ = 1;
            return true;
        }
        const std::vector<std::string_view> cut = CutAtLineEnds(block, threads, kTokenPieceBytes);
        const std::size_t count = cut.size();
        if (pieces_.size() < count) pieces_.resize(count);
        for (std::size_t i = 0; i < count; ++i) pieces_[i].text = cut[i];
        workers_->Run(count, [&](std::size_t i) {
            LinePiece& piece = pieces_[i];
            piece.lines = 0;
            std::size_t at = 0;
            std::string_view line;
            while (NextLineOf(piece.text, at, line)) ++piece.lines;
        });
        std::size_t line = input_.LineNumber();
        for (std::size_t i = 0; i < count; ++i) {
            pieces_[i].firstLine = line + 1;
            line += pieces_[i].lines;
        }
        input_.SkipLines(line - input_.LineNumber());
        firstFault_.store(count, std::memory_order_relaxed);
        workers_->Run(count, [&](std::size_t i) { SplitPiece(pieces_[i], i, true); });
        piecesFilled_ = count;
        return true;
    }

    // The lines of a piece into tokens, until its first fault or one in an earlier piece.
    void SplitPiece(LinePiece& piece, std::size_t index, bool lines) {
        piece.tokens.clear();
        piece.starts.assign(1, 0);
        piece.blank.clear();
        piece.split = 0;
        piece.error.reset();
        std::size_t at = 0;
        std::string_view line = piece.text;
        std::vector<Token>& scratch = piece.scratch;
        try {
            while (lines ? NextLineOf(piece.text, at, line) : piece.split == 0) {
                const std::size_t number = piece.firstLine + piece.split;
                if (line.size() > Limits::kLongestLine) {
                    Fail(number, "the line is longer than " + std::to_string(Limits::kLongestLine) +
                                     " bytes; is this a measurement file?");
                }
                if (firstFault_.load(std::memory_order_relaxed) < index) return;
                TokenizeLine(context_, line, number, true, scratch);
                piece.tokens.insert(piece.tokens.end(), scratch.begin(), scratch.end());
                piece.starts.push_back(piece.tokens.size());
                piece.blank.push_back(TrimView(line).empty());
                ++piece.split;
            }
        } catch (const ReadError& error) {
            piece.error = error;
        } catch (const std::exception& error) {
            piece.error = ReadError(context_.info.path, piece.firstLine + piece.split, "", error.what());
        }
        if (piece.error) NoteFault(firstFault_, index);
    }

    // The end of the input, in whatever section it comes.
    bool AtEnd(Sample* sample) {
        switch (section_) {
            case Section::Format:
                Fail(Line(), TableName() + "the data format has no END_DATA_FORMAT");
            case Section::Data:
                Fail(Line(), TableName() + "the data section has no END_DATA");
            case Section::Header:
                if (tableNumber_ > 1) {
                    context_.Warn(Line(), "", "the file ends in the header of table " +
                                                  std::to_string(tableNumber_) + ", which has no data; ignored");
                }
                break;
            case Section::AfterData:
                break;
        }
        ended_ = true;
        if (sample == nullptr && !spectralTableSeen_) FailAtEnd();
        return false;
    }

    // Why a file without spectra is refused.
    [[noreturn]] void FailAtEnd() const {
        if (!anyContent_) Fail(0, "the file is empty");
        if (firstFieldList_.empty()) {
            Fail(0, "not a CGATS file: it has no data format (BEGIN_DATA_FORMAT ... END_DATA_FORMAT) "
                    "and data (BEGIN_DATA ... END_DATA)");
        }
        Fail(0, "no spectral fields (such as SPECTRAL_NM380 ... SPECTRAL_NM730 or SPEC_380 ... SPEC_730) "
                "in the data format; it has " + firstFieldList_);
    }

    // A line after END_DATA begins the next table, which keeps the fields
    // and the scale of the one before unless it declares its own.
    void StartNextTable() {
        ++tableNumber_;
        if (tableNumber_ > Limits::kMostTables) {
            Fail(Line(), "more than " + std::to_string(Limits::kMostTables) + " tables in one file");
        }
        section_ = Section::Header;
        declaredSets_.reset();
        declaredBands_.reset();
        startNm_.reset();
        endNm_.reset();
        tableNorm_.reset();
        newFormat_ = false;
    }

    // One header line from tokenIndex_ on: the sheet type, a keyword and its
    // value, or the start of the data format or the data. True when the data
    // of a spectral table begins.
    bool HeaderLine() {
        const Token first = tokens_[tokenIndex_];
        const bool wholeLine = lineStarts_ && tokenIndex_ == 0;
        lineStarts_ = false;
        if (Is(first, "BEGIN_DATA_FORMAT")) {
            ++tokenIndex_;
            section_ = Section::Format;
            fields_.clear();
            newFormat_ = true;
            return false;
        }
        if (Is(first, "BEGIN_DATA")) {
            ++tokenIndex_;
            return BeginData();
        }
        if (Is(first, "END_DATA") || Is(first, "END_DATA_FORMAT")) {
            Fail(Line(), std::string(first.text) + " without its BEGIN");
        }
        const std::size_t count = tokens_.size() - tokenIndex_;
        tokenIndex_ = tokens_.size();
        if (first.quoted) return false;
        if (count == 1 && wholeLine && !headerKeywordSeen_) {
            // The sheet type: "CGATS.17", "IT8.7/2", ArgyllCMS's "CTI3".
            if (tableNumber_ == 1 && IsArgyllSheetType(first.text)) argyll_ = true;
            headerKeywordSeen_ = true;
            return false;
        }
        headerKeywordSeen_ = true;
        const std::string keyword = ToUpper(first.text);
        const std::optional<Token> value =
            count >= 2 ? std::optional<Token>(tokens_[tokens_.size() - count + 1]) : std::nullopt;
        Keyword(keyword, value);
        return false;
    }

    // The value of a keyword the reader uses.
    std::string_view ValueOf(const std::string& keyword, const std::optional<Token>& value) const {
        if (!value || TrimView(value->text).empty()) Fail(Line(), keyword + " has no value");
        return TrimView(value->text);
    }

    // The keywords that describe the data; the others are kept by no one.
    void Keyword(const std::string& keyword, const std::optional<Token>& value) {
        if (keyword == "KEYWORD") {
            // ArgyllCMS declares each keyword of its own before using it.
            if (tableNumber_ == 1) argyll_ = true;
        } else if (keyword == "NUMBER_OF_FIELDS") {
            const std::string_view text = ValueOf(keyword, value);
            declaredFields_ = ParseCount(text, Limits::kMostFields);
            if (!declaredFields_) {
                Fail(Line(), "NUMBER_OF_FIELDS " + Quoted(text) + " is not a count of fields (at most " +
                                 std::to_string(Limits::kMostFields) + ")");
            }
        } else if (keyword == "NUMBER_OF_SETS") {
            const std::string_view text = ValueOf(keyword, value);
            declaredSets_ = ParseCount(text, kLargestSetCount);
            if (!declaredSets_) Fail(Line(), "NUMBER_OF_SETS " + Quoted(text) + " is not a count of sets");
            setsLine_ = Line();
        } else if (keyword == "SPECTRAL_BANDS") {
            const std::string_view text = ValueOf(keyword, value);
            declaredBands_ = ParseCount(text, Limits::kMostWavelengths);
            if (!declaredBands_) {
                Fail(Line(), "SPECTRAL_BANDS " + Quoted(text) + " is not a count of bands (at most " +
                                 std::to_string(Limits::kMostWavelengths) + ")");
            }
        } else if (keyword == "SPECTRAL_START_NM" || keyword == "SPECTRAL_END_NM") {
            const std::string_view text = ValueOf(keyword, value);
            const std::optional<double> nm = Number(text);
            if (!nm) Fail(Line(), keyword + " " + Quoted(text) + " is not a wavelength");
            (keyword == "SPECTRAL_START_NM" ? startNm_ : endNm_) = nm;
        } else if (keyword == "SPECTRAL_NORM") {
            const std::string_view text = ValueOf(keyword, value);
            const std::optional<double> norm = Number(text);
            if (!norm || !(*norm > 0.0) || *norm > 1e6) {
                Fail(Line(), "SPECTRAL_NORM " + Quoted(text) + " is not a positive number");
            }
            // Two declarations of one scale: neither can be taken at its word.
            if (tableNorm_) {
                Fail(Line(), "SPECTRAL_NORM " + Quoted(text) + " repeats the SPECTRAL_NORM " +
                                 ShortNumber(*tableNorm_) + " of line " + std::to_string(tableNormLine_) +
                                 "; a table declares its scale once");
            }
            tableNorm_ = norm;
            tableNormLine_ = Line();
        }
    }

    // A number as the file writes them: with a decimal point or, when every
    // number of the file has one, a decimal comma.
    std::optional<double> Number(std::string_view text, const Token* read = nullptr) {
        const std::size_t comma = text.find(',');
        if (comma == std::string_view::npos) {
            if (text.find('.') != std::string_view::npos) {
                if (mark_ == DecimalMark::Comma) {
                    Fail(Line(), "the number " + Quoted(text) +
                                     " has a decimal point, but earlier numbers of the file have decimal commas");
                }
                mark_ = DecimalMark::Point;
            }
            return read != nullptr && read->parsed ? read->value : ParseDecimal(text);
        }
        if (text.find(',', comma + 1) != std::string_view::npos || text.find('.') != std::string_view::npos) {
            return std::nullopt;
        }
        if (mark_ == DecimalMark::Point) {
            Fail(Line(), "the number " + Quoted(text) +
                             " has a decimal comma, but earlier numbers of the file have decimal points");
        }
        mark_ = DecimalMark::Comma;
        std::string withPoint(text);
        withPoint[comma] = '.';
        return ParseDecimal(withPoint);
    }

    // One field name of the data format, or its end.
    void FormatToken(const Token& token) {
        if (Is(token, "END_DATA_FORMAT")) {
            section_ = Section::Header;
            lineStarts_ = false;
            return;
        }
        if (Is(token, "BEGIN_DATA") || Is(token, "END_DATA") || Is(token, "BEGIN_DATA_FORMAT")) {
            Fail(Line(), TableName() + "the data format has no END_DATA_FORMAT before " +
                             std::string(token.text));
        }
        if (fields_.size() >= Limits::kMostFields) {
            Fail(Line(), "more than " + std::to_string(Limits::kMostFields) + " fields in the data format");
        }
        fields_.emplace_back(token.text);
    }

    // Checks the table's fields against its keywords and finds the roles of
    // its columns. True when the table has spectral fields.
    bool BeginData() {
        const std::size_t line = Line();
        if (fields_.empty()) Fail(line, TableName() + "BEGIN_DATA without a data format before it");
        if (!declaredFields_) {
            Fail(line, TableName() + "no NUMBER_OF_FIELDS keyword for the data format of " +
                           std::to_string(fields_.size()) + " fields");
        }
        if (*declaredFields_ != fields_.size()) {
            Fail(line, TableName() + "NUMBER_OF_FIELDS says " + std::to_string(*declaredFields_) +
                           ", but the data format has " + std::to_string(fields_.size()) + " fields");
        }
        if (firstFieldList_.empty()) firstFieldList_ = Join(fields_, ", ");
        section_ = Section::Data;
        setsInTable_ = 0;
        fieldInSet_ = 0;
        if (newFormat_) FindColumns(line);
        if (spectral_.empty()) {
            if (spectralTableSeen_ || tableNumber_ > 1) {
                context_.Warn(line, "", "table " + std::to_string(tableNumber_) +
                                            " has no spectral fields; it is skipped");
            }
            return false;
        }
        std::vector<double> wavelengths;
        for (const auto& entry : spectral_) wavelengths.push_back(entry.first);
        CheckSpectralKeywords(line, wavelengths);
        const std::optional<double> norm = tableNorm_ ? tableNorm_ : fileNorm_;
        if (!spectralTableSeen_) {
            spectralTableSeen_ = true;
            context_.info.wavelengths = wavelengths;
            fileNorm_ = norm;
            context_.info.declaredDivisor = norm;
            context_.info.declaredDivisorLine = tableNorm_ ? tableNormLine_ : 0;
            if (context_.options.format == Format::Automatic) {
                context_.info.format = argyll_ ? Format::Argyll : Format::Cgats;
            }
            return true;
        }
        if (wavelengths != context_.info.wavelengths) {
            Fail(line, TableName() + "its spectral fields differ from those of the first table");
        }
        if (norm != fileNorm_) {
            Fail(line, TableName() + "its SPECTRAL_NORM differs from that of the first table");
        }
        return false;
    }

    // The role of each field, and the spectral ones in wavelength order.
    void FindColumns(std::size_t line) {
        roles_.assign(fields_.size(), Role::Other);
        spectralIndex_.assign(fields_.size(), 0);
        spectral_.clear();
        bool id = false, name = false, location = false;
        std::size_t idColumn = 0, nameColumn = 0;
        // A second id or name column leaves it open which one names the samples.
        const auto refuseRepeat = [&](std::size_t first, std::size_t column) {
            Fail(line, TableName() + "two fields for the same role: " + fields_[first] + " (field " +
                           std::to_string(first + 1) + ") and " + fields_[column] + " (field " +
                           std::to_string(column + 1) + ")");
        };
        for (std::size_t column = 0; column < fields_.size(); ++column) {
            const std::string& field = fields_[column];
            const bool isId = EqualsIgnoreCase(field, "SAMPLE_ID") || EqualsIgnoreCase(field, "SAMPLEID");
            if (isId && id) refuseRepeat(idColumn, column);
            if (name && EqualsIgnoreCase(field, "SAMPLE_NAME")) refuseRepeat(nameColumn, column);
            if (!id && isId) {
                roles_[column] = Role::Id;
                id = true;
                idColumn = column;
            } else if (!name && EqualsIgnoreCase(field, "SAMPLE_NAME")) {
                roles_[column] = Role::Name;
                name = true;
                nameColumn = column;
            } else if (!location && EqualsIgnoreCase(field, "SAMPLE_LOC")) {
                roles_[column] = Role::Location;
                location = true;
            } else if (const std::optional<double> wavelength = WavelengthOfFieldName(field)) {
                roles_[column] = Role::Spectral;
                spectral_.emplace_back(*wavelength, column);
            }
        }
        hasName_ = name;
        std::sort(spectral_.begin(), spectral_.end());
        if (const std::size_t i = FirstDuplicateWavelength(spectral_); i > 0) {
            Fail(line, TableName() + "two fields for " + Nanometres(spectral_[i].first) +
                           " nm: " + fields_[spectral_[i - 1].second] + " and " + fields_[spectral_[i].second]);
        }
        if (spectral_.size() > Limits::kMostWavelengths) {
            Fail(line, TableName() + "more than " + std::to_string(Limits::kMostWavelengths) + " spectral fields");
        }
        for (std::size_t i = 0; i < spectral_.size(); ++i) spectralIndex_[spectral_[i].second] = i;
    }

    // SPECTRAL_BANDS, SPECTRAL_START_NM and SPECTRAL_END_NM against the fields.
    void CheckSpectralKeywords(std::size_t line, const std::vector<double>& wavelengths) const {
        if (declaredBands_ && *declaredBands_ != wavelengths.size()) {
            Fail(line, TableName() + "SPECTRAL_BANDS says " + std::to_string(*declaredBands_) +
                           ", but the data format has " + std::to_string(wavelengths.size()) + " spectral fields");
        }
        if (startNm_ && std::fabs(*startNm_ - wavelengths.front()) > kWavelengthTolerance) {
            Fail(line, TableName() + "SPECTRAL_START_NM says " + Nanometres(*startNm_) +
                           ", but the first spectral field is at " + Nanometres(wavelengths.front()) + " nm");
        }
        if (endNm_ && std::fabs(*endNm_ - wavelengths.back()) > kWavelengthTolerance) {
            Fail(line, TableName() + "SPECTRAL_END_NM says " + Nanometres(*endNm_) +
                           ", but the last spectral field is at " + Nanometres(wavelengths.back()) + " nm");
        }
    }

    // One token of the data section. True when it completes a sample of a
    // spectral table (then in *sample).
    bool DataToken(const Token& token, Sample* sample) {
        if (Is(token, "END_DATA")) {
            EndData();
            return false;
        }
        if (Is(token, "BEGIN_DATA") || Is(token, "BEGIN_DATA_FORMAT") || Is(token, "END_DATA_FORMAT")) {
            Fail(Line(), TableName() + "the data section has no END_DATA before " + std::string(token.text));
        }
        const bool reading = !spectral_.empty();
        if (fieldInSet_ == 0) {
            if (declaredSets_ && setsInTable_ >= *declaredSets_) {
                Fail(Line(), TableName() + "NUMBER_OF_SETS says " + std::to_string(*declaredSets_) +
                                 ", but the data section has more sets");
            }
            if (reading) {
                pending_ = Sample{};
                pending_.position = ++position_;
                pending_.line = Line();
                pending_.values.assign(spectral_.size(), 0.0);
            }
        }
        if (reading) {
            switch (roles_[fieldInSet_]) {
                case Role::Id:
                    pending_.id = std::string(token.text);
                    break;
                case Role::Name:
                    pending_.name = std::string(token.text);
                    break;
                case Role::Location:
                    location_ = std::string(token.text);
                    break;
                case Role::Spectral:
                    pending_.values[spectralIndex_[fieldInSet_]] = Value(token, spectral_[spectralIndex_[fieldInSet_]].first);
                    break;
                case Role::Other:
                    break;
            }
        }
        if (++fieldInSet_ < fields_.size()) return false;
        fieldInSet_ = 0;
        ++setsInTable_;
        if (!reading) return false;
        if (pending_.id.empty()) pending_.id = std::to_string(pending_.position);
        // ArgyllCMS names a patch by its place on the chart.
        if (!hasName_) pending_.name = std::move(location_);
        location_.clear();
        // A spectral table's data is read only after opening, with a sample.
        *sample = std::move(pending_);
        return true;
    }

    // A spectral value: finite and of a sane magnitude.
    double Value(const Token& token, double wavelength) {
        const std::optional<double> value = Number(TrimView(token.text), &token);
        if (const char* fault = ValueFault(value)) {
            FailInSample(Line(), "value " + Quoted(token.text) + " at " + Nanometres(wavelength) + " nm " + fault);
        }
        return *value;
    }

    // The end of a table's data: no set cut short, as many sets as declared.
    void EndData() {
        if (fieldInSet_ != 0) {
            std::string missing = fields_[fieldInSet_];
            if (roles_[fieldInSet_] == Role::Spectral) {
                missing = Nanometres(spectral_[spectralIndex_[fieldInSet_]].first) + " nm";
            }
            const std::string message = TableName() + "set " + std::to_string(setsInTable_ + 1) + " has " +
                                        std::to_string(fieldInSet_) + " values for " +
                                        std::to_string(fields_.size()) + " fields: no value for " + missing +
                                        " (the set has fewer values than fields)";
            if (spectral_.empty()) Fail(Line(), message);
            FailInSample(pending_.line, message);
        }
        if (declaredSets_ && *declaredSets_ != setsInTable_) {
            Fail(setsLine_, TableName() + "NUMBER_OF_SETS says " + std::to_string(*declaredSets_) +
                                ", but the data section has " + std::to_string(setsInTable_) + " complete sets");
        }
        section_ = Section::AfterData;
        headerKeywordSeen_ = false;
        // The rest of the END_DATA line belongs to no table.
        tokenIndex_ = tokens_.size();
    }

    Input& input_;
    ReadContext& context_;
    std::size_t line_ = 0;  // the number of the line whose tokens are being read
    std::vector<LinePiece> pieces_;
    std::size_t piecesFilled_ = 0;
    std::size_t pieceAt_ = 0;  // the piece whose lines are handed out
    std::size_t lineAt_ = 0;   // the next of them
    std::atomic<std::size_t> firstFault_{0};
    std::unique_ptr<PieceWorkers> workers_;
    std::vector<Token> tokens_;
    std::size_t tokenIndex_ = 0;
    bool lineStarts_ = false;
    bool anyContent_ = false;
    bool ended_ = false;
    Section section_ = Section::Header;
    DecimalMark mark_ = DecimalMark::Unknown;
    bool argyll_ = false;
    bool headerKeywordSeen_ = false;

    std::size_t tableNumber_ = 1;
    std::optional<unsigned long long> declaredFields_;
    std::optional<unsigned long long> declaredSets_;
    std::optional<unsigned long long> declaredBands_;
    std::optional<double> startNm_, endNm_, tableNorm_, fileNorm_;
    std::size_t tableNormLine_ = 0;
    std::size_t setsLine_ = 0;
    std::vector<std::string> fields_;
    bool newFormat_ = false;
    std::string firstFieldList_;
    bool spectralTableSeen_ = false;

    std::vector<Role> roles_;
    std::vector<std::size_t> spectralIndex_;               // column -> index among the wavelengths
    std::vector<std::pair<double, std::size_t>> spectral_;  // wavelength, column; ascending
    bool hasName_ = false;

    std::size_t setsInTable_ = 0;
    std::size_t fieldInSet_ = 0;
    std::size_t position_ = 0;
    Sample pending_;
    std::string location_;
};

}  // namespace

std::unique_ptr<SampleSource> OpenCgats(Input& input, ReadContext& context) {
    return std::make_unique<CgatsSource>(input, context);
}

}  // namespace spektrel::readers
