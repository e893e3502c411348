// The versions of a standards library's schema and the steps between them.
// Version 1 held the standards; version 2 adds the verdicts recorded by QC
// runs. A step never rewrites what a file holds, so that an older file
// keeps every standard when it is brought up to date.
#include "standards_database.h"

namespace spektrel::qc {
namespace {

// Step i takes a schema from version i to i + 1 (0 is an empty file).
constexpr const char* kSchemaSteps[] = {
    // 0 -> 1: the standards. Spectra are little-endian float32 (the 36
    // bands) and float64 (the file's own values and wavelengths).
    R"sql(
CREATE TABLE standards (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE,
    spectrum BLOB NOT NULL CHECK (length(spectrum) = 144),
    native_wavelengths BLOB,
    native_values BLOB,
    native_divisor REAL NOT NULL DEFAULT 1,
    source_file TEXT NOT NULL DEFAULT '',
    source_format TEXT NOT NULL DEFAULT '',
    source_id TEXT NOT NULL DEFAULT '',
    source_name TEXT NOT NULL DEFAULT '',
    source_line INTEGER NOT NULL DEFAULT 0,
    added_at TEXT NOT NULL,
    illuminants TEXT NOT NULL,
    tolerances TEXT NOT NULL DEFAULT ''
);
)sql",
    // 1 -> 2: the verdicts of recorded QC runs, and their differences by column.
    R"sql(
CREATE TABLE verdicts (
    id INTEGER PRIMARY KEY,
    standard_id INTEGER NOT NULL REFERENCES standards(id) ON DELETE CASCADE,
    recorded_at TEXT NOT NULL,
    batch TEXT NOT NULL DEFAULT '',
    sample_id TEXT NOT NULL DEFAULT '',
    sample_name TEXT NOT NULL DEFAULT '',
    sample_file TEXT NOT NULL DEFAULT '',
    verdict TEXT NOT NULL CHECK (verdict IN ('pass', 'warn', 'fail')),
    failed_bound TEXT NOT NULL DEFAULT ''
);
CREATE INDEX verdicts_of_standard ON verdicts(standard_id, recorded_at, id);
CREATE TABLE verdict_values (
    verdict_id INTEGER NOT NULL REFERENCES verdicts(id) ON DELETE CASCADE,
    column_name TEXT NOT NULL,
    value REAL NOT NULL,
    PRIMARY KEY (verdict_id, column_name)
) WITHOUT ROWID;
)sql",
};

}  // namespace

std::int32_t CurrentSchemaVersion() {
    return static_cast<std::int32_t>(sizeof kSchemaSteps / sizeof kSchemaSteps[0]);
}

const char* SchemaStep(std::int32_t from) {
    if (from < 0 || from >= CurrentSchemaVersion()) return nullptr;
    return kSchemaSteps[from];
}

}  // namespace spektrel::qc
