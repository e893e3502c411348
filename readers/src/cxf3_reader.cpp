// CxF3 (ISO 17972-1) documents with pugixml: every cc:Object with a
// cc:ReflectanceSpectrum under the chosen colour specification. The document
// is held whole (up to Limits::kLargestDocument); pugixml loads no DTD and
// expands no entity but the five predefined ones and character references.
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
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

// An element's name without its namespace prefix ("cc:Object" -> "Object").
std::string_view LocalName(const pugi::xml_node& node) {
    const std::string_view name = node.name();
    const std::size_t colon = name.rfind(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The first child element of a local name.
pugi::xml_node Child(const pugi::xml_node& parent, std::string_view local) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && LocalName(child) == local) return child;
    }
    return {};
}

// The first descendant element of a local name, in document order.
pugi::xml_node Descendant(const pugi::xml_node& parent, std::string_view local) {
    return parent.find_node([local](const pugi::xml_node& node) {
        return node.type() == pugi::node_element && LocalName(node) == local;
    });
}

// An attribute without its namespace prefix.
pugi::xml_attribute Attribute(const pugi::xml_node& node, std::string_view local) {
    for (pugi::xml_attribute attribute = node.first_attribute(); attribute; attribute = attribute.next_attribute()) {
        std::string_view name = attribute.name();
        const std::size_t colon = name.rfind(':');
        if (colon != std::string_view::npos) name = name.substr(colon + 1);
        if (name == local) return attribute;
    }
    return {};
}

// The measurement condition a text names: "M1" in "M1_Part1", "CS_M1" or "M1".
std::string ConditionIn(std::string_view text) {
    for (std::size_t at = 0; at + 1 < text.size(); ++at) {
        const bool startsWord = at == 0 || !std::isalnum(static_cast<unsigned char>(text[at - 1]));
        const bool endsWord = at + 2 >= text.size() || !std::isalnum(static_cast<unsigned char>(text[at + 2]));
        if (startsWord && endsWord && (text[at] == 'M' || text[at] == 'm') && text[at + 1] >= '0' &&
            text[at + 1] <= '3') {
            return std::string("M") + text[at + 1];
        }
    }
    return {};
}

// A colour specification as the spectra refer to it.
struct ColorSpecification {
    std::string id;
    std::optional<double> startWavelength;
    std::optional<double> increment;
    std::string condition;  // M0 ... M3, or ""
};

// One object's spectrum under the chosen specification.
struct Entry {
    pugi::xml_node object;
    pugi::xml_node spectrum;
    std::size_t objectIndex;
    std::size_t objectLine = 0;    // 1-based, 0 when unknown
    std::size_t spectrumLine = 0;
};

class Cxf3Source final : public SampleSource {
public:
    Cxf3Source(Input& input, ReadContext& context) : context_(context) {
        document_ = input.ReadRest(Limits::kLargestDocument);
        const pugi::xml_parse_result result =
            xml_.load_buffer(document_.data(), document_.size(), pugi::parse_default, pugi::encoding_auto);
        if (!result) {
            const std::size_t offset = result.offset > 0 ? static_cast<std::size_t>(result.offset) : 0;
            Fail(LineAt(offset), std::string("not a well-formed XML document: ") + result.description());
        }
        const pugi::xml_node root = xml_.document_element();
        if (!root || LocalName(root) != "CxF") {
            Fail(0, "not a CxF3 document: its root element is " + Quoted(root ? root.name() : "") +
                        ", not cc:CxF");
        }
        ReadSpecifications(root);
        FindSpectra(root);
        context_.info.declaredDivisor = 1.0;
        if (context_.options.format == Format::Automatic) context_.info.format = Format::Cxf3;
    }

