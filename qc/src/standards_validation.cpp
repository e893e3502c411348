// What a caller gives a standard or a recorded verdict, checked before
// anything is written.
#include <cctype>
#include <cmath>

#include "spektrel_qc_standards.h"
#include "qc_internal.h"
#include "spektrel_readers_text.hpp"
#include "standards_library.h"

namespace spektrel::qc {
namespace {

[[noreturn]] void Invalid(const std::string& message) {
    throw StandardsError(SPEKTREL_QC_STANDARDS_INVALID, message);
}

[[noreturn]] void BadOption(const std::string& message) {
    throw StandardsError(SPEKTREL_QC_STANDARDS_BAD_OPTION, message);
}

// The text as messages quote it, made safe first.
std::string Shown(const std::string& text) {
    std::string safe = text;
    readers::ReplaceInvalidText(safe);
    return readers::Quoted(safe);
}

// The items of a checked illuminant set.
std::vector<std::string> Split(const std::string& set) {
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start < set.size()) {
        std::size_t end = set.find(',', start);
        if (end == std::string::npos) end = set.size();
        items.push_back(set.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

}  // namespace

void CheckText(const std::string& text, const std::string& what) {
    std::string safe = text;
    if (readers::ReplaceInvalidText(safe)) {
        Invalid(what + " " + Shown(text) + " is not valid UTF-8 text (or holds a control character)");
    }
    if (text.size() > readers::Limits::kLongestString) {
        Invalid(what + " is longer than " + std::to_string(readers::Limits::kLongestString) + " bytes");
    }
}

void CheckStandardName(const std::string& name) {
    if (readers::Trim(name).empty()) Invalid("a standard needs a name that is not empty or blank");
    CheckText(name, "the standard's name");
}

// "D65/10,A/10": illuminant names made of letters, digits, '-' and '_', each with
// the 2° or 10° observer (10 when left out). Whether a name is one the
// colour functions know is for the caller that maps it to an illuminant.
std::string CheckIlluminantSet(const std::string& illuminants) {
    const std::string text = readers::Trim(illuminants);
    if (text.empty()) return "D65/10";
    CheckText(text, "the illuminant set");
    std::string normal;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = readers::Trim(text.substr(start, end - start));
        std::string observer = "10";
        if (const std::size_t slash = item.find('/'); slash != std::string::npos) {
            observer = readers::Trim(item.substr(slash + 1));
            item = readers::Trim(item.substr(0, slash));
        }
        bool word = !item.empty();
        for (char c : item) word = word && (std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_');
        if (!word || (observer != "2" && observer != "10")) {
            BadOption("the illuminant set " + Shown(text) + ": " + Shown(text.substr(start, end - start)) +
                    " is not ILLUMINANT/OBSERVER (for example D65/10 or A/2)");
        }
        normal += (normal.empty() ? "" : ",") + readers::ToUpper(item) + "/" + observer;
        start = end + 1;
    }
    return normal;
}

// The tolerances read as a QC run reads them, against the standard's illuminants.
void CheckTolerances(const std::string& tolerances, const std::string& illuminants) {
    CheckText(tolerances, "the tolerances");
    ColumnContext context;
    for (const std::string& item : Split(illuminants)) context.illuminantNames.push_back(item.substr(0, item.find('/')));
    try {
        ParseTolerances(tolerances, context);
    } catch (const QcError& error) {
        BadOption(error.what());
    }
}

void CheckVerdict(const RecordedVerdict& verdict) {
    if (verdict.verdict != "pass" && verdict.verdict != "warn" && verdict.verdict != "fail") {
        Invalid("verdict " + Shown(verdict.verdict) + " is not pass, warn or fail");
    }
    CheckText(verdict.sampleId, "the sample's id");
    CheckText(verdict.sampleName, "the sample's name");
    CheckText(verdict.sampleFile, "the sample's file");
    CheckText(verdict.failedBound, "the failed bound");
    for (const auto& [column, value] : verdict.values) {
        CheckText(column, "a difference column");
        if (column.empty()) Invalid("a difference column needs a name");
        if (!std::isfinite(value)) Invalid("the difference " + Shown(column) + " is not a finite number");
    }
}

}  // namespace spektrel::qc
