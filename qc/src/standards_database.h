// The SQLite file of a standards library: opening it as ours (application
// id, schema version, migrations), statements with bound parameters, one
// transaction per change, and SQLite's faults as statuses with messages
// that say what is wrong and how to go on.
#ifndef SPEKTREL_QC_STANDARDS_DATABASE_H
#define SPEKTREL_QC_STANDARDS_DATABASE_H

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace spektrel::qc {

// A fault of the standards library: a SPEKTREL_QC_STANDARDS_* status and the whole message.
class StandardsError : public std::runtime_error {
public:
    StandardsError(int status, const std::string& message) : std::runtime_error(message), status_(status) {}
    int Status() const noexcept { return status_; }

private:
    int status_;
};

// "SpkS": the application id every standards library carries in its header.
inline constexpr std::int32_t kStandardsApplicationId = 0x53706B53;

// The schema version this build writes and reads.
std::int32_t CurrentSchemaVersion();

// The statements that bring a schema from version `from` to `from + 1`.
const char* SchemaStep(std::int32_t from);

class Database;

// One prepared statement; parameters are bound, never spliced into the SQL.
class Statement {
public:
    Statement(Database& database, const char* sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    Statement& Bind(int index, std::string_view text);
    Statement& Bind(int index, std::int64_t number);
    Statement& Bind(int index, double number);
    Statement& BindBlob(int index, const std::vector<unsigned char>& bytes);
    Statement& BindNull(int index);
    // True while there is a row; false once done. A fault is a StandardsError.
    bool Step();
    // Runs a statement that returns no rows, then makes it ready to run again.
    void Run();
    void Reset();

    std::string Text(int column) const;
    std::int64_t Integer(int column) const;
    double Real(int column) const;
    std::vector<unsigned char> Blob(int column) const;
    bool IsNull(int column) const;

private:
    Database& database_;
    sqlite3_stmt* statement_ = nullptr;
};

// An open library file.
class Database {
public:
    // Opens `path`, creating it when `create` (the folder must exist), and
    // checks that it is a standards library of this schema version or an
    // older one, which is migrated in one transaction. StandardsError
    // otherwise, the file unchanged.
    Database(const std::string& path, bool create, int busyTimeoutMs);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::string& Path() const { return path_; }
    sqlite3* Handle() { return db_; }

    // Runs SQL without parameters.
    void Execute(const char* sql);
    // Runs `body` in one write transaction, taken at once (BEGIN IMMEDIATE,
    // so that two writers wait for each other instead of failing halfway),
    // committed when it returns and rolled back when it throws.
    void InTransaction(const std::function<void()>& body);
    // Runs `body` on one snapshot of the file (a read transaction).
    void InReadTransaction(const std::function<void()>& body);

    // Throws the StandardsError for SQLite result `code` while doing `what`.
    [[noreturn]] void Fail(int code, const std::string& what);

private:
    void CheckAndMigrate(bool create);
    void KeepWriteAheadLog();
    std::int32_t PragmaNumber(const char* pragma);

    std::string path_;
    sqlite3* db_ = nullptr;
    int busyTimeoutMs_ = 0;
};

// Little-endian bytes of floats and doubles, the same on every platform.
std::vector<unsigned char> FloatsToBlob(const float* values, std::size_t count);
std::vector<float> BlobToFloats(const std::vector<unsigned char>& bytes);
std::vector<unsigned char> DoublesToBlob(const std::vector<double>& values);
std::vector<double> BlobToDoubles(const std::vector<unsigned char>& bytes);

// Now as ISO 8601 UTC with milliseconds: "2027-01-01T18:30:00.125Z".
std::string UtcNow();

}  // namespace spektrel::qc

#endif
