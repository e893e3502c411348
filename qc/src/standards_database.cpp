// Opening a standards library file and talking to SQLite.
#include "standards_database.h"

#include <sqlite3.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "spektrel_qc_standards.h"

namespace spektrel::qc {
namespace {

// Opens a standards library file, makes sure it is one, brings its schema up to date and wraps the
// SQLite calls made on it. Database owns the connection; Statement borrows it, so a statement must
// be gone before its database closes. A failed call on either goes to Database::Fail, which turns
// the SQLite code into a StandardsError with a message for people. Changes that belong together
// run in InTransaction, which undoes them when anything throws. The conversions at the end give
// numbers and times a stored form that does not depend on the machine.
constexpr int kDefaultBusyTimeoutMs = 10000;

// What the sixteen bytes at the start of every SQLite 3 file say.
constexpr char kSqliteHeader[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};

// How long a busy timeout is, as messages say it.
std::string Seconds(int milliseconds) {
    // Whole seconds are shortened: 10000 gives "10 s", while 1500 gives "1500 ms" so that nothing
    // is rounded away.
    if (milliseconds % 1000 == 0) return std::to_string(milliseconds / 1000) + " s";
    return std::to_string(milliseconds) + " ms";
}

// The file's first bytes, and whether it has any: the check for a file of
// another kind, made before SQLite is given it.
bool StartsLikeSqlite(const std::string& path, std::uintmax_t size) {
    if (size == 0) return true;  // SQLite takes an empty file for an empty database
    std::ifstream file(path, std::ios::binary);
    std::array<char, sizeof kSqliteHeader> head{};
    file.read(head.data(), head.size());
    // The count is compared first: a file of 5 bytes fills only part of the buffer and is refused
    // without relying on the zeros behind it.
    return file.gcount() == static_cast<std::streamsize>(head.size()) &&
           std::memcmp(head.data(), kSqliteHeader, head.size()) == 0;
}

}  // namespace

// ===== Statement ============================================================

Statement::Statement(Database& database, const char* sql) : database_(database) {
    // Compiles only the first statement in the text, since the position of the rest is not asked
    // for. On an error SQLite leaves the statement null, so throwing from here leaks nothing.
    const int code = sqlite3_prepare_v2(database.Handle(), sql, -1, &statement_, nullptr);
    if (code != SQLITE_OK) database_.Fail(code, "preparing a query");
}

Statement::~Statement() {
    // Also releases a statement abandoned halfway through its rows. Its result only repeats an
    // error of the last step, so it is ignored.
    sqlite3_finalize(statement_);
}

// Parameters count from 1, while the columns of a result count from 0. Each Bind returns the
// statement so that calls can be chained.
Statement& Statement::Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the caller's string may be gone
    // before the statement runs.
    const int code = sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (code != SQLITE_OK) database_.Fail(code, "binding a value");
    return *this;
}

Statement& Statement::Bind(int index, std::int64_t number) {
    const int code = sqlite3_bind_int64(statement_, index, number);
    if (code != SQLITE_OK) database_.Fail(code, "binding a value");
    return *this;
}

Statement& Statement::Bind(int index, double number) {
    const int code = sqlite3_bind_double(statement_, index, number);
    if (code != SQLITE_OK) database_.Fail(code, "binding a value");
    return *this;
}

Statement& Statement::BindBlob(int index, const std::vector<unsigned char>& bytes) {
    // An empty vector may have a null data pointer, which SQLite binds as NULL and not as an empty
    // blob. Blob reads both back as an empty vector, but a NOT NULL column would tell them apart.
    const int code = sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    if (code != SQLITE_OK) database_.Fail(code, "binding a value");
    return *this;
}

Statement& Statement::BindNull(int index) {
    const int code = sqlite3_bind_null(statement_, index);
    if (code != SQLITE_OK) database_.Fail(code, "binding a value");
    return *this;
}

// True while there is a row to read, false at the end. The column readers apply only after true,
// and what they read belongs to the current row.
bool Statement::Step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // Reset before throwing, so the failed statement does not stay active and hold its locks while
    // the exception travels.
    sqlite3_reset(statement_);
    database_.Fail(code, "reading or writing the library");
}

// Runs a statement for its effect and discards any rows. It ends ready for new values, so one
// prepared statement can serve a whole loop of inserts.
void Statement::Run() {
    while (Step()) {
    }
    Reset();
}

void Statement::Reset() {
    sqlite3_reset(statement_);
    // sqlite3_reset keeps the bound values. Without this, a parameter not bound in the next round
    // would silently repeat the last one; now it is NULL.
    sqlite3_clear_bindings(statement_);
}

