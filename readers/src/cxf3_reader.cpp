// CxF3 (ISO 17972-1) documents: every cc:Object with a cc:ReflectanceSpectrum
// under the chosen colour specification.
//
// The document is parsed as a stream by expat, block by block, and never held
// whole. What is kept of it is compact: for each spectrum its object, its
// colour specification, its line and its text (blanks folded to one space);
// for each object with spectra its Id, Name and line; for each colour
// specification its grid and condition. A specification may come after the
// objects that use it, so the choice of specification, the grid and the
// values wait until the end of the document; only the chosen spectra's values
// are ever parsed. Every kept piece is bounded (Limits::kLongestString bytes an
// attribute or value, Limits::kMostWavelengths values a spectrum) and costs at
// most about twice its bytes in the document, and expat's own memory is held
// to kParserMemory, so a document of n bytes needs at most 4 n + 64 MiB
// (docs/measurement-files.md).
//
// No DTD is read and no entity but XML's five predefined ones and character
// references is expanded: a document that declares an entity, or refers to
// one it does not declare, is refused, so nothing outside the document is
// opened and no expansion can grow.
#include <expat.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "source.h"
#include "spektrel_readers_text.hpp"

namespace spektrel::readers {
namespace {

// Without a cc:WavelengthRange, CxF3 spectra are in 10 nm steps.
constexpr double kDefaultIncrement = 10.0;
// The most memory expat may hold for its buffer, names and open elements; a
// single tag or name needing more is refused.
constexpr std::size_t kParserMemory = std::size_t{16} << 20;
// The bytes given to expat at a time.
constexpr std::size_t kFeed = std::size_t{1} << 20;
// Elements deeper than this are no measurement document.
constexpr std::size_t kDeepestElement = 256;
// Colour specifications named in a message, before "and N more".
constexpr std::size_t kListedSpecifications = 20;
// A piece of kept text stands in a block of this size, or in one of its own
// when it is larger than kLargestSharedPiece.
constexpr std::size_t kTextBlock = std::size_t{1} << 20;
constexpr std::size_t kLargestSharedPiece = std::size_t{64} << 10;

// expat's memory, counted against kParserMemory. expat's allocation functions
// take no context, and the whole parse runs inside the constructor on one
// thread: the budget of that parse is found through a thread-local pointer.
struct ParserBudget {
    std::size_t used = 0;
};
thread_local ParserBudget* tCurrentBudget = nullptr;

// Each block carries its size before it, in a header that keeps the alignment.
constexpr std::size_t kBudgetHeader = alignof(std::max_align_t);

void* BudgetedRealloc(void* block, std::size_t size) {
    ParserBudget* budget = tCurrentBudget;
    std::size_t had = 0;
    char* base = nullptr;
    if (block != nullptr) {
        base = static_cast<char*>(block) - kBudgetHeader;
        std::memcpy(&had, base, sizeof had);
    }
    if (budget == nullptr || size > kParserMemory || budget->used - had + size > kParserMemory) return nullptr;
    void* grown = std::realloc(base, size + kBudgetHeader);
    if (grown == nullptr) return nullptr;
    budget->used = budget->used - had + size;
    std::memcpy(grown, &size, sizeof size);
    return static_cast<char*>(grown) + kBudgetHeader;
}
void* BudgetedMalloc(std::size_t size) { return BudgetedRealloc(nullptr, size); }
void BudgetedFree(void* block) {
    if (block == nullptr) return;
    char* base = static_cast<char*>(block) - kBudgetHeader;
    std::size_t had = 0;
    std::memcpy(&had, base, sizeof had);
    if (tCurrentBudget != nullptr) tCurrentBudget->used -= had;
    std::free(base);
}
const XML_Memory_Handling_Suite kBudgetedMemory = {BudgetedMalloc, BudgetedRealloc, BudgetedFree};

// An element's or attribute's name without its namespace prefix ("cc:Object" -> "Object").
std::string_view LocalName(std::string_view name) {
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The measurement condition a text names: "M1" in "M1_Part1", "CS_M1" or "M1".
char ConditionIn(std::string_view text) {
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        const auto isAlnum = [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        };
        const bool startsWord = at == 0 || !isAlnum(text[at - 1]);
        const bool endsWord = at + 2 >= text.size() || !isAlnum(text[at + 2]);
        if (startsWord && endsWord && (text[at] == 'M' || text[at] == 'm') && text[at + 1] >= '0' &&
            text[at + 1] <= '3') {
            return text[at + 1];
        }
    }
    return 0;
}

// Kept text, in blocks that never move, so that views of it stay valid. A
// piece is found by its block and offset; its length stands before it.
class TextStore {
public:
    struct Piece {
        std::uint32_t block = kNone;
        std::uint32_t offset = 0;
    };
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    Piece Add(std::string_view text) {
        const std::size_t need = sizeof(std::uint32_t) + text.size();
        std::size_t index = 0;
        if (need > kLargestSharedPiece) {
            blocks_.push_back({std::make_unique<char[]>(need), need, 0});
            index = blocks_.size() - 1;
        } else {
            if (shared_ == kNone || blocks_[shared_].size - blocks_[shared_].used < need) {
                blocks_.push_back({std::make_unique<char[]>(kTextBlock), kTextBlock, 0});
                shared_ = static_cast<std::uint32_t>(blocks_.size() - 1);
            }
            index = shared_;
        }
        Block* block = &blocks_[index];
        const Piece piece{static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(block->used)};
        const std::uint32_t length = static_cast<std::uint32_t>(text.size());
        std::memcpy(block->data.get() + block->used, &length, sizeof length);
        if (!text.empty()) std::memcpy(block->data.get() + block->used + sizeof length, text.data(), text.size());
        block->used += need;
        return piece;
    }

