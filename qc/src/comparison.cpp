// A comparison: its options checked, its standards, and runs of samples
// matched, computed through the batch library and judged.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <string_view>

#include "qc_internal.h"
#include "spektrel_batch.h"
#include "spektrel_readers_text.hpp"

namespace spektrel::qc {
namespace {

using readers::Quoted;

// NaN marks a missing value throughout a comparison: colours and differences start as NaN and stay
// so until a result is written, HasLab() rejects it and the statistics leave it out. The calls
// have an order. OpenComparison checks the options and fixes illuminants and columns, AddStandards
// computes and stores the colours of the standards, FinishStandards closes both lists, and
// CompareSamples then takes one batch of samples after another, adding to the same counts and
// statistics.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A CIELAB value the differences can use: every component a number the
// batch library's single precision holds (1e39 would become an infinity and
// every difference NaN or infinite).
bool UsableComponent(double value) { return std::isfinite(value) && std::fabs(value) <= FLT_MAX; }
bool HasLab(const Lab& lab) { return UsableComponent(lab.L) && UsableComponent(lab.a) && UsableComponent(lab.b); }

// Turns a null string of the caller into an empty one, so that the code below has a single case to
// test for.
std::string Text(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

// How messages name an item: its `where`, else its id or name, else its
// place in the caller's list (counted from 1, as a user counts rows).
std::string ItemName(const std::string& where, const std::string& id, const std::string& name, int64_t index) {
    if (!where.empty()) return where;
    if (!id.empty()) return "id " + Quoted(id);
    if (!name.empty()) return Quoted(name);
    return "number " + std::to_string(index + 1) + " (it has no id or name)";
}

// Colours of spectra under one illuminant through the batch library.
void SpectraColors(const Comparison& comparison, const std::vector<double>& spectra, int32_t colorSpace,
                   int32_t illuminant, std::vector<SpektrelBatchColor>& colors, std::vector<int32_t>& codes) {
    // The spectra lie end to end in one flat vector, SPEKTREL_QC_BANDS values each.
    const int64_t count = static_cast<int64_t>(spectra.size() / SPEKTREL_QC_BANDS);
    colors.assign(static_cast<std::size_t>(count), SpektrelBatchColor{});
    codes.assign(static_cast<std::size_t>(count), 0);
    if (count == 0) return;
    const SpektrelBatchStatus status = spektrel_batch_spectrum_to_color_double(
        spectra.data(), SPEKTREL_QC_BANDS * sizeof(double), count, colorSpace, comparison.observer, illuminant,
        colors.data(), sizeof(SpektrelBatchColor), codes.data(), comparison.threads, nullptr);
    // Only a refusal of the whole call throws. The refusal of a single spectrum stays in codes,
    // and the caller must look there before it uses that colour.
    if (status != SPEKTREL_BATCH_OK) throw QcError(SPEKTREL_QC_ERR_ARGUMENT, "the batch library refused the spectra");
}

// XYZ of the perfect diffuser under each illuminant: the white of the metamerism index's CIELAB.
void EnsureWhites(Comparison& comparison) {
    if (!comparison.whites.empty()) return;
    const std::vector<double> diffuser(SPEKTREL_QC_BANDS, 1.0);
    std::vector<SpektrelBatchColor> colors;
    std::vector<int32_t> codes;
    // Filled in the order of illuminantIds, so whites[k] belongs to the same illuminant as lab[k],
    // xyz[k] and a column whose illuminant is k.
    for (int32_t id : comparison.illuminantIds) {
        SpectraColors(comparison, diffuser, COLOR_XYZ, id, colors, codes);
        if (codes[0] != RESULT_OK) {
            throw QcError(SPEKTREL_QC_ERR_USAGE, "illuminant id " + std::to_string(id) +
                                                     ": the library gives no colour under it (result code " +
                                                     std::to_string(codes[0]) + ")");
        }
        comparison.whites.push_back({colors[0].value1, colors[0].value2, colors[0].value3});
    }
}

// CIELAB and XYZ of items under every illuminant; the spectra's codes per item (0 for CIELAB items).
struct ItemColors {
    // The outer index is the position in illuminantIds, the number ColumnSpec::illuminant also
    // uses; 0 is the primary.
    std::vector<std::vector<Lab>> lab;                    // [illuminant][item]
    std::vector<std::vector<std::array<double, 3>>> xyz;  // [illuminant][item], NaN without spectrum
    std::vector<int32_t> failedCode;                      // [item] first refusal of the library, 0 none
};

ItemColors ColorsOfItems(Comparison& comparison, const SpektrelQcItem* items, int64_t count) {
    const std::size_t n = static_cast<std::size_t>(count);
    const std::size_t illuminants = comparison.illuminantIds.size();
    ItemColors result;
    // An item given as CIELAB keeps these NaN under the further illuminants, which is how columns
    // such as de00@A come to have no value for it.
    result.lab.assign(illuminants, std::vector<Lab>(n, Lab{kNaN, kNaN, kNaN}));
    result.xyz.assign(illuminants, std::vector<std::array<double, 3>>(n, {kNaN, kNaN, kNaN}));
    result.failedCode.assign(n, 0);
    std::vector<double> spectra;
    // Maps a row of the library's results back to its item. If items 0 and 2 of three have
    // spectra, this holds {0, 2}, and result row 1 belongs to item 2.
    std::vector<std::size_t> withSpectrum;
    for (std::size_t i = 0; i < n; ++i) {
        if (items[i].spectrum != nullptr) {
            spectra.insert(spectra.end(), items[i].spectrum, items[i].spectrum + SPEKTREL_QC_BANDS);
            withSpectrum.push_back(i);
        } else {
            // The host's CIELAB holds under the primary only; rounded as the export would receive it.
            result.lab[0][i] = Lab{static_cast<float>(items[i].lab[0]), static_cast<float>(items[i].lab[1]),
                                   static_cast<float>(items[i].lab[2])};
        }
    }
    const bool wantXyz = std::any_of(comparison.columns.begin(), comparison.columns.end(),
                                     [](const ColumnSpec& c) { return c.quantity == Quantity::Metamerism; });
    std::vector<SpektrelBatchColor> colors;
    std::vector<int32_t> codes;
    for (std::size_t k = 0; k < illuminants; ++k) {
        for (int space : {static_cast<int>(COLOR_LAB), static_cast<int>(COLOR_XYZ)}) {
            if (space == COLOR_XYZ && !wantXyz) continue;
            SpectraColors(comparison, spectra, space, comparison.illuminantIds[k], colors, codes);
            for (std::size_t s = 0; s < withSpectrum.size(); ++s) {
                const std::size_t i = withSpectrum[s];
                if (codes[s] != RESULT_OK) {
                    // The first refusal is kept, whichever illuminant or colour space it came
                    // from. Both callers treat a nonzero code as a failure of the whole item, even
                    // if other illuminants gave a colour.
                    if (result.failedCode[i] == 0) result.failedCode[i] = codes[s];
                    continue;
                }
                if (space == COLOR_LAB) {
                    result.lab[k][i] = Lab{colors[s].value1, colors[s].value2, colors[s].value3};
                } else {
                    result.xyz[k][i] = {colors[s].value1, colors[s].value2, colors[s].value3};
                }
            }
        }
    }
    return result;
}

// The _CalcDeltaE() formula of a total, or -1.
int32_t FormulaOf(Quantity quantity) {
    switch (quantity) {
        case Quantity::DeltaEab: return DELTA_E_CIE76;
        case Quantity::Cmc: return DELTA_E_CMC;
        case Quantity::DeltaE94: return DELTA_E_CIE94;
        case Quantity::DeltaE00:
        case Quantity::Metamerism: return DELTA_E_CIEDE2000;
        // BatchDifferences reads dL, da or db from the result for these and ignores the total, so
        // the plain CIE76 formula will do.
        case Quantity::DeltaL:
        case Quantity::DeltaA:
        case Quantity::DeltaB: return DELTA_E_CIE76;
        // Chroma and hue differences and the three CIEDE2000 terms. CompareSamples takes the
        // negative value as the sign to compute them itself.
        default: return -1;
    }
}

// _CalcDeltaE() over pairs through the batch library: dE (or the
// component the column takes) per pair, NaN where it gives none.
void BatchDifferences(const Comparison& comparison, const ColumnSpec& column, const std::vector<LabColor>& samples,
                      const std::vector<LabColor>& references, std::vector<double>& out) {
    const std::size_t n = samples.size();
    out.assign(n, kNaN);
    if (n == 0) return;
    std::vector<DeltaEResult> results(n, DeltaEResult{});
    std::vector<int32_t> codes(n, 0);
    const DeltaEFactors factors{static_cast<float>(column.factors[0]), static_cast<float>(column.factors[1]),
                                static_cast<float>(column.factors[2])};
    const SpektrelBatchStatus status = spektrel_batch_delta_e(
        samples.data(), sizeof(LabColor), references.data(), sizeof(LabColor), static_cast<int64_t>(n),
        FormulaOf(column.quantity), &factors, results.data(), sizeof(DeltaEResult), codes.data(),
        comparison.threads);
    if (status != SPEKTREL_BATCH_OK) throw QcError(SPEKTREL_QC_ERR_ARGUMENT, "the batch library refused the pairs");
    for (std::size_t i = 0; i < n; ++i) {
        if (column.quantity == Quantity::DeltaL) {
            out[i] = results[i].dL;
        } else if (column.quantity == Quantity::DeltaA) {
            out[i] = results[i].da;
        } else if (column.quantity == Quantity::DeltaB) {
            out[i] = results[i].db;
        } else if (codes[i] == RESULT_OK) {
            out[i] = results[i].dE;
        }
    }
}

LabColor ToLabColor(const Lab& lab) {
    return LabColor{static_cast<float>(lab.L), static_cast<float>(lab.a), static_cast<float>(lab.b)};
}

}  // namespace

// The order of the steps matters: illuminant names and default factors go into the context before
// any column or tolerance is parsed, because ParseColumn resolves names and fills in factors from
// there. A failed check throws, and the unfinished comparison is released with its unique_ptr.
std::unique_ptr<Comparison> OpenComparison(const SpektrelQcOptions& options) {
    auto comparison = std::make_unique<Comparison>();
    if (options.illuminants == nullptr || options.illuminantCount < 1) {
        throw QcError(SPEKTREL_QC_ERR_USAGE, "a comparison needs at least one illuminant");
    }
    for (int32_t i = 0; i < options.illuminantCount; ++i) {
        const SpektrelQcIlluminant& illuminant = options.illuminants[i];
        const std::string name = Text(illuminant.name);
        if (name.empty()) throw QcError(SPEKTREL_QC_ERR_USAGE, "an illuminant without a name");
        // Columns and tolerances call an illuminant by its name after '@':
        // a name holding their separators or operators could not be written there.
        const bool writable = std::none_of(name.begin(), name.end(), [](char c) {
            // Through unsigned char, bytes above 0x7F, as in UTF-8 names, compare as large values.
            // Where char is signed they would be negative, fall under the test for blanks and be
            // refused.
            const unsigned char byte = static_cast<unsigned char>(c);
            return byte <= ' ' || byte == 0x7F || std::string_view(";,@()<>=").find(c) != std::string_view::npos;
        });
        if (!writable) {
            throw QcError(SPEKTREL_QC_ERR_USAGE, "illuminant " + Quoted(name) +
                                                     ": a name that columns and tolerances call by (de00@NAME) "
                                                     "holds no blank, control character or any of ;,@()<>=");
        }
        for (const std::string& known : comparison->context.illuminantNames) {
            // Compared without regard to case because ParseColumn looks illuminants up that way;
            // two names differing only in case could not be told apart after an '@'.
            if (readers::EqualsIgnoreCase(known, name)) {
                throw QcError(SPEKTREL_QC_ERR_USAGE, "illuminant " + Quoted(name) + " is named twice");
            }
        }
        comparison->context.illuminantNames.push_back(name);
        comparison->illuminantIds.push_back(illuminant.id);
    }
    if (options.observer != OBSERVER_2_DEGREE && options.observer != OBSERVER_10_DEGREE) {
        throw QcError(SPEKTREL_QC_ERR_USAGE, "observer index " + std::to_string(options.observer) + " is not 0 (2°) or 1 (10°)");
    }
    comparison->observer = options.observer;
    // Written as a negated range so that NaN, for which both comparisons are false, is refused
    // too.
    if (!(options.warn >= 0.0 && options.warn <= 1.0)) {
        throw QcError(SPEKTREL_QC_ERR_USAGE, "the warn fraction must lie between 0 and 1 (0.8: a pass above 80 % of a bound warns)");
    }
    comparison->warn = options.warn;
    if (options.threads < 0) throw QcError(SPEKTREL_QC_ERR_USAGE, "the thread count is negative");
    comparison->threads = options.threads;
    // CMC has only two weights; the 1.0 fills the third place, as it does in ParseColumn.
    CheckFactors(DELTA_E_CMC, {options.cmc[0], options.cmc[1], 1.0}, "--cmc");
    CheckFactors(DELTA_E_CIE94, {options.cie94[0], options.cie94[1], options.cie94[2]}, "--cie94");
    CheckFactors(DELTA_E_CIEDE2000, {options.ciede2000[0], options.ciede2000[1], options.ciede2000[2]}, "--ciede2000");
    comparison->context.cmc = {options.cmc[0], options.cmc[1]};
    comparison->context.cie94 = {options.cie94[0], options.cie94[1], options.cie94[2]};
    comparison->context.ciede2000 = {options.ciede2000[0], options.ciede2000[1], options.ciede2000[2]};

    // A null, empty or blank list means the default columns.
    if (options.columns != nullptr && readers::Trim(options.columns) != "") {
        std::string part;
        std::string text = readers::Trim(options.columns);
        // "+dl00,dc00,dh00": the default list and these.
        if (text[0] == '+') {
            comparison->columns = DefaultColumns(comparison->context);
            text.erase(0, 1);
        }
        int depth = 0;
        for (std::size_t i = 0; i <= text.size(); ++i) {
            const char c = i < text.size() ? text[i] : ',';
            // A comma inside parentheses does not split the list. An entry such as de00(1,1,1)
            // reaches ParseColumn whole, counts there as one factor instead of three and is
            // refused with a hint at the colon form.
            depth += c == '(' ? 1 : (c == ')' ? -1 : 0);
            if (c == ',' && depth <= 0) {
                if (!readers::Trim(part).empty()) {
                    const ColumnSpec column = ParseColumn(part, comparison->context);
                    // Compared as resolved columns and not as text. A column met again is dropped
                    // and the first one keeps its place, which matters after a leading '+', where
                    // the default columns are already in the list.
                    const bool known = std::any_of(comparison->columns.begin(), comparison->columns.end(),
                                                   [&](const ColumnSpec& c2) { return c2.SameAs(column); });
                    if (!known) comparison->columns.push_back(column);
                }
                part.clear();
            } else {
                part += c;
            }
        }
    } else {
        comparison->columns = DefaultColumns(comparison->context);
    }
    if (options.tolerances != nullptr) {
        // CompareSamples finds the value for a bound by looking its column up in the list, so a
        // column that only a tolerance names is appended here.
        comparison->optionBounds = ParseTolerances(options.tolerances, comparison->context);
        comparison->hasOptionBounds = !comparison->optionBounds.empty();
        for (const Bound& bound : comparison->optionBounds) {
            const bool known = std::any_of(comparison->columns.begin(), comparison->columns.end(),
                                           [&](const ColumnSpec& c) { return c.SameAs(bound.column); });
            if (!known) comparison->columns.push_back(bound.column);
        }
    }
    // Only stored for now; FinishStandards resolves it once the standards are known.
    comparison->standardId = Text(options.standardId);
    return comparison;
}

void AddStandards(Comparison& comparison, const SpektrelQcItem* items, int64_t count) {
    if (comparison.standardsFinished) {
        throw QcError(SPEKTREL_QC_ERR_ARGUMENT, "standards are added before the first samples");
    }
    EnsureWhites(comparison);
    const ItemColors colors = ColorsOfItems(comparison, items, count);
    // The items are first read and checked into this list, so a bad spectrum, colour or tolerance
    // throws before any standard of the call is entered.
    std::vector<Standard> added;
    for (int64_t i = 0; i < count; ++i) {
        const SpektrelQcItem& item = items[i];
        const std::size_t n = static_cast<std::size_t>(i);
        Standard standard;
        standard.id = Text(item.id);
        standard.name = Text(item.name);
        standard.where = Text(item.where);
        standard.ownTolerances = Text(item.tolerances);
        const std::string who = "standard " + ItemName(standard.where, standard.id, standard.name, i);
        if (colors.failedCode[n] != 0) {
            throw QcError(SPEKTREL_QC_ERR_DATA, who + ": the library gives no colour of its spectrum (result code " +
                                                    std::to_string(colors.failedCode[n]) + ")");
        }
        // Only the colour under the primary illuminant has to be usable. A standard given as
        // CIELAB has NaN under the others and is still accepted.
        if (!HasLab(colors.lab[0][n])) {
            throw QcError(SPEKTREL_QC_ERR_DATA, who + ": has no finite CIELAB value in single precision");
        }
        if (item.spectrum != nullptr) {
            standard.hasSpectrum = true;
            std::copy(item.spectrum, item.spectrum + SPEKTREL_QC_BANDS, standard.spectrum.begin());
        }
        // One entry per illuminant is stored, NaN included, so that lab[k] and xyz[k] can be
        // indexed with a column's illuminant.
        for (std::size_t k = 0; k < comparison.illuminantIds.size(); ++k) {
            standard.lab.push_back(colors.lab[k][n]);
            standard.xyz.push_back(colors.xyz[k][n]);
        }
        try {
            standard.bounds = ParseTolerances(standard.ownTolerances, comparison.context);
        } catch (const QcError& error) {
            // Thrown again with the standard's name in front, since the parser knows only the
            // tolerance text.
            throw QcError(SPEKTREL_QC_ERR_USAGE, who + ": " + error.what());
        }
        added.push_back(std::move(standard));
    }
    for (Standard& standard : added) {
        // The position the standard is about to take. byId and byName store it, and pairs report
        // it to the caller.
        const int64_t index = static_cast<int64_t>(comparison.standards.size());
        if (!standard.id.empty()) {
            const auto found = comparison.byId.find(standard.id);
            if (found != comparison.byId.end()) {
                const Standard& first = comparison.standards[static_cast<std::size_t>(found->second)];
                // A chosen standard makes the others' duplicates harmless; its own duplicate stays ambiguous.
                const bool harmless = !comparison.standardId.empty() && comparison.standardId != standard.id;
                if (!harmless) {
                    throw QcError(SPEKTREL_QC_ERR_DATA,
                                  "standard id " + Quoted(standard.id) + " is given twice: " +
                                      ItemName(first.where, first.id, first.name, found->second) + " and " +
                                      ItemName(standard.where, standard.id, standard.name, index) +
                                      "; give each standard its own id, or pick one with --standard");
                }
            } else {
                comparison.byId.emplace(standard.id, index);
            }
        }
        // A repeated name is not refused the way a repeated id is.
        if (!standard.name.empty()) comparison.byName.emplace(standard.name, index);
        for (const Bound& bound : standard.bounds) {
            const bool known = std::any_of(comparison.columns.begin(), comparison.columns.end(),
                                           [&](const ColumnSpec& c) { return c.SameAs(bound.column); });
            // Once the options brought bounds of their own, a standard's bounds add no columns.
            if (!known && !comparison.hasOptionBounds) comparison.columns.push_back(bound.column);
        }
        comparison.standards.push_back(std::move(standard));
    }
}

// Closes the list of standards; a second call returns at once. CompareSamples calls it when the
// caller has not.
void FinishStandards(Comparison& comparison) {
    if (comparison.standardsFinished) return;
    if (comparison.standards.empty()) throw QcError(SPEKTREL_QC_ERR_DATA, "there is no standard to compare with");
    if (!comparison.standardId.empty()) {
        int64_t index = -1;
        // An id wins over a name: if the text is the id of one standard and the name of another,
        // the one with the id is taken.
        if (const auto byId = comparison.byId.find(comparison.standardId); byId != comparison.byId.end()) {
            index = byId->second;
        } else if (const auto byName = comparison.byName.find(comparison.standardId);
                   byName != comparison.byName.end()) {
            index = byName->second;
        }
        if (index < 0) {
            throw QcError(SPEKTREL_QC_ERR_USAGE,
                          "the chosen standard " + Quoted(comparison.standardId) +
                              ": no standard has that id or name");
        }
        comparison.chosen = index;
    }
    // The statistics get one slot per column here, so the column list must not grow afterwards.
    // That is why AddStandards, which can append columns, refuses to run once standardsFinished is
    // set.
    comparison.columnValues.assign(comparison.columns.size(), {});
    comparison.columnJudgements.assign(comparison.columns.size(), {0, 0, 0});
    comparison.standardsFinished = true;
}

// The caller provides room for count pairs and for count times the number of columns in values,
// one row per sample. Matching comes first, then the values column by column, then the verdicts
// row by row. Counts, uses and column statistics add up over successive calls, while messages
// holds the latest batch only.
void CompareSamples(Comparison& comparison, const SpektrelQcItem* samples, int64_t count, SpektrelQcPair* pairs,
                    double* values) {
    if (!comparison.standardsFinished) FinishStandards(comparison);
    const std::size_t n = static_cast<std::size_t>(count);
    const std::size_t columns = comparison.columns.size();
    const std::size_t illuminants = comparison.illuminantIds.size();
    // Sized once before any pointer into it is handed out, because pair.message points at these
    // strings. The next call replaces them, so a message must be read or copied before then.
    comparison.messages.assign(n, std::string());
    std::fill(values, values + n * columns, kNaN);
    const ItemColors colors = ColorsOfItems(comparison, samples, count);

    // Matching: the chosen standard, the only one, by id, then by name.
    for (std::size_t i = 0; i < n; ++i) {
        SpektrelQcPair& pair = pairs[i];
        pair = SpektrelQcPair{};
        // 0 is a valid standard index, so -1 stands for no match.
        pair.standard = -1;
        pair.bound = nullptr;
        pair.message = nullptr;
        const Lab& lab = colors.lab[0][i];
        pair.lab[0] = lab.L;
        pair.lab[1] = lab.a;
        pair.lab[2] = lab.b;
        const std::string id = Text(samples[i].id), name = Text(samples[i].name);
        if (comparison.chosen >= 0) {
            pair.standard = comparison.chosen;
            pair.matchedBy = SPEKTREL_QC_MATCH_CHOSEN;
        } else if (comparison.standards.size() == 1) {
            // A lone standard is used for each sample, whatever id or name the sample carries.
            pair.standard = 0;
            pair.matchedBy = SPEKTREL_QC_MATCH_SINGLE;
        } else if (const auto byId = comparison.byId.find(id); !id.empty() && byId != comparison.byId.end()) {
            pair.standard = byId->second;
            pair.matchedBy = SPEKTREL_QC_MATCH_ID;
        } else if (const auto byName = comparison.byName.find(name);
                   !name.empty() && byName != comparison.byName.end()) {
            pair.standard = byName->second;
            pair.matchedBy = SPEKTREL_QC_MATCH_NAME;
        }
        // A missing colour outranks a missing standard: such a sample is an error even if nothing
        // matched it. If a standard did match, the pair keeps its index, but the standard's uses
        // do not go up.
        if (colors.failedCode[i] != 0 || !HasLab(lab)) {
            pair.verdict = SPEKTREL_QC_ERROR;
            comparison.messages[i] = ItemName(Text(samples[i].where), id, name, static_cast<int64_t>(i)) +
                                     (colors.failedCode[i] != 0
                                          ? ": the library gives no colour of its spectrum (result code " +
                                                std::to_string(colors.failedCode[i]) + ")"
                                          : ": has no finite CIELAB value in single precision");
            pair.message = comparison.messages[i].c_str();
        } else if (pair.standard < 0) {
            pair.verdict = SPEKTREL_QC_UNMATCHED;
        } else {
            comparison.standards[static_cast<std::size_t>(pair.standard)].uses++;
        }
    }

    // The columns, each over the judged pairs.
    std::vector<std::size_t> judged;
    // Relies on SPEKTREL_QC_PASS being the verdict a fresh SpektrelQcPair{} starts with. What
    // still has it after matching has both a usable colour and a standard.
    for (std::size_t i = 0; i < n; ++i)
        if (pairs[i].verdict == SPEKTREL_QC_PASS) judged.push_back(i);
    std::vector<LabColor> sampleLabs, referenceLabs;
    std::vector<std::size_t> members;
    std::vector<double> out;
    // Worked out one column at a time, so that a column's pairs go to the library in a single
    // batch call.
    for (std::size_t c = 0; c < columns; ++c) {
        const ColumnSpec& column = comparison.columns[c];
        const std::size_t k = static_cast<std::size_t>(column.illuminant);
        sampleLabs.clear();
        referenceLabs.clear();
        members.clear();
        for (std::size_t i : judged) {
            const Standard& standard = comparison.standards[static_cast<std::size_t>(pairs[i].standard)];
            Lab sample = colors.lab[k][i];
            Lab reference = standard.lab[k];
            if (column.quantity == Quantity::Metamerism) {
                // CIE 15: scale the sample's XYZ under the test illuminant by
                // the ratios that make it match the standard under the primary.
                const std::array<double, 3>& sp = colors.xyz[0][i];
                const std::array<double, 3>& st = colors.xyz[k][i];
                const std::array<double, 3>& rp = standard.xyz[0];
                const std::array<double, 3>& rt = standard.xyz[k];
                std::array<double, 3> corrected{};
                // If the sample has X = 50 under the primary and the standard 55, a sample X of 40
                // under the test illuminant becomes 40 * 55 / 50 = 44. A zero cannot be scaled to
                // match, so it gives NaN and the pair gets no index.
                for (std::size_t j = 0; j < 3; ++j) corrected[j] = sp[j] != 0.0 ? st[j] * rp[j] / sp[j] : kNaN;
                sample = XyzToLab(corrected, comparison.whites[k]);
                // Taken from XYZ again instead of from standard.lab, so both sides pass through
                // the same conversion and the same white.
                reference = XyzToLab(rt, comparison.whites[k]);
            }
            // A pair skipped here keeps the NaN that values was filled with. This happens, for
            // instance, to a sample given as CIELAB in a column under a further illuminant.
            if (!HasLab(sample) || !HasLab(reference)) continue;
            // With pairs skipped, positions in the batch no longer equal sample numbers; members
            // leads back from one to the other.
            members.push_back(i);
            sampleLabs.push_back(ToLabColor(sample));
            referenceLabs.push_back(ToLabColor(reference));
        }
        if (FormulaOf(column.quantity) >= 0) {
            BatchDifferences(comparison, column, sampleLabs, referenceLabs, out);
        } else {
            out.assign(members.size(), kNaN);
            for (std::size_t m = 0; m < members.size(); ++m) {
                // Read back from the single precision values, so these columns start from the same
                // rounded colours as the ones the library computes.
                const Lab sample{sampleLabs[m].L, sampleLabs[m].a, sampleLabs[m].b};
                const Lab reference{referenceLabs[m].L, referenceLabs[m].a, referenceLabs[m].b};
                if (column.quantity == Quantity::DeltaC || column.quantity == Quantity::DeltaH) {
                    double dc = 0.0, dh = 0.0;
                    ChromaHueDifferences(sample, reference, dc, dh);
                    out[m] = column.quantity == Quantity::DeltaC ? dc : dh;
                } else {
                    const std::array<double, 3> terms = Ciede2000Terms(sample, reference, column.factors);
                    out[m] = terms[column.quantity == Quantity::DeltaL00 ? 0 : (column.quantity == Quantity::DeltaC00 ? 1 : 2)];
                }
            }
        }
        // One row per sample, one place per column: with 3 columns, sample 2 and column 1 land at
        // 2 * 3 + 1 = 7.
        for (std::size_t m = 0; m < members.size(); ++m) values[members[m] * columns + c] = out[m];
    }

    // Black colours, verdicts, statistics and counts.
    for (std::size_t i = 0; i < n; ++i) {
        SpektrelQcPair& pair = pairs[i];
        comparison.counts.samples++;
        if (pair.verdict == SPEKTREL_QC_UNMATCHED) {
            comparison.counts.unmatched++;
            continue;
        }
        if (pair.verdict == SPEKTREL_QC_ERROR) {
            comparison.counts.errors++;
            continue;
        }
        const Standard& standard = comparison.standards[static_cast<std::size_t>(pair.standard)];
        for (std::size_t k = 0; k < illuminants; ++k) {
            // Black under any one illuminant of the run sets the flag, even if no column uses that
            // illuminant. HasLab comes first so that only real colours are tested.
            if (HasLab(colors.lab[k][i]) && IsBlack(colors.lab[k][i])) pair.flags |= SPEKTREL_QC_FLAG_BLACK_SAMPLE;
            if (HasLab(standard.lab[k]) && IsBlack(standard.lab[k])) pair.flags |= SPEKTREL_QC_FLAG_BLACK_STANDARD;
        }
        // Must come before the flag for a missing tolerance is added below, or pairs without
        // bounds would be counted as black. A pair counts once even if both its colours are black.
        if (pair.flags != 0) comparison.counts.black++;
        const double* row = values + i * columns;
        const std::vector<Bound>& bounds = comparison.BoundsOf(standard);
        // Without bounds the loop below does nothing and worst stays 0, so the pair counts as a
        // pass; the flag tells it apart from one that was judged.
        if (bounds.empty()) pair.flags |= SPEKTREL_QC_FLAG_NO_TOLERANCE;
        // -1 means that no bound names the column, which keeps it out of the column's judgement
        // counts. Otherwise it holds the worst of 0 pass, 1 warn and 2 fail.
        std::vector<int> columnWorst(columns, -1);
        int worst = 0;
        const Bound* worstBound = nullptr;
        for (const Bound& bound : bounds) {
            std::size_t c = 0;
            while (c < columns && !comparison.columns[c].SameAs(bound.column)) ++c;
            // A bound whose column is not in the list is judged on NaN, like one whose value could
            // not be computed.
            const double value = c < columns ? row[c] : kNaN;
            const int judgement = JudgeBound(bound, value, comparison.warn);
            if (c < columns) columnWorst[c] = std::max(columnWorst[c], judgement);
            // Strictly greater, so among equally bad bounds the first is reported. A pair that
            // passes has no bound to report.
            if (judgement > worst) {
                worst = judgement;
                worstBound = &bound;
            }
        }
        pair.verdict = worst == 2 ? SPEKTREL_QC_FAIL : (worst == 1 ? SPEKTREL_QC_WARN : SPEKTREL_QC_PASS);
        // Points into the text of the bound itself without copying it, so the bound has to outlive
        // the caller's use of the pair.
        if (worstBound != nullptr) pair.bound = worstBound->text.c_str();
        (worst == 2 ? comparison.counts.fails : worst == 1 ? comparison.counts.warns : comparison.counts.passes)++;
        for (std::size_t c = 0; c < columns; ++c) {
            if (!std::isnan(row[c])) comparison.columnValues[c].push_back(static_cast<float>(row[c]));
            // Counts once per pair and column: two bounds on one column judged 1 and 0 add a
            // single warn.
            if (columnWorst[c] >= 0) comparison.columnJudgements[c][static_cast<std::size_t>(columnWorst[c])]++;
        }
    }
}

// Bisection per direction: the radius where the difference first reaches
// the limit, searched up to 200 CIELAB units (one batch call per step for all directions).
void ToleranceContour(const Comparison& comparison, const ColumnSpec& column, const Lab& standard, double limit,
                      int points, double* ab) {
    // The column must be one FormulaOf has a formula for, since the difference is always taken
    // through BatchDifferences. ab needs room for two doubles per point.
    const std::size_t n = static_cast<std::size_t>(points);
    std::vector<double> low(n, 0.0), high(n, 200.0);
    std::vector<LabColor> samples(n), references(n, ToLabColor(standard));
    std::vector<double> out;
    constexpr double kPi = 3.14159265358979323846;
    // Each step halves the interval, so 40 steps narrow 200 units to about 2e-10, finer than the
    // single precision colours can show.
    for (int step = 0; step < 40; ++step) {
        for (std::size_t i = 0; i < n; ++i) {
            const double angle = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(n);
            const double radius = (low[i] + high[i]) / 2.0;
            // L* stays that of the standard, so the contour lies in the a*b* plane through it.
            samples[i] = ToLabColor(Lab{standard.L, standard.a + radius * std::cos(angle),
                                        standard.b + radius * std::sin(angle)});
        }
        BatchDifferences(comparison, column, samples, references, out);
        for (std::size_t i = 0; i < n; ++i) {
            const double radius = (low[i] + high[i]) / 2.0;
            (out[i] < limit ? low[i] : high[i]) = radius;
        }
    }
    for (std::size_t i = 0; i < n; ++i) {
        const double angle = 2.0 * kPi * static_cast<double>(i) / static_cast<double>(n);
        const double radius = (low[i] + high[i]) / 2.0;
        // Written as offsets from the standard and not as absolute a* and b*. Points run from the
        // +a* axis towards +b*: with 4 points, the second one lies on +b*.
        ab[2 * i] = radius * std::cos(angle);
        ab[2 * i + 1] = radius * std::sin(angle);
    }
}

}  // namespace spektrel::qc
