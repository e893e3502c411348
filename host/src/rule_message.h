// The message of a refused value, into the caller's buffer of a C interface.
#ifndef SPEKTREL_HOST_RULE_MESSAGE_H
#define SPEKTREL_HOST_RULE_MESSAGE_H

#include <cstddef>
#include <cstring>
#include <string>

namespace spektrel_host {

// Copies `text`, cut to `size` - 1 bytes (never inside a UTF-8 sequence) and
// NUL-terminated; nothing for a null or empty buffer.
inline void CopyMessage(const std::string& text, char* buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return;
    std::size_t length = text.size() < size - 1 ? text.size() : size - 1;
    if (length < text.size()) {
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
    }
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
}

}  // namespace spektrel_host

#endif