    std::string_view View(Piece piece) const {
        if (piece.block == kNone) return {};
        const char* at = blocks_[piece.block].data.get() + piece.offset;
        std::uint32_t length = 0;
        std::memcpy(&length, at, sizeof length);
        return std::string_view(at + sizeof length, length);
    }

private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size;
        std::size_t used;
    };
    // A deque: blocks are added without moving those there are (their
    // records, not their text, would move in a vector; the deque also
    // spares the vector's doubling).
    std::deque<Block> blocks_;
    std::uint32_t shared_ = kNone;
};
using Piece = TextStore::Piece;

// A colour specification as the spectra refer to it.
struct ColorSpecification {
    Piece id;
    double startWavelength = 0.0;
    double increment = 0.0;
    bool hasStart = false;
    bool hasIncrement = false;
    char condition = 0;  // '0' ... '3' for M0 ... M3, or 0
};

// An object that carries at least one spectrum.
struct ObjectRecord {
    std::uint32_t collection;  // the ordinal of its cc:ObjectCollection, in document order
    std::uint32_t ordinal;     // 1-based among that collection's objects
    std::uint32_t line;
    Piece id;
    Piece name;
};

// One spectrum of an object, under some colour specification.
struct SpectrumRecord {
    std::uint32_t object;         // into objects_
    std::uint32_t specification;  // into used_
    std::uint32_t line;
    Piece start;   // the StartWL attribute; none when absent
    Piece values;  // the values, blanks folded to single spaces
};

// One chosen spectrum, in the order samples are given out.
struct Entry {
    std::uint32_t spectrum;
    std::uint32_t objectIndex;  // 1-based, over every collection's objects
};

// What an open element is to the reader.
enum class Role : std::uint8_t {
    Other,
    Root,
    Collection,      // cc:ObjectCollection
    Object,          // cc:Object directly in a collection
    ColorValues,     // the first cc:ColorValues of such an object
    Spectrum,        // cc:ReflectanceSpectrum directly in those
    Specifications,  // cc:ColorSpecificationCollection
    Specification,   // cc:ColorSpecification directly in one
};

struct Frame {
    Role role;
    std::uint32_t collection = 0;  // Collection: its ordinal
};

// An object being read: its attributes wait for its first spectrum.
struct OpenObject {
    std::uint32_t collection;
    std::uint32_t ordinal;
    std::uint32_t line;
    std::string id;
    std::string name;
    std::uint32_t record = TextStore::kNone;  // into objects_, once it has a spectrum
    bool colorValuesSeen = false;
};

class Cxf3Source final : public SampleSource {
public:
    Cxf3Source(Input& input, ReadContext& context) : context_(context) {
        Parse(input);
        Finish();
        context_.info.declaredDivisor = 1.0;
        if (context_.options.format == Format::Automatic) context_.info.format = Format::Cxf3;
    }

    bool Next(Sample& sample) override {
        if (next_ >= entries_.size()) return false;
        const Entry& entry = entries_[next_++];
        const SpectrumRecord& spectrum = spectra_[entry.spectrum];
        sample = Sample{};
        sample.position = next_;
        sample.objectIndex = entry.objectIndex;
        sample.line = objects_[spectrum.object].line;
        sample.id = IdOf(entry);
        sample.name = std::string(text_.View(objects_[spectrum.object].name));
        double start = 0.0;
        sample.values = Values(entry, sample, start);
        const std::vector<double>& wavelengths = context_.info.wavelengths;
        if (sample.values.size() != wavelengths.size() ||
            std::fabs(start - wavelengths.front()) > kWavelengthTolerance) {
            std::vector<double> own;
            for (std::size_t i = 0; i < sample.values.size(); ++i) own.push_back(start + increment_ * double(i));
            context_.Fail(sample.line, Quoted(sample.id),
                          "object " + std::to_string(entry.objectIndex) + " has a spectrum at " +
                              DescribeCoverage(own) + ", the first one at " + DescribeCoverage(wavelengths));
        }
        return true;
    }

private:
    // A fault found while expat parses: kept, the parser stopped, and thrown
    // once expat has returned (no exception may pass through its C frames).
    struct Fault {
        std::size_t line;
        std::string sample;
        std::string message;
    };

