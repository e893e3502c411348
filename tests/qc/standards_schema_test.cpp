// The library file: set up new, an older schema brought up to date, and
// every file that is not ours, newer, damaged, read-only or locked refused
// with its bytes unchanged.
#include <sys/stat.h>

#include "standards_test_support.h"

namespace spektrel::qc::testing {
namespace {

// The same number as 1399876435, which the SQL texts in this file write in decimal. The two forms
// must stay equal, or the hand-made old files would no longer be taken for a library.
constexpr int kApplicationId = 0x53706B53;

// The schema of version 1, as files of that version hold it.
constexpr const char* kVersion1 = R"sql(
PRAGMA application_id = 1399876435;
CREATE TABLE standards (
    id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,
    spectrum BLOB NOT NULL CHECK (length(spectrum) = 144), native_wavelengths BLOB, native_values BLOB,
    native_divisor REAL NOT NULL DEFAULT 1, source_file TEXT NOT NULL DEFAULT '',
    source_format TEXT NOT NULL DEFAULT '', source_id TEXT NOT NULL DEFAULT '',
    source_name TEXT NOT NULL DEFAULT '', source_line INTEGER NOT NULL DEFAULT 0,
    added_at TEXT NOT NULL, illuminants TEXT NOT NULL, tolerances TEXT NOT NULL DEFAULT '');
INSERT INTO standards (name, spectrum, added_at, illuminants, tolerances)
    VALUES ('Old white', zeroblob(144), '2026-03-01T10:00:00.000Z', 'D65/10', 'de00<=1');
PRAGMA user_version = 1;
)sql";

TEST(StandardsSchema, ANewFileIsOursAtTheCurrentVersionInWriteAheadLogMode) {
    TemporaryFolder folder;
    const std::string path = folder.File("new.db");
    {
        // The library is closed at the end of this block, so the checks below see what it left in
        // the file.
        Library library(path, true);
        ASSERT_EQ(library.Status(), SPEKTREL_QC_STANDARDS_OK) << library.Message();
    }
    RawDatabase raw(path);
    EXPECT_EQ(raw.Value("PRAGMA application_id"), std::to_string(kApplicationId));
    // Taken from the library and not written as a number, so the test holds when the schema
    // version rises.
    EXPECT_EQ(raw.Value("PRAGMA user_version"), std::to_string(spektrel_qc_standards_schema_version()));
    // SQLite keeps this mode in the file, so a fresh connection reports it too.
    EXPECT_EQ(raw.Value("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.Value("SELECT count(*) FROM sqlite_master WHERE name IN ('standards', 'verdicts', 'verdict_values')"), "3");
}

TEST(StandardsSchema, OpeningWithoutCreatingLeavesNoFile) {
    TemporaryFolder folder;
    const std::string path = folder.File("absent.db");
    // With false the library may only open an existing file. SQLite by itself would create one,
    // which the last check rules out.
    Library library(path, false);
    EXPECT_EQ(library.Status(), SPEKTREL_QC_STANDARDS_NO_LIBRARY);
    EXPECT_NE(library.Message().find("adding a standard creates it"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(StandardsSchema, AnOlderVersionIsMigratedKeepingItsStandards) {
    TemporaryFolder folder;
    const std::string path = folder.File("old.db");
    {
        RawDatabase raw(path);
        // The block closes the raw connection before the library opens the file and migrates it.
        raw.Execute(kVersion1);
    }
    {
        Library library(path, false);
        ASSERT_EQ(library.Status(), SPEKTREL_QC_STANDARDS_OK) << library.Message();
        EXPECT_EQ(library.Names(), std::vector<std::string>{"Old white"});
        // What version 2 adds works at once.
        spektrel_qc_recording* recording = spektrel_qc_standards_begin_recording(library.handle, "B1");
        const char* column = "de00";
        const double value = 0.4;
        EXPECT_EQ(spektrel_qc_recording_add(recording, "Old white", "S1", "", "", "pass", "", 1, &column, &value), 0);
        EXPECT_EQ(spektrel_qc_recording_commit(recording), SPEKTREL_QC_STANDARDS_OK) << library.Message();
        spektrel_qc_recording_free(recording);
    }
    RawDatabase raw(path);
    EXPECT_EQ(raw.Value("PRAGMA user_version"), std::to_string(spektrel_qc_standards_schema_version()));
    EXPECT_EQ(raw.Value("PRAGMA journal_mode"), "wal");
    // The old row is still there with its own tolerances, not replaced by a default.
    EXPECT_EQ(raw.Value("SELECT tolerances FROM standards"), "de00<=1");
    EXPECT_EQ(raw.Value("SELECT count(*) FROM verdicts"), "1");
}

// Each refused file keeps every byte it had.
TEST(StandardsSchema, FilesThatAreNotOursNewerOrDamagedAreRefusedUnchanged) {
    TemporaryFolder folder;
    struct Case {
        const char* what;
        // Builds the file at the given path. It must leave no connection open, because the bytes
        // are read as soon as it returns.
        std::function<void(const std::string&)> make;
        int status;
        const char* part;
    };
    const std::vector<float> grey = Grey(0.5f);
    const Case cases[] = {
        {"a text file", [](const std::string& path) { WriteText(path, "SAMPLE_ID,380\nA,1\n"); },
         SPEKTREL_QC_STANDARDS_NOT_OURS, "not an SQLite database"},
        {"another application's database",
         [](const std::string& path) {
             // The table has the right name, but the application id was not set, so the name alone
             // must not make it a library.
             RawDatabase raw(path);
             raw.Execute("CREATE TABLE standards (name TEXT); INSERT INTO standards VALUES ('x')");
         },
         SPEKTREL_QC_STANDARDS_NOT_OURS, "not a standards library"},
        {"another application id",
         [](const std::string& path) {
             RawDatabase raw(path);
             raw.Execute("PRAGMA application_id = 42; CREATE TABLE t (x)");
         },
         SPEKTREL_QC_STANDARDS_NOT_OURS, "not a standards library"},
        {"a newer version",
         [](const std::string& path) {
             { Library library(path, true); }
             // The library made a current file and is closed by now; only the version number is
             // then raised.
             RawDatabase raw(path);
             raw.Execute("PRAGMA user_version = 99");
         },
         SPEKTREL_QC_STANDARDS_NEWER, "schema version 99"},
        {"a damaged header",
         [&](const std::string& path) {
             {
                 // Closed before the bytes are read: when its last connection closes, SQLite moves
                 // the write-ahead log into the main file.
                 Library library(path, true);
                 spektrel_qc_standards_add_spectrum(library.handle, "Grey", grey.data(), nullptr);
             }
             std::string bytes = ReadBytes(path);
             // The first 16 bytes are the text that marks an SQLite file. They stay, so the file
             // counts as a damaged database and not as some other kind of file.
             for (std::size_t i = 16; i < 100; ++i) bytes[i] = '\xA5';  // page size, counters, schema cookie
             WriteText(path, bytes);
         },
         SPEKTREL_QC_STANDARDS_CORRUPT, ".recover"},
        {"a damaged table",
         [&](const std::string& path) {
             {
                 Library library(path, true);
                 // 40 spectra of 144 bytes are 5760 bytes, more than one page of 4096, so the rows
                 // lie well past the first page.
                 for (int i = 0; i < 40; ++i) {
                     spektrel_qc_standards_add_spectrum(library.handle, ("Grey " + std::to_string(i)).c_str(),
                                                        grey.data(), nullptr);
                 }
             }
             std::string bytes = ReadBytes(path);
             // Leaves the first 4096 bytes as they are, with the header and the schema. Opening
             // can therefore succeed, and the damage shows once the rows are read.
             for (std::size_t i = 4096; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7);
             WriteText(path, bytes);
         },
         SPEKTREL_QC_STANDARDS_CORRUPT, "damaged"},
    };
    for (const Case& c : cases) {
        const std::string path = folder.File(std::string(c.what) + ".db");
        c.make(path);
        const std::string before = ReadBytes(path);
        {
            // Creating is allowed here, so a refused file must also not be replaced by a new
            // library.
            Library library(path, true);
            int status = library.Status();
            std::string message = library.Message();
            // Damage deeper in the file shows when the library is read.
            if (status == SPEKTREL_QC_STANDARDS_OK) {
                // -1 reports the failure, which must not look like an empty library with a count
                // of 0. The status and message are then taken again, since those from opening said
                // OK.
                EXPECT_EQ(spektrel_qc_standards_list(library.handle), -1) << c.what;
                status = library.Status();
                message = library.Message();
                EXPECT_EQ(spektrel_qc_standards_add_spectrum(library.handle, "New", grey.data(), nullptr), c.status);
            }
            EXPECT_EQ(status, c.status) << c.what << ": " << message;
            EXPECT_NE(message.find(c.part), std::string::npos) << c.what << ": " << message;
            EXPECT_NE(message.find(path), std::string::npos) << message;
        }
        // Compared after the library is closed, so a write made while closing would be noticed as
        // well.
        EXPECT_EQ(ReadBytes(path), before) << c.what;
    }
}

// A file no one may write (even root, who could) is read but never changed.
TEST(StandardsSchema, AReadOnlyFileIsReadButNotChanged) {
    TemporaryFolder folder;
    const std::string path = folder.File("shared.db");
    const std::vector<float> grey = Grey(0.5f);
    {
        Library library(path, true);
        spektrel_qc_standards_add_spectrum(library.handle, "Grey", grey.data(), nullptr);
    }
    // The block above has closed the library, so its standard is in the file before the write
    // permission goes.
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    const std::string before = ReadBytes(path);
    {
        Library library(path, true);
        ASSERT_EQ(library.Status(), SPEKTREL_QC_STANDARDS_OK) << library.Message();
        EXPECT_EQ(library.Names(), std::vector<std::string>{"Grey"});
        EXPECT_EQ(spektrel_qc_standards_add_spectrum(library.handle, "New", grey.data(), nullptr),
                  SPEKTREL_QC_STANDARDS_READ_ONLY);
        EXPECT_NE(library.Message().find("write permission"), std::string::npos) << library.Message();
        // Removing is refused like adding, although the name exists.
        EXPECT_EQ(spektrel_qc_standards_remove(library.handle, "Grey"), SPEKTREL_QC_STANDARDS_READ_ONLY);
    }
    EXPECT_EQ(ReadBytes(path), before);

    // An older read-only file cannot be brought up to date and says so.
    const std::string old = folder.File("old.db");
    {
        RawDatabase raw(old);
        // One column is enough, because this file is refused and not migrated. The id and the
        // version are what make it an older library.
        raw.Execute("PRAGMA application_id = 1399876435; CREATE TABLE standards (name TEXT); PRAGMA user_version = 1");
    }
    ASSERT_EQ(chmod(old.c_str(), 0444), 0);
    Library library(old, false);
    EXPECT_EQ(library.Status(), SPEKTREL_QC_STANDARDS_READ_ONLY);
    EXPECT_NE(library.Message().find("brought up to version"), std::string::npos) << library.Message();
}

// A writer that cannot get the file within the busy timeout changes nothing.
TEST(StandardsSchema, ALockedFileGivesBusyAfterTheTimeout) {
    TemporaryFolder folder;
    const std::string path = folder.File("locked.db");
    const std::vector<float> grey = Grey(0.5f);
    // The last argument is the busy timeout in milliseconds, which the message repeats. It is
    // short so that the test does not wait long.
    Library library(path, true, 200);
    ASSERT_EQ(library.Status(), SPEKTREL_QC_STANDARDS_OK);
    RawDatabase other(path);
    // Taken after the library has opened, so the lock meets the add and not the setting up. In
    // write-ahead log mode it keeps other writers out, though not readers.
    other.Execute("BEGIN EXCLUSIVE");
    EXPECT_EQ(spektrel_qc_standards_add_spectrum(library.handle, "Grey", grey.data(), nullptr),
              SPEKTREL_QC_STANDARDS_BUSY);
    EXPECT_NE(library.Message().find("locked by another process for more than 200 ms"), std::string::npos)
        << library.Message();
    other.Execute("ROLLBACK");
    // The add that timed out left no row. The same handle can then write once the lock is gone,
    // with no need to open the library again.
    EXPECT_TRUE(library.Names().empty());
    EXPECT_EQ(spektrel_qc_standards_add_spectrum(library.handle, "Grey", grey.data(), nullptr),
              SPEKTREL_QC_STANDARDS_OK);
}

}  // namespace
}  // namespace spektrel::qc::testing
