// Handing a message and a status across the C interface of the host layer.
#ifndef SPEKTREL_HOST_MESSAGES_H
#define SPEKTREL_HOST_MESSAGES_H

#include <cstddef>
#include <exception>
#include <new>
#include <string>

#include "rule_message.h"
#include "spektrel_host.h"

namespace spektrel::host {

// The message into the caller's buffer: the host layer's one copy.
inline void PutMessage(char* buffer, std::size_t size, const std::string& message) {
    spektrel_host::CopyMessage(message, buffer, size);
}

// Runs `work` (which returns a warning text or ""), turning what it throws
// into a status and a message: no exception leaves the C interface.
template <typename Work>
int32_t Guarded(char* message, std::size_t messageSize, Work&& work) {
    try {
        const std::string warning = work();
        PutMessage(message, messageSize, warning);
        return warning.empty() ? SPEKTREL_HOST_ACCEPTED : SPEKTREL_HOST_WARNING;
    } catch (const std::bad_alloc&) {
        PutMessage(message, messageSize, "out of memory");
    } catch (const std::exception& error) {
        PutMessage(message, messageSize, error.what());
    }
    return SPEKTREL_HOST_REFUSED;
}

}  // namespace spektrel::host

#endif