    [[noreturn]] void Fail(std::size_t line, const std::string& message) const { context_.Fail(line, "", message); }

    std::size_t Line() const { return static_cast<std::size_t>(XML_GetCurrentLineNumber(parser_)); }

    void Stop(std::size_t line, std::string sample, std::string message) {
        if (!fault_ && !exception_) fault_ = Fault{line, std::move(sample), std::move(message)};
        XML_StopParser(parser_, XML_FALSE);
    }
    bool Stopped() const { return fault_.has_value() || exception_ != nullptr; }

    // The document through expat, block by block, up to Limits::kLargestDocument.
    void Parse(Input& input) {
        ParserBudget budget;
        tCurrentBudget = &budget;
        struct Release {
            XML_Parser& parser;
            ~Release() {
                if (parser != nullptr) XML_ParserFree(parser);
                parser = nullptr;
                tCurrentBudget = nullptr;
            }
        } release{parser_};
        // UTF-16 found from the bytes is what they are, whatever the XML
        // declaration says (editors that save as UTF-16 keep "UTF-8" there).
        utf16_ = Utf16EncodingOf(input.Peek(4096));
        parser_ = XML_ParserCreate_MM(utf16_, &kBudgetedMemory, nullptr);
        if (parser_ == nullptr) throw std::bad_alloc();
        XML_SetUserData(parser_, this);
        XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
        XML_SetElementHandler(parser_, &Cxf3Source::OnStart, &Cxf3Source::OnEnd);
        XML_SetCharacterDataHandler(parser_, &Cxf3Source::OnText);
        XML_SetEntityDeclHandler(parser_, &Cxf3Source::OnEntityDeclaration);
        XML_SetSkippedEntityHandler(parser_, &Cxf3Source::OnSkippedEntity);
        XML_SetUnknownEncodingHandler(parser_, &Cxf3Source::OnUnknownEncoding, this);
        XML_SetXmlDeclHandler(parser_, &Cxf3Source::OnDeclaration);
        XML_SetNotStandaloneHandler(parser_, &Cxf3Source::OnNotStandalone);
        // expat scans a tag again from its start each time it is given more
        // bytes of it: blocks of kFeed keep that at a few passes even for
        // the largest tag kParserMemory allows.
        std::string chunk;
        std::size_t total = 0;
        for (bool last = false; !last;) {
            chunk.clear();
            while (chunk.size() < kFeed) {
                const std::string_view bytes = input.NextBytes();
                if (bytes.empty()) {
                    last = true;
                    break;
                }
                chunk.append(bytes);
            }
            total += chunk.size();
            if (total > Limits::kLargestDocument) {
                Fail(0, "the document is larger than " + std::to_string(Limits::kLargestDocument >> 20) + " MiB");
            }
            const XML_Status status =
                XML_Parse(parser_, chunk.data(), static_cast<int>(chunk.size()), last ? XML_TRUE : XML_FALSE);
            if (exception_) std::rethrow_exception(exception_);
            if (fault_) context_.Fail(fault_->line, fault_->sample, fault_->message);
            if (status != XML_STATUS_OK) FailOnParserError();
        }
        if (!rootSeen_) Fail(0, "not a CxF3 document: it has no root element");
    }

    [[noreturn]] void FailOnParserError() const {
        const XML_Error code = XML_GetErrorCode(parser_);
        const std::size_t line = static_cast<std::size_t>(XML_GetCurrentLineNumber(parser_));
        if (code == XML_ERROR_NO_MEMORY) {
            Fail(line,
                 "an element, name or attribute of the document is too large: reading it would take more "
                 "than " +
                     std::to_string(kParserMemory >> 20) + " MiB");
        }
        if (code == XML_ERROR_UNKNOWN_ENCODING && !unknownEncoding_.empty()) {
            Fail(line, "the document is in the encoding " + Quoted(unknownEncoding_) +
                           "; CxF3 documents are read in UTF-8, UTF-16, ISO-8859-1, Windows-1252 or US-ASCII");
        }
        std::string message = std::string("not a well-formed XML document: ") + XML_ErrorString(code);
        if (code == XML_ERROR_BAD_CHAR_REF) message += " (XML has no character &#0; nor most control characters)";
        Fail(line, message);
    }