    bool Next(Sample& sample) override {
        if (next_ >= entries_.size()) return false;
        const Entry& entry = entries_[next_++];
        sample = Sample{};
        sample.position = next_;
        sample.objectIndex = entry.objectIndex;
        sample.line = entry.objectLine;
        sample.id = entry.object.attribute("Id").value();
        if (sample.id.empty()) sample.id = std::to_string(entry.objectIndex);
        sample.name = entry.object.attribute("Name").value();
        double start = 0.0;
        sample.values = Values(entry, sample, start);
        const std::vector<double>& wavelengths = context_.info.wavelengths;
        if (sample.values.size() != wavelengths.size() || std::fabs(start - wavelengths.front()) > kWavelengthTolerance) {
            std::vector<double> own;
            for (std::size_t i = 0; i < sample.values.size(); ++i) own.push_back(start + increment_ * double(i));
            context_.Fail(sample.line, Quoted(sample.id),
                          "object " + std::to_string(entry.objectIndex) + " has a spectrum at " +
                              DescribeCoverage(own) + ", the first one at " + DescribeCoverage(wavelengths));
        }
        return true;
    }

private:
    [[noreturn]] void Fail(std::size_t line, const std::string& message) const { context_.Fail(line, "", message); }

    // The 1-based line of a byte offset. Offsets are asked in ascending order
    // (the entries' lines all at once, by FindLines), so counting goes on from
    // the last answer and starts again only for an earlier offset.
    std::size_t LineAt(std::size_t offset) {
        offset = std::min(offset, document_.size());
        if (offset < countedTo_) {
            countedTo_ = 0;
            countedLines_ = 1;
        }
        for (; countedTo_ < offset; ++countedTo_) {
            const char c = document_[countedTo_];
            if (c == '\n' || (c == '\r' && (countedTo_ + 1 >= document_.size() || document_[countedTo_ + 1] != '\n'))) {
                ++countedLines_;
            }
        }
        return countedLines_;
    }
    std::size_t LineOf(const pugi::xml_node& node) {
        const std::ptrdiff_t offset = node.offset_debug();
        return offset >= 0 ? LineAt(static_cast<std::size_t>(offset)) : 0;
    }

    // Every cc:ColorSpecification with its wavelength range and condition.
    void ReadSpecifications(pugi::xml_node root) {
        for (pugi::xml_node node = Descendant(root, "ColorSpecificationCollection").first_child(); node;
             node = node.next_sibling()) {
            if (node.type() != pugi::node_element || LocalName(node) != "ColorSpecification") continue;
            ColorSpecification specification;
            specification.id = node.attribute("Id").value();
            const pugi::xml_node range = Descendant(node, "WavelengthRange");
            if (range) {
                const std::size_t line = LineOf(range);
                if (const pugi::xml_attribute start = Attribute(range, "StartWL")) {
                    specification.startWavelength = ParseDecimal(start.value());
                    if (!specification.startWavelength) {
                        Fail(line, "StartWL " + Quoted(start.value()) + " is not a wavelength");
                    }
                }
                if (const pugi::xml_attribute increment = Attribute(range, "Increment")) {
                    specification.increment = ParseDecimal(increment.value());
                    if (!specification.increment || !(*specification.increment >= 0.1) ||
                        *specification.increment > 100.0) {
                        Fail(line, "Increment " + Quoted(increment.value()) + " is not a wavelength step in nm");
                    }
                }
            }
            // The condition is named by the measurement spec (M0_Incandescent,
            // M1_Part1, M2_UVExcluded) or, failing that, by the Id.
            pugi::xml_node measurement = Descendant(node, "MeasurementSpec");
            if (measurement) {
                ConditionFinder finder;
                measurement.traverse(finder);
                specification.condition = std::move(finder.found);
            }
            if (specification.condition.empty()) specification.condition = ConditionIn(specification.id);
            // A repeated Id names the first specification of that Id.
            specificationIndex_.emplace(specification.id, specifications_.size());
            specifications_.push_back(std::move(specification));
        }
    }

