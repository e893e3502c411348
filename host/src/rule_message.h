// The message of a refused value, into the caller's buffer of a C interface.
#ifndef SPEKTREL_HOST_RULE_MESSAGE_H
#define SPEKTREL_HOST_RULE_MESSAGE_H

#include <cstddef>
#include <cstring>
#include <string>

namespace spektrel_host {

// Copies `text`, cut to `size` - 1 bytes and NUL-terminated; nothing for a null or empty buffer.
inline void CopyMessage(const std::string& text, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return;
    const std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}  // namespace spektrel_host

#endif