    // expat's callbacks: each catches what it throws, for Parse to throw again.
    template <typename Body>
    static void Guarded(void* self, Body&& body) {
        Cxf3Source& source = *static_cast<Cxf3Source*>(self);
        if (source.Stopped()) return;
        try {
            body(source);
        } catch (...) {
            source.exception_ = std::current_exception();
            XML_StopParser(source.parser_, XML_FALSE);
        }
    }
    static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attributes) {
        Guarded(self, [&](Cxf3Source& source) { source.Start(name, attributes); });
    }
    static void XMLCALL OnEnd(void* self, const XML_Char*) {
        Guarded(self, [&](Cxf3Source& source) { source.End(); });
    }
    static void XMLCALL OnText(void* self, const XML_Char* text, int length) {
        Guarded(self,
                [&](Cxf3Source& source) { source.Text(std::string_view(text, static_cast<std::size_t>(length))); });
    }
    static void XMLCALL OnEntityDeclaration(void* self, const XML_Char* name, int, const XML_Char*, int,
                                            const XML_Char*, const XML_Char*, const XML_Char*, const XML_Char*) {
        Guarded(self, [&](Cxf3Source& source) {
            source.Stop(source.Line(), "",
                        "the document declares the entity " + Quoted(name) +
                            "; CxF3 documents declare none, and documents that do are refused unread");
        });
    }
    // A DTD outside the document is never read, so its entities would be
    // dropped from attributes unseen: such a document is refused.
    static int XMLCALL OnNotStandalone(void* self) {
        Guarded(self, [&](Cxf3Source& source) {
            source.Stop(source.Line(), "",
                        "the document names a DTD outside itself (<!DOCTYPE ... SYSTEM or PUBLIC ...>), which is "
                        "never read; CxF3 documents have none");
        });
        return XML_STATUS_ERROR;
    }
    static void XMLCALL OnSkippedEntity(void* self, const XML_Char* name, int) {
        Guarded(self, [&](Cxf3Source& source) {
            source.Stop(source.Line(), "",
                        "the document refers to the entity " + Quoted(name) +
                            ", which is not one of XML's five (&lt; &gt; &amp; &quot; &apos;); it is not read");
        });
    }
    // Windows-1252 is read as such (Windows software declares it); any
    // other encoding expat does not know is refused, by its name.
    static int XMLCALL OnUnknownEncoding(void* self, const XML_Char* name, XML_Encoding* encoding) {
        if (EqualsIgnoreCase(name, "windows-1252") || EqualsIgnoreCase(name, "cp1252")) {
            // Latin-1 but for 0x80 ... 0x9F; -1 where Windows-1252 has no character.
            static constexpr int kHigh[32] = {0x20AC, -1,     0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                              0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, -1,     0x017D, -1,
                                              -1,     0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                              0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, -1,     0x017E, 0x0178};
            for (int byte = 0; byte < 256; ++byte)
                encoding->map[byte] = byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
            encoding->data = nullptr;
            encoding->convert = nullptr;
            encoding->release = nullptr;
            return XML_STATUS_OK;
        }
        Guarded(self, [&](Cxf3Source& source) { source.unknownEncoding_ = name; });
        return XML_STATUS_ERROR;
    }
    // A UTF-16 document that declares another encoding is read as UTF-16, with a warning.
    static void XMLCALL OnDeclaration(void* self, const XML_Char*, const XML_Char* declared, int) {
        Guarded(self, [&](Cxf3Source& source) {
            if (source.utf16_ == nullptr || declared == nullptr || StartsWithIgnoreCase(declared, "UTF-16")) return;
            source.context_.Warn(source.Line(), "",
                                 "the document is " + std::string(source.utf16_) + " but declares the encoding " +
                                     Quoted(declared) + "; it is read as " + source.utf16_);
        });
    }

    // The attribute of a name, exactly or without its prefix; nullptr when absent.
    static const char* AttributeOf(const XML_Char** attributes, std::string_view wanted, bool local) {
        for (const XML_Char** at = attributes; *at != nullptr; at += 2) {
            const std::string_view name = at[0];
            if ((local ? LocalName(name) : name) == wanted) return at[1];
        }
        return nullptr;
    }

