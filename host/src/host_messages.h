// Handing a message and a status across the C interface of the host layer.
#ifndef SPEKTREL_HOST_MESSAGES_H
#define SPEKTREL_HOST_MESSAGES_H

#include <cstddef>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "spektrel_host.h"

namespace spektrel::host {

// Copies the message into the caller's buffer, cut to fit and never inside a
// UTF-8 sequence; nothing when there is no buffer.
inline void PutMessage(char* buffer, std::size_t size, const std::string& message) {
    if (buffer == nullptr || size == 0) return;
    std::size_t length = message.size() < size - 1 ? message.size() : size - 1;
    if (length < message.size()) {
        while (length > 0 && (static_cast<unsigned char>(message[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(buffer, message.data(), length);
    buffer[length] = '\0';
}

// Runs `work` (which returns a warning text or ""), turning what it throws
// into a status and a message: no exception leaves the C interface.
template <typename Work>
int32_t Guarded(char* message, std::size_t messageSize, Work&& work) {
    try {
        const std::string warning = work();
        PutMessage(message, messageSize, warning);
        return warning.empty() ? SPEKTREL_HOST_OK : SPEKTREL_HOST_WARNING;
    } catch (const std::bad_alloc&) {
        PutMessage(message, messageSize, "out of memory");
    } catch (const std::exception& error) {
        PutMessage(message, messageSize, error.what());
    }
    return SPEKTREL_HOST_REFUSED;
}

}  // namespace spektrel::host

#endif
