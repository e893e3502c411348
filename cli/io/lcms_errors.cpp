#include "lcms_errors.h"

#include <lcms2.h>

namespace spektrel::cli {
namespace {

// LittleCMS calls the handler on the thread that failed, so each thread
// keeps its own message (large files are read on several threads).
std::string& LastMessage() {
    static thread_local std::string message;
    return message;
}

// LittleCMS error callback: keeps the first message of a failure, which
// names the cause; later ones only say that loading stopped.
void CaptureLcmsError(cmsContext, cmsUInt32Number, const char* text) {
    if (LastMessage().empty() && text != nullptr) {
        std::string message = text;
        while (!message.empty() &&
               (message.back() == '\n' || message.back() == '\r' || message.back() == ' ')) {
            message.pop_back();
        }
        LastMessage() = message;
    }
}

}  // namespace

// Routes LittleCMS messages into the capture instead of letting them go unseen.
void InstallLcmsErrorHandler() {
    static bool installed = false;
    if (installed) return;
    cmsSetLogErrorHandler(CaptureLcmsError);
    installed = true;
}

// Empties the capture before a LittleCMS call.
void ClearLcmsError() {
    LastMessage().clear();
}

// The captured message.
std::string LastLcmsError() {
    return LastMessage();
}

}  // namespace spektrel::cli