    void Start(const XML_Char* rawName, const XML_Char** attributes) {
        const std::size_t line = Line();
        const std::string_view name = rawName;
        const std::string_view local = LocalName(name);
        for (const XML_Char** at = attributes; *at != nullptr; at += 2) {
            if (std::strlen(at[1]) > Limits::kLongestString) {
                return Stop(line, "",
                            "the attribute " + Quoted(at[0]) + " of " + Quoted(name) + " is longer than " +
                                std::to_string(Limits::kLongestString) + " bytes");
            }
        }
        if (frames_.size() >= kDeepestElement) {
            return Stop(line, "", "elements are nested more than " + std::to_string(kDeepestElement) + " deep");
        }
        EndConditionRun();
        if (frames_.empty()) {
            if (local != "CxF") {
                return Stop(0, "", "not a CxF3 document: its root element is " + Quoted(name) + ", not cc:CxF");
            }
            rootSeen_ = true;
            frames_.push_back({Role::Root});
            return;
        }
        const Frame parent = frames_.back();
        if (parent.role == Role::Spectrum) values_.Separate();  // an element inside the values parts them
        if (local == "ObjectCollection") {
            collections_.push_back(0);
            frames_.push_back({Role::Collection, static_cast<std::uint32_t>(collections_.size() - 1)});
        } else if (local == "Object" && parent.role == Role::Collection) {
            OpenObject object;
            object.collection = parent.collection;
            object.ordinal = ++collections_[parent.collection];
            object.line = static_cast<std::uint32_t>(line);
            if (const char* id = AttributeOf(attributes, "Id", false)) object.id = id;
            if (const char* objectName = AttributeOf(attributes, "Name", false)) object.name = objectName;
            openObjects_.push_back(std::move(object));
            frames_.push_back({Role::Object});
        } else if (local == "ColorValues" && parent.role == Role::Object && !openObjects_.back().colorValuesSeen) {
            openObjects_.back().colorValuesSeen = true;
            frames_.push_back({Role::ColorValues});
        } else if (local == "ReflectanceSpectrum" && parent.role == Role::ColorValues) {
            StartSpectrum(line, attributes);
            frames_.push_back({Role::Spectrum});
        } else if (local == "ColorSpecificationCollection") {
            frames_.push_back({Role::Specifications});
        } else if (local == "ColorSpecification" && parent.role == Role::Specifications && !specification_) {
            specification_.emplace();
            const char* id = AttributeOf(attributes, "Id", false);
            specificationId_ = id != nullptr ? id : "";
            rangeSeen_ = false;
            measurementSeen_ = false;
            frames_.push_back({Role::Specification});
        } else {
            if (specification_) InSpecification(local, line, attributes);
            frames_.push_back({Role::Other});
        }
    }

    void End() {
        EndConditionRun();
        const Role role = frames_.back().role;
        frames_.pop_back();
        if (measurementDepth_ > frames_.size()) measurementDepth_ = 0;
        switch (role) {
            case Role::Object:
                openObjects_.pop_back();
                break;
            case Role::Spectrum:
                EndSpectrum();
                break;
            case Role::Specification:
                EndSpecification();
                break;
            default:
                break;
        }
    }

    void Text(std::string_view text) {
        const Role role = frames_.empty() ? Role::Other : frames_.back().role;
        if (role == Role::Spectrum) {
            values_.Add(text);
            if (values_.fault) {
                Stop(spectrumLine_, SpectrumObjectText(),
                     values_.fault == ValueText::kTooMany
                         ? "more than " + std::to_string(Limits::kMostWavelengths) + " values in the spectrum"
                         : "a value of the spectrum is longer than " + std::to_string(Limits::kLongestString) +
                               " bytes");
            }
        } else if (measurementDepth_ != 0 && specification_ && specification_->condition == 0) {
            conditionRun_.Add(text);
        }
    }

    // Within a colour specification: its first cc:WavelengthRange and its
    // first cc:MeasurementSpec, at any depth.
    void InSpecification(std::string_view local, std::size_t line, const XML_Char** attributes) {
        if (local == "WavelengthRange" && !rangeSeen_) {
            rangeSeen_ = true;
            if (const char* start = AttributeOf(attributes, "StartWL", true)) {
                const std::optional<double> value = ParseDecimal(start);
                if (!value) return Stop(line, "", "StartWL " + Quoted(start) + " is not a wavelength");
                specification_->startWavelength = *value;
                specification_->hasStart = true;
            }
            if (const char* increment = AttributeOf(attributes, "Increment", true)) {
                const std::optional<double> value = ParseDecimal(increment);
                if (!value || !(*value >= 0.1) || *value > 100.0) {
                    return Stop(line, "", "Increment " + Quoted(increment) + " is not a wavelength step in nm");
                }
                specification_->increment = *value;
                specification_->hasIncrement = true;
            }
        } else if (local == "MeasurementSpec" && !measurementSeen_) {
            measurementSeen_ = true;
            measurementDepth_ = frames_.size() + 1;
        }
    }