    // Every cc:ObjectCollection of the document, in document order.
    struct CollectionFinder : pugi::xml_tree_walker {
        std::vector<pugi::xml_node> found;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() == pugi::node_element && LocalName(node) == "ObjectCollection") found.push_back(node);
            return true;
        }
    };

    // Finds the first text of a subtree that names a measurement condition.
    struct ConditionFinder : pugi::xml_tree_walker {
        std::string found;
        bool for_each(pugi::xml_node& node) override {
            if (node.type() == pugi::node_pcdata) {
                const std::string_view text = TrimView(node.value());
                if (text.size() >= 2 && (text[0] == 'M' || text[0] == 'm') && text[1] >= '0' && text[1] <= '3' &&
                    (text.size() == 2 || text[2] == '_')) {
                    found = std::string("M") + text[1];
                    return false;
                }
            }
            return true;
        }
    };

    const ColorSpecification* Specification(std::string_view id) const {
        const auto found = specificationIndex_.find(id);
        return found == specificationIndex_.end() ? nullptr : &specifications_[found->second];
    }

    // A colour specification for the choice list: "CS_M1 (M1)".
    std::string Describe(const std::string& id) const {
        const ColorSpecification* specification = Specification(id);
        std::string text = id.empty() ? "(none named)" : Quoted(id);
        if (specification != nullptr && !specification->condition.empty()) text += " (" + specification->condition + ")";
        return text;
    }

    // The objects' spectra, the colour specification to read, and the grid.
    void FindSpectra(pugi::xml_node root) {
        std::vector<Entry> all;
        std::vector<std::string> used;
        std::set<std::string, std::less<>> seen;  // the same Ids as `used`, for finding them
        std::size_t objectIndex = 0;
        CollectionFinder finder;
        root.traverse(finder);
        for (const pugi::xml_node& collection : finder.found) ReadCollection(collection, objectIndex, all, used, seen);
        if (all.empty()) Fail(0, "no cc:Object with a cc:ReflectanceSpectrum in cc:ColorValues");
        context_.info.colorSpecifications = used;
        const std::string chosen = Choose(used);
        context_.info.colorSpecification = chosen;
        FindLines(all);
        std::vector<bool> taken(objectIndex + 1, false);
        std::vector<bool> present(objectIndex + 1, false);
        for (const Entry& entry : all) {
            present[entry.objectIndex] = true;
            if (entry.spectrum.attribute("ColorSpecification").value() != chosen) continue;
            if (taken[entry.objectIndex]) {
                Fail(entry.spectrumLine, "object " + std::to_string(entry.objectIndex) +
                                             " has two spectra under the colour specification " + Describe(chosen));
            }
            taken[entry.objectIndex] = true;
            entries_.push_back(entry);
        }
        std::size_t without = 0;
        for (std::size_t index = 1; index <= objectIndex; ++index) without += present[index] && !taken[index];
        if (without > 0) {
            context_.Warn(0, "", std::to_string(without) + " objects have no spectrum under the colour specification " +
                                     Describe(chosen) + "; they are skipped");
        }
        // Every entry is under the chosen specification: its grid serves them all.
        const ColorSpecification* specification = Specification(chosen);
        increment_ = specification != nullptr && specification->increment ? *specification->increment
                                                                            : kDefaultIncrement;
        if (specification != nullptr) defaultStart_ = specification->startWavelength;
        // The grid of the file is that of its first spectrum.
        Sample first;
        first.id = entries_.front().object.attribute("Id").value();
        if (first.id.empty()) first.id = std::to_string(entries_.front().objectIndex);
        double start = 0.0;
        const std::vector<double> values = Values(entries_.front(), first, start);
        for (std::size_t i = 0; i < values.size(); ++i) context_.info.wavelengths.push_back(start + increment_ * double(i));
    }

    // The lines of every object and spectrum, counted in one pass in document
    // order: nested collections give the entries in another order, and
    // counting from the start for each would take time quadratic in the
    // document's size.
    void FindLines(std::vector<Entry>& all) {
        std::vector<std::pair<std::size_t, std::size_t*>> wanted;  // offset, the line to set
        wanted.reserve(2 * all.size());
        const auto want = [&wanted](const pugi::xml_node& node, std::size_t& line) {
            const std::ptrdiff_t offset = node.offset_debug();
            if (offset >= 0) wanted.emplace_back(static_cast<std::size_t>(offset), &line);
        };
        for (Entry& entry : all) {
            want(entry.object, entry.objectLine);
            want(entry.spectrum, entry.spectrumLine);
        }
        std::sort(wanted.begin(), wanted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [offset, line] : wanted) *line = LineAt(offset);
    }

    // Objects of one more cc:ObjectCollection.
    void ReadCollection(const pugi::xml_node& collection, std::size_t& objectIndex, std::vector<Entry>& all,
                        std::vector<std::string>& used, std::set<std::string, std::less<>>& seen) {
        for (pugi::xml_node object = collection.first_child(); object; object = object.next_sibling()) {
            if (object.type() != pugi::node_element || LocalName(object) != "Object") continue;
            ++objectIndex;
            const pugi::xml_node values = Child(object, "ColorValues");
            for (pugi::xml_node spectrum = values.first_child(); spectrum; spectrum = spectrum.next_sibling()) {
                if (spectrum.type() != pugi::node_element || LocalName(spectrum) != "ReflectanceSpectrum") continue;
                std::string id = spectrum.attribute("ColorSpecification").value();
                if (seen.insert(id).second) used.push_back(std::move(id));
                all.push_back({object, spectrum, objectIndex});
            }
        }
    }

    // The colour specification to read: the caller's choice by Id or by
    // condition, or the only one there is.
    std::string Choose(const std::vector<std::string>& used) const {
        std::vector<std::string> described;
        for (const std::string& id : used) described.push_back(Describe(id));
        const std::string& wanted = context_.options.colorSpecification;
        if (wanted.empty()) {
            if (used.size() == 1) return used.front();
            Fail(0, "the objects carry spectra under " + std::to_string(used.size()) +
                        " colour specifications: " + Join(described, ", ") +
                        "; choose one (by its Id or by its condition M0, M1, M2 or M3)");
        }
        for (const std::string& id : used) {
            if (id == wanted) return id;
        }
        std::vector<std::string> matches;
        for (const std::string& id : used) {
            const ColorSpecification* specification = Specification(id);
            if (EqualsIgnoreCase(id, wanted) ||
                (specification != nullptr && !specification->condition.empty() &&
                 EqualsIgnoreCase(specification->condition, wanted))) {
                matches.push_back(id);
            }
        }
        if (matches.size() == 1) return matches.front();
        Fail(0, std::string(matches.empty() ? "no" : "more than one") + " colour specification " + Quoted(wanted) +
                    " among those with spectra: " + Join(described, ", "));
    }

    // The values of one spectrum of the chosen specification, and its first wavelength.
    std::vector<double> Values(const Entry& entry, const Sample& sample, double& start) {
        const std::size_t line = entry.spectrumLine;
        const std::string sampleText = Quoted(sample.id);
        const pugi::xml_attribute startAttribute = Attribute(entry.spectrum, "StartWL");
        std::optional<double> first = defaultStart_;
        if (startAttribute) {
            first = ParseDecimal(startAttribute.value());
            if (!first) context_.Fail(line, sampleText, "StartWL " + Quoted(startAttribute.value()) + " is not a wavelength");
        }
        if (!first) context_.Fail(line, sampleText, "the spectrum has no StartWL");
        if (!IsOpticalWavelength(*first)) {
            context_.Fail(line, sampleText, "StartWL " + Nanometres(*first) + " is not an optical wavelength");
        }
        start = *first;
        std::vector<double> values;
        const std::string_view text = entry.spectrum.child_value();
        std::size_t at = 0;
        while (at < text.size()) {
            while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
            if (at >= text.size()) break;
            const std::size_t begin = at;
            while (at < text.size() && !(text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
            const std::string_view token = text.substr(begin, at - begin);
            if (values.size() >= Limits::kMostWavelengths) {
                context_.Fail(line, sampleText,
                              "more than " + std::to_string(Limits::kMostWavelengths) + " values in the spectrum");
            }
            const std::optional<double> value = ParseDecimal(token);
            // The place of the value, written only for a message.
            const auto where = [&] { return " at " + Nanometres(start + increment_ * double(values.size())) + " nm"; };
            if (const char* fault = ValueFault(value)) {
                context_.Fail(line, sampleText, "value " + Quoted(token) + where() + " " + fault);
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
    std::string document_;
    pugi::xml_document xml_;
    std::vector<ColorSpecification> specifications_;
    // Id -> index into specifications_. The Id sets are ordered, not hashed:
    // a lookup costs log n comparisons whatever Ids a hostile document picks.
    std::map<std::string, std::size_t, std::less<>> specificationIndex_;
    std::vector<Entry> entries_;
    std::size_t next_ = 0;
    // The grid of the chosen specification.
    double increment_ = kDefaultIncrement;
    std::optional<double> defaultStart_;  // for spectra without a StartWL of their own
    std::size_t countedTo_ = 0;
    std::size_t countedLines_ = 1;
};

}  // namespace

std::unique_ptr<SampleSource> OpenCxf3(Input& input, ReadContext& context) {
    return std::make_unique<Cxf3Source>(input, context);
}

}  // namespace spektrel::readers
