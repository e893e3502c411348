// Helpers of the standards library tests: a folder of their own, spectra
// files written as measurement software writes them, and SQLite opened
// directly to look at (or damage) what the library wrote.
#ifndef SPEKTREL_TESTS_QC_STANDARDS_SUPPORT_H
#define SPEKTREL_TESTS_QC_STANDARDS_SUPPORT_H

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "spektrel_qc_standards.h"

namespace spektrel::qc::testing {

// A folder under the system's temporary directory, removed with its content.
class TemporaryFolder {
public:
    TemporaryFolder() {
        std::random_device random;
        path_ = std::filesystem::temp_directory_path() / ("spektrel-standards-" + std::to_string(random()));
        std::filesystem::create_directories(path_);
    }
    ~TemporaryFolder() {
        std::error_code error;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, error);
        std::filesystem::remove_all(path_, error);
    }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

inline void WriteText(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The percent value of sample `s` at a wavelength: a smooth curve, different per sample.
inline double PercentValue(int s, double nm) {
    return 5.0 + 7.0 * s + 0.1 * (nm - 360.0) + (s % 2 ? 0.0125 : 0.0);
}

struct FileSample {
    std::string id, name;
};

// A CGATS.17 file in percent from 360 to 750 nm, one line per sample (the
// first data line is line 12), with NAME fields as written, quotes included.
inline std::string CgatsText(const std::vector<FileSample>& samples) {
    std::string text = "CGATS.17\nORIGINATOR\t\"test\"\nNUMBER_OF_FIELDS\t42\nBEGIN_DATA_FORMAT\nSAMPLE_ID\tSAMPLE_NAME";
    for (int nm = 360; nm <= 750; nm += 10) text += "\tSPECTRAL_NM" + std::to_string(nm);
    text += "\nEND_DATA_FORMAT\nNUMBER_OF_SETS\t" + std::to_string(samples.size()) + "\nBEGIN_DATA\n";
    // Line numbers: 1 CGATS, 2 ORIGINATOR, 3 NUMBER_OF_FIELDS, 4 BEGIN_DATA_FORMAT, 5 fields,
    // 6 END_DATA_FORMAT, 7 NUMBER_OF_SETS, 8 BEGIN_DATA, 9 first sample.
    for (std::size_t s = 0; s < samples.size(); ++s) {
        text += samples[s].id + "\t" + samples[s].name;
        for (int nm = 360; nm <= 750; nm += 10) {
            char value[32];
            std::snprintf(value, sizeof value, "%.4f", PercentValue(static_cast<int>(s), nm));
            text += std::string("\t") + value;
        }
        text += "\n";
    }
    return text + "END_DATA\n";
}
inline constexpr std::size_t kFirstDataLine = 9;

// SQLite opened beside the library, for looking at its files.
class RawDatabase {
public:
    explicit RawDatabase(const std::string& path) {
        if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) ADD_FAILURE() << sqlite3_errmsg(db_);
    }
    ~RawDatabase() { sqlite3_close(db_); }
    RawDatabase(const RawDatabase&) = delete;
    RawDatabase& operator=(const RawDatabase&) = delete;

    void Execute(const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << (message ? message : "");
        }
        sqlite3_free(message);
    }
    // The first column of the first row, as text.
    std::string Value(const std::string& sql) {
        sqlite3_stmt* statement = nullptr;
        std::string value;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            if (text) value = reinterpret_cast<const char*>(text);
        }
        sqlite3_finalize(statement);
        return value;
    }
    sqlite3* Handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// An open library handle, closed at the end of the scope.
struct Library {
    spektrel_qc_standards* handle;
    Library(const std::string& path, bool create, int busyMs = 0)
        : handle(spektrel_qc_standards_open(path.c_str(), create ? 1 : 0, busyMs)) {}
    ~Library() { spektrel_qc_standards_close(handle); }
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;
    int Status() const { return spektrel_qc_standards_status(handle); }
    std::string Message() const { return spektrel_qc_standards_message(handle); }
    std::vector<std::string> Names() {
        std::vector<std::string> names;
        const long count = spektrel_qc_standards_list(handle);
        for (long i = 0; i < count; ++i) names.push_back(spektrel_qc_standards_listed_name(handle, i));
        return names;
    }
};

// 36 reflectance factors of a flat grey.
inline std::vector<float> Grey(float factor) {
    return std::vector<float>(SPEKTREL_QC_STANDARDS_BANDS, factor);
}

}  // namespace spektrel::qc::testing

#endif