    // The condition is named by the first text of the measurement spec that
    // is one (M0_Incandescent, M1_Part1, M2_UVExcluded) or, failing that, by the Id.
    struct ConditionRun {
        std::string head;   // the first three characters after leading blanks
        bool more = false;  // something but blanks after them
        void Add(std::string_view text) {
            for (const char c : text) {
                if (head.empty() && IsBlank(c)) continue;
                if (head.size() < 3) {
                    head.push_back(c);
                } else if (!IsBlank(c)) {
                    more = true;
                }
            }
        }
        char Condition() const {
            std::string_view text = head;
            if (!more) text = TrimView(text);
            const bool exact = !more && text.size() == 2;
            if (text.size() >= 2 && (text[0] == 'M' || text[0] == 'm') && text[1] >= '0' && text[1] <= '3' &&
                (exact || (text.size() >= 3 && text[2] == '_'))) {
                return text[1];
            }
            return 0;
        }
    };
    void EndConditionRun() {
        if (specification_ && specification_->condition == 0 && !conditionRun_.head.empty()) {
            specification_->condition = conditionRun_.Condition();
        }
        conditionRun_ = ConditionRun{};
    }

    void EndSpecification() {
        ColorSpecification specification = *specification_;
        specification_.reset();
        if (specification.condition == 0) specification.condition = ConditionIn(specificationId_);
        specification.id = text_.Add(specificationId_);
        specifications_.push_back(specification);
    }

    // The values of a spectrum as they come: blanks folded, tokens counted and bounded.
    struct ValueText {
        static constexpr int kTooMany = 1;
        static constexpr int kTooLong = 2;
        std::string text;
        std::size_t tokens = 0;
        std::size_t tokenLength = 0;
        bool pendingBlank = false;
        int fault = 0;
        void Separate() {
            pendingBlank = !text.empty();
            tokenLength = 0;
        }
        void Add(std::string_view part) {
            for (const char c : part) {
                if (IsBlank(c)) {
                    Separate();
                    continue;
                }
                if (tokenLength == 0) {
                    if (tokens >= Limits::kMostWavelengths) {
                        fault = kTooMany;
                        return;
                    }
                    ++tokens;
                    if (pendingBlank) text.push_back(' ');
                    pendingBlank = false;
                }
                if (++tokenLength > Limits::kLongestString) {
                    fault = kTooLong;
                    return;
                }
                text.push_back(c);
            }
        }
    };

    // The object of the open spectrum for a message: its Id quoted. An object
    // without one is named by its index, known only at the end: its line names it.
    std::string SpectrumObjectText() const {
        const OpenObject& object = openObjects_.back();
        return object.id.empty() ? std::string() : Quoted(object.id);
    }

    void StartSpectrum(std::size_t line, const XML_Char** attributes) {
        spectrumLine_ = line;
        values_ = ValueText{};
        const char* specification = AttributeOf(attributes, "ColorSpecification", false);
        spectrumSpecification_ = specification != nullptr ? specification : "";
        const char* start = AttributeOf(attributes, "StartWL", true);
        spectrumStart_ = start != nullptr ? std::optional<std::string>(start) : std::nullopt;
    }

    void EndSpectrum() {
        OpenObject& object = openObjects_.back();
        if (object.record == TextStore::kNone) {
            object.record = static_cast<std::uint32_t>(objects_.size());
            objects_.push_back(
                {object.collection, object.ordinal, object.line, text_.Add(object.id), text_.Add(object.name)});
        }
        auto found = usedIndex_.find(spectrumSpecification_);
        if (found == usedIndex_.end()) {
            const Piece piece = text_.Add(spectrumSpecification_);
            used_.push_back(piece);
            found = usedIndex_.emplace(text_.View(piece), static_cast<std::uint32_t>(used_.size() - 1)).first;
        }
        SpectrumRecord record{object.record, found->second, static_cast<std::uint32_t>(spectrumLine_), {}, {}};
        if (spectrumStart_) record.start = text_.Add(*spectrumStart_);
        record.values = text_.Add(values_.text);
        spectra_.push_back(record);
        values_ = ValueText{};
    }

