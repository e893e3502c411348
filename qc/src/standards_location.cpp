// Where a user's standards library lies when no path is given: the XDG base
// directory for data (on Windows the local application data folder).
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "spektrel_qc_standards.h"

namespace {

// The folder that holds the default library, or "" when the environment names none.
std::string DefaultFolder() {
#ifdef _WIN32
    const char* local = std::getenv("LOCALAPPDATA");
    if (local != nullptr && *local != '\0') return std::string(local) + "\\spektrel";
    return "";
#else
    // An XDG_DATA_HOME that is not absolute is to be ignored.
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data != nullptr && data[0] == '/') return std::string(data) + "/spektrel";
    const char* home = std::getenv("HOME");
    if (home != nullptr && *home != '\0') return std::string(home) + "/.local/share/spektrel";
    return "";
#endif
}

}  // namespace

extern "C" SPEKTREL_QC_API const char* spektrel_qc_standards_default_path(int create_folder) {
    thread_local std::string path;
    path.clear();
    try {
        const std::string folder = DefaultFolder();
        if (folder.empty()) return path.c_str();
        if (create_folder != 0) {
            std::error_code error;
            std::filesystem::create_directories(folder, error);
            if (error) return path.c_str();
        }
#ifdef _WIN32
        path = folder + "\\standards.db";
#else
        path = folder + "/standards.db";
#endif
    } catch (...) {
        path.clear();
    }
    return path.c_str();
}