std::string Statement::Text(int column) const {
    // The text is fetched before its size, because fetching may convert the value to UTF-8 and the
    // size must be that of the converted text. Using the size also preserves null characters
    // inside it.
    const unsigned char* text = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<std::size_t>(size)) : std::string();
}

std::int64_t Statement::Integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double Statement::Real(int column) const {
    return sqlite3_column_double(statement_, column);
}

std::vector<unsigned char> Statement::Blob(int column) const {
    const auto* bytes = static_cast<const unsigned char*>(sqlite3_column_blob(statement_, column));
    const int size = sqlite3_column_bytes(statement_, column);
    // SQLite returns null for NULL and for a blob of no bytes, and both become an empty vector.
    return bytes ? std::vector<unsigned char>(bytes, bytes + size) : std::vector<unsigned char>();
}

// Tells NULL from an empty text or a zero, which the readers cannot. Ask before reading the
// column: after a type conversion SQLite no longer defines the type it reports.
bool Statement::IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
}

// ===== Database =============================================================

Database::Database(const std::string& path, bool create, int busyTimeoutMs)
    : path_(path), busyTimeoutMs_(busyTimeoutMs > 0 ? busyTimeoutMs : kDefaultBusyTimeoutMs) {
    // The kind of file is settled before SQLite is given the path, so a directory or a foreign
    // file is refused untouched. The error code is passed so that these calls do not throw their
    // own exceptions.
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!std::filesystem::exists(status)) {
        if (!create) {
            throw StandardsError(SPEKTREL_QC_STANDARDS_NO_LIBRARY,
                                 path + ": there is no standards library here yet; adding a standard creates it");
        }
    } else if (!std::filesystem::is_regular_file(status)) {
        throw StandardsError(SPEKTREL_QC_STANDARDS_IO,
                             path + ": not a regular file; give the path of a standards library file");
    } else if (!StartsLikeSqlite(path, std::filesystem::file_size(path, error))) {
        throw StandardsError(SPEKTREL_QC_STANDARDS_NOT_OURS,
                             path + ": not a standards library (not an SQLite database); nothing was changed. "
                                    "Give the path of a standards library, or of a new file");
    }
    // A file no one may write is opened for reading only, even by root: the
    // rule the tool keeps for every file it would change.
    using std::filesystem::perms;
    // A missing file counts as writable because it is about to be created. Mode 0444 has no write
    // bit and is opened for reading; with 0644 the system may still refuse this user, and SQLite
    // then falls back to reading only, so later steps ask the connection itself.
    const bool writable = !std::filesystem::exists(status) ||
                          (status.permissions() & (perms::owner_write | perms::group_write | perms::others_write)) !=
                              perms::none;
    // SQLITE_OPEN_NOMUTEX leaves out SQLite's own locking of the connection, so two threads must
    // not use one Database at the same time.
    const int flags = (writable ? SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) : SQLITE_OPEN_READONLY) |
                      SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (code != SQLITE_OK) {
        // SQLite normally hands back a connection even when opening fails, to carry the error
        // message; a null one means it could not be allocated.
        if (db_ == nullptr) throw StandardsError(SPEKTREL_QC_STANDARDS_NO_MEMORY, path + ": out of memory");
        try {
            Fail(code, "opening it");
        } catch (...) {
            // A constructor that throws gets no destructor call, so the connection has to be
            // closed by hand here and in the block below.
            sqlite3_close(db_);
            throw;
        }
    }
    try {
        sqlite3_extended_result_codes(db_, 1);
        // Set before the first query, so that even the check of the schema waits for another
        // process instead of failing at once.
        sqlite3_busy_timeout(db_, busyTimeoutMs_);
        CheckAndMigrate(create);
        // SQLite keeps this setting per connection, not in the file, and ignores it inside a
        // transaction. It is therefore made on every open, after the migration has committed.
        Execute("PRAGMA foreign_keys = ON");
        KeepWriteAheadLog();
    } catch (...) {
        sqlite3_close(db_);
        throw;
    }
}

Database::~Database() {
    sqlite3_close(db_);
}

void Database::Execute(const char* sql) {
    char* message = nullptr;
    const int code = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    // The message is freed unread, as Fail takes the same text from the connection. Freeing null
    // is allowed.
    sqlite3_free(message);
    if (code != SQLITE_OK) Fail(code, "reading or writing the library");
}