    // After the document: the specification to read, its spectra in order, and the grid.
    void Finish() {
        if (spectra_.empty()) Fail(0, "no cc:Object with a cc:ReflectanceSpectrum in cc:ColorValues");
        IndexSpecifications();
        // The index is done with before the Ids are copied out.
        usedIndex_.clear();
        std::vector<std::string>& used = context_.info.colorSpecifications;
        used.reserve(used_.size());
        for (const Piece piece : used_) used.emplace_back(text_.View(piece));
        const std::uint32_t chosen = Choose(used);
        context_.info.colorSpecification = used[chosen];
        // Objects are numbered collection by collection, the collections in
        // document order.
        std::vector<std::uint32_t> firstIndex(collections_.size(), 0);
        std::uint32_t counted = 0;
        for (std::size_t c = 0; c < collections_.size(); ++c) {
            firstIndex[c] = counted;
            counted += collections_[c];
        }
        std::size_t chosenCount = 0;
        for (const SpectrumRecord& spectrum : spectra_) chosenCount += spectrum.specification == chosen;
        entries_.reserve(chosenCount);
        for (std::size_t s = 0; s < spectra_.size(); ++s) {
            if (spectra_[s].specification != chosen) continue;
            const ObjectRecord& object = objects_[spectra_[s].object];
            entries_.push_back({static_cast<std::uint32_t>(s), firstIndex[object.collection] + object.ordinal});
        }
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            return a.objectIndex != b.objectIndex ? a.objectIndex < b.objectIndex : a.spectrum < b.spectrum;
        });
        for (std::size_t i = 1; i < entries_.size(); ++i) {
            if (entries_[i].objectIndex == entries_[i - 1].objectIndex) {
                Fail(spectra_[entries_[i].spectrum].line, "object " + std::to_string(entries_[i].objectIndex) +
                                                              " has two spectra under the colour specification " +
                                                              Describe(chosen));
            }
        }
        const std::size_t without = objects_.size() - entries_.size();
        if (without > 0) {
            context_.Warn(0, "",
                          std::to_string(without) + " objects have no spectrum under the colour specification " +
                              Describe(chosen) + "; they are skipped");
        }
        // Every entry is under the chosen specification: its grid serves them all.
        const ColorSpecification* specification = Specification(used[chosen]);
        increment_ =
            specification != nullptr && specification->hasIncrement ? specification->increment : kDefaultIncrement;
        if (specification != nullptr && specification->hasStart) defaultStart_ = specification->startWavelength;
        // The grid of the file is that of its first spectrum.
        Sample first;
        first.id = IdOf(entries_.front());
        double start = 0.0;
        const std::vector<double> values = Values(entries_.front(), first, start);
        for (std::size_t i = 0; i < values.size(); ++i)
            context_.info.wavelengths.push_back(start + increment_ * double(i));
    }

    // The sample id of an entry: its object's Id, or the object's index.
    std::string IdOf(const Entry& entry) const {
        const std::string_view id = text_.View(objects_[spectra_[entry.spectrum].object].id);
        return id.empty() ? std::to_string(entry.objectIndex) : std::string(id);
    }

    // The specifications sorted by Id, a repeated Id naming the first of that Id.
    void IndexSpecifications() {
        specificationOrder_.resize(specifications_.size());
        for (std::size_t i = 0; i < specifications_.size(); ++i) specificationOrder_[i] = static_cast<std::uint32_t>(i);
        std::sort(specificationOrder_.begin(), specificationOrder_.end(), [this](std::uint32_t a, std::uint32_t b) {
            const std::string_view x = text_.View(specifications_[a].id), y = text_.View(specifications_[b].id);
            return x != y ? x < y : a < b;
        });
    }

    const ColorSpecification* Specification(std::string_view id) const {
        const auto found = std::lower_bound(specificationOrder_.begin(), specificationOrder_.end(), id,
                                            [this](std::uint32_t index, std::string_view wanted) {
                                                return text_.View(specifications_[index].id) < wanted;
                                            });
        if (found == specificationOrder_.end() || text_.View(specifications_[*found].id) != id) return nullptr;
        return &specifications_[*found];
    }

    std::string ConditionOf(std::string_view id) const {
        const ColorSpecification* specification = Specification(id);
        return specification != nullptr && specification->condition != 0 ? std::string("M") + specification->condition
                                                                         : std::string();
    }

    // A colour specification for the choice list: "'CS_M1' (M1)".
    std::string Describe(std::uint32_t used) const {
        const std::string& id = context_.info.colorSpecifications[used];
        std::string text = id.empty() ? "(none named)" : Quoted(id);
        const std::string condition = ConditionOf(id);
        if (!condition.empty()) text += " (" + condition + ")";
        return text;
    }

    // The first kListedSpecifications specifications described, then how many more.
    std::string Listed(const std::vector<std::string>& used) const {
        std::vector<std::string> described;
        for (std::size_t i = 0; i < used.size() && i < kListedSpecifications; ++i) {
            described.push_back(Describe(static_cast<std::uint32_t>(i)));
        }
        std::string text = Join(described, ", ");
        if (used.size() > kListedSpecifications) {
            text += " and " + std::to_string(used.size() - kListedSpecifications) + " more";
        }
        return text;
    }

    // The colour specification to read: the caller's choice by Id or by
    // condition, or the only one there is.
    std::uint32_t Choose(const std::vector<std::string>& used) const {
        const std::string& wanted = context_.options.colorSpecification;
        if (wanted.empty()) {
            if (used.size() == 1) return 0;
            Fail(0, "the objects carry spectra under " + std::to_string(used.size()) + " colour specifications: " +
                        Listed(used) + "; choose one (by its Id or by its condition M0, M1, M2 or M3)");
        }
        for (std::size_t i = 0; i < used.size(); ++i) {
            if (used[i] == wanted) return static_cast<std::uint32_t>(i);
        }
        std::vector<std::uint32_t> matches;
        for (std::size_t i = 0; i < used.size(); ++i) {
            const std::string condition = ConditionOf(used[i]);
            if (EqualsIgnoreCase(used[i], wanted) || (!condition.empty() && EqualsIgnoreCase(condition, wanted))) {
                matches.push_back(static_cast<std::uint32_t>(i));
            }
        }
        if (matches.size() == 1) return matches.front();
        Fail(0, std::string(matches.empty() ? "no" : "more than one") + " colour specification " + Quoted(wanted) +
                    " among those with spectra: " + Listed(used));
    }

    // The values of one spectrum of the chosen specification, and its first wavelength.
    std::vector<double> Values(const Entry& entry, const Sample& sample, double& start) const {
        const SpectrumRecord& spectrum = spectra_[entry.spectrum];
        const std::size_t line = spectrum.line;
        const std::string sampleText = Quoted(sample.id);
        std::optional<double> first = defaultStart_;
        if (spectrum.start.block != TextStore::kNone) {
            const std::string_view text = text_.View(spectrum.start);
            first = ParseDecimal(text);
            if (!first) context_.Fail(line, sampleText, "StartWL " + Quoted(text) + " is not a wavelength");
        }
        if (!first) context_.Fail(line, sampleText, "the spectrum has no StartWL");
        if (!IsOpticalWavelength(*first)) {
            context_.Fail(line, sampleText, "StartWL " + Nanometres(*first) + " is not an optical wavelength");
        }
        start = *first;
        std::vector<double> values;
        const std::string_view text = text_.View(spectrum.values);
        for (std::size_t at = 0; at < text.size();) {
            std::size_t end = text.find(' ', at);
            if (end == std::string_view::npos) end = text.size();
            const std::string_view token = text.substr(at, end - at);
            at = end + 1;
            const std::optional<double> value = ParseDecimal(token);
            if (const char* fault = ValueFault(value)) {
                context_.Fail(line, sampleText,
                              "value " + Quoted(token) + " at " +
                                  Nanometres(start + increment_ * double(values.size())) + " nm " + fault);
            }
            values.push_back(*value);
        }
        if (values.empty()) context_.Fail(line, sampleText, "the spectrum has no values");
        if (start + increment_ * double(values.size() - 1) > kLongestWavelength) {
            context_.Fail(line, sampleText, "the spectrum reaches beyond " + Nanometres(kLongestWavelength) + " nm");
        }
        return values;
    }

    ReadContext& context_;
    XML_Parser parser_ = nullptr;
    std::optional<Fault> fault_;
    std::exception_ptr exception_;
    std::string unknownEncoding_;
    const char* utf16_ = nullptr;  // "UTF-16LE" or "UTF-16BE" when the bytes are UTF-16

    // While parsing.
    bool rootSeen_ = false;
    std::vector<Frame> frames_;                        // the open elements
    std::vector<OpenObject> openObjects_;              // the open objects, innermost last
    std::optional<ColorSpecification> specification_;  // the one open
    std::string specificationId_;
    bool rangeSeen_ = false;
    bool measurementSeen_ = false;
    std::size_t measurementDepth_ = 0;  // the frame count inside its first cc:MeasurementSpec; 0 outside
    ConditionRun conditionRun_;
    std::size_t spectrumLine_ = 0;
    std::string spectrumSpecification_;
    std::optional<std::string> spectrumStart_;
    ValueText values_;
    // The used Ids: ordered, not hashed, so that a lookup costs log n
    // comparisons whatever Ids a hostile document picks.
    std::map<std::string_view, std::uint32_t, std::less<>> usedIndex_;

    // What is kept of the document: deques, which grow without copying.
    TextStore text_;
    std::deque<std::uint32_t> collections_;  // each collection's object count
    std::deque<ObjectRecord> objects_;
    std::deque<SpectrumRecord> spectra_;
    std::deque<Piece> used_;  // colour specification Ids of the spectra, in first-use order
    std::deque<ColorSpecification> specifications_;
    std::vector<std::uint32_t> specificationOrder_;  // into specifications_, by Id

    std::vector<Entry> entries_;
    std::size_t next_ = 0;
    // The grid of the chosen specification.
    double increment_ = kDefaultIncrement;
    std::optional<double> defaultStart_;  // for spectra without a StartWL of their own
};

}  // namespace

std::unique_ptr<SampleSource> OpenCxf3(Input& input, ReadContext& context) {
    return std::make_unique<Cxf3Source>(input, context);
}

}  // namespace spektrel::readers