// Runs the body so that all its changes are kept or none. It cannot be nested, since SQLite
// refuses a BEGIN inside an open transaction.
void Database::InTransaction(const std::function<void()>& body) {
    // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here and
    // not halfway through, when a read would have to be upgraded to a write.
    Execute("BEGIN IMMEDIATE");
    try {
        body();
        Execute("COMMIT");
    } catch (...) {
        // A failed COMMIT may have ended the transaction already.
        if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

// Gives several queries one view of the library: what another process commits in between is not
// seen. DEFERRED takes no lock before the first read.
void Database::InReadTransaction(const std::function<void()>& body) {
    Execute("BEGIN DEFERRED");
    try {
        body();
    } catch (...) {
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    Execute("COMMIT");
}

// A library copied from elsewhere, or one of an older version, may be in
// rollback-journal mode; it is put into write-ahead-log mode once it can be
// (the change needs the file to itself, so another process's use postpones it).
void Database::KeepWriteAheadLog() {
    // The mode is recorded in the file, so a connection that cannot write has no way to change it.
    if (sqlite3_db_readonly(db_, "main") == 1) return;
    {
        // The block ends the query before the mode is changed; a statement still active on this
        // connection would stand in the way.
        Statement mode(*this, "PRAGMA journal_mode");
        if (mode.Step() && mode.Text(0) == "wal") return;
    }
    // Called directly and not through Execute so that a refusal is not an error: the library works
    // in its old mode, and the next open tries again.
    sqlite3_exec(db_, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
}

std::int32_t Database::PragmaNumber(const char* pragma) {
    Statement statement(*this, pragma);
    return statement.Step() ? static_cast<std::int32_t>(statement.Integer(0)) : 0;
}

// Ours at this version, ours at an older one (migrated), an empty file (set
// up when creating), or refused.
void Database::CheckAndMigrate(bool create) {
    const std::int32_t current = CurrentSchemaVersion();
    const std::int32_t applicationId = PragmaNumber("PRAGMA application_id");
    std::int32_t version = PragmaNumber("PRAGMA user_version");
    if (applicationId != kStandardsApplicationId) {
        // Both numbers are 0 in a new database, but also in one from a program that never sets
        // them, so the schema must be empty as well. One table is enough to have the file refused.
        const bool empty = applicationId == 0 && version == 0 &&
                           PragmaNumber("SELECT count(*) FROM sqlite_master") == 0;
        if (!empty) {
            throw StandardsError(SPEKTREL_QC_STANDARDS_NOT_OURS,
                                 path_ + ": an SQLite database, but not a standards library; nothing was "
                                         "changed. Give the path of a standards library, or of a new file");
        }
        if (!create) {
            throw StandardsError(SPEKTREL_QC_STANDARDS_NO_LIBRARY,
                                 path_ + ": an empty file, with no standards yet; adding a standard sets it up");
        }
    }
    if (version > current) {
        throw StandardsError(SPEKTREL_QC_STANDARDS_NEWER,
                             path_ + ": written by a newer version of Spektrel (schema version " +
                                 std::to_string(version) + "; this one knows versions up to " +
                                 std::to_string(current) + "); nothing was changed. Use that version or a "
                                 "later one");
    }
    if (version < current) {
        // Asked of the connection and not of the permission bits, because SQLite may have fallen
        // back to reading only.
        if (sqlite3_db_readonly(db_, "main") == 1) {
            throw StandardsError(SPEKTREL_QC_STANDARDS_READ_ONLY,
                                 path_ + ": a standards library of schema version " + std::to_string(version) +
                                     " that must be brought up to version " + std::to_string(current) +
                                     ", but the file cannot be written; nothing was changed. Open it once with "
                                     "write permission, or work on a copy");
        }
        // New files go into write-ahead-log mode before their first table,
        // so that readers never wait for a writer.
        if (version == 0) Execute("PRAGMA journal_mode = WAL");
        // The write lock comes first and the version is read again under it, so two processes
        // opening an old file do not both apply the same steps.
        InTransaction([&] {
            // Another process may have migrated the file since it was read.
            version = PragmaNumber("PRAGMA user_version");
            if (version > current) return;
            // Each step lifts the schema by one version. From version 1 to a current version of 3,
            // steps 1 and 2 run; if another process got there first, none does.
            for (std::int32_t step = version; step < current; ++step) Execute(SchemaStep(step));
            const std::string stamp = "PRAGMA application_id = " + std::to_string(kStandardsApplicationId) +
                                      "; PRAGMA user_version = " + std::to_string(current);
            Execute(stamp.c_str());
        });
    }
}

// Throws in every case, which Step relies on to have no return after it. Call it straight after
// the failed call, as the connection only keeps the message of the latest one.
[[noreturn]] void Database::Fail(int code, const std::string& what) {
    const std::string detail = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
    // Extended codes carry the basic code in their low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517
    // & 0xFF is 5, SQLITE_BUSY.
    switch (code & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw StandardsError(SPEKTREL_QC_STANDARDS_BUSY,
                                 path_ + ": locked by another process for more than " + Seconds(busyTimeoutMs_) +
                                     " while " + what + "; nothing was changed. Try again once it has finished");
        case SQLITE_READONLY:
            throw StandardsError(SPEKTREL_QC_STANDARDS_READ_ONLY,
                                 path_ + ": cannot be written (" + detail + ") while " + what +
                                     "; nothing was changed. Ask for write permission on the file and its "
                                     "folder, or work on a copy");
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            throw StandardsError(SPEKTREL_QC_STANDARDS_CORRUPT,
                                 path_ + ": the database is damaged (" + detail + ") while " + what +
                                     "; nothing was changed. Restore it from a backup, or recover what it "
                                     "holds with: sqlite3 '" + path_ + "' .recover");
        case SQLITE_NOMEM:
            throw StandardsError(SPEKTREL_QC_STANDARDS_NO_MEMORY, path_ + ": out of memory while " + what);
        case SQLITE_FULL:
            throw StandardsError(SPEKTREL_QC_STANDARDS_IO,
                                 path_ + ": the disk is full while " + what + "; nothing was changed");
        case SQLITE_CANTOPEN:
            throw StandardsError(SPEKTREL_QC_STANDARDS_IO,
                                 path_ + ": cannot be opened (" + detail +
                                     "); check that its folder exists and may be written");
        default:
            throw StandardsError(SPEKTREL_QC_STANDARDS_IO,
                                 path_ + ": " + detail + " while " + what + "; nothing was changed");
    }
}

// ===== Values ===============================================================

std::vector<unsigned char> FloatsToBlob(const float* values, std::size_t count) {
    // Four bytes a value, lowest first whatever the machine's own order: 1.0f has the bits
    // 0x3F800000 and is stored as 00 00 80 3F.
    std::vector<unsigned char> bytes(count * 4);
    for (std::size_t i = 0; i < count; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &values[i], 4);
        for (int b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    return bytes;
}

std::vector<float> BlobToFloats(const std::vector<unsigned char>& bytes) {
    // Bytes beyond the last whole value are ignored: 10 bytes give 2 floats.
    std::vector<float> values(bytes.size() / 4);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint32_t bits = 0;
        // Widened before the shift, because a byte of 0x80 or more moved up by 24 would not fit
        // the int it is otherwise promoted to.
        for (int b = 0; b < 4; ++b) bits |= static_cast<std::uint32_t>(bytes[i * 4 + b]) << (8 * b);
        std::memcpy(&values[i], &bits, 4);
    }
    return values;
}

std::vector<unsigned char> DoublesToBlob(const std::vector<double>& values) {
    // The layout of FloatsToBlob with eight bytes a value: 1.0 becomes six zero bytes, then F0 3F.
    // The blob does not say which width it has, so the reader must know.
    std::vector<unsigned char> bytes(values.size() * 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t bits;
        std::memcpy(&bits, &values[i], 8);
        for (int b = 0; b < 8; ++b) bytes[i * 8 + b] = static_cast<unsigned char>(bits >> (8 * b));
    }
    return bytes;
}

std::vector<double> BlobToDoubles(const std::vector<unsigned char>& bytes) {
    std::vector<double> values(bytes.size() / 8);
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::uint64_t bits = 0;
        // The 64-bit cast is essential here, as shifts of 32 and more are undefined on an int.
        for (int b = 0; b < 8; ++b) bits |= static_cast<std::uint64_t>(bytes[i * 8 + b]) << (8 * b);
        std::memcpy(&values[i], &bits, 8);
    }
    return values;
}

// The present time in UTC with milliseconds. Every part has a fixed width, so sorting the texts
// also sorts the times.
std::string UtcNow() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto millis =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
#ifdef _WIN32
    // Both variants fill a structure of the caller's, unlike gmtime with its shared one; they take
    // their arguments in opposite order.
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char buffer[40];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &utc);
    char full[48];
    // Padded to three digits, so 7 ms reads ".007Z"; unpadded, ".7Z" would mean 700 ms.
    std::snprintf(full, sizeof full, "%s.%03dZ", buffer, static_cast<int>(millis));
    return full;
}

}  // namespace spektrel::qc
