#include "spektrel_host_descriptors.hpp"

#include <unistd.h>

#include <cerrno>

namespace spektrel::host {

// A write may take fewer bytes than asked (a pipe, a full disk reached part
// way, a signal after some bytes): the rest is written again until all of it
// is in or the system refuses.
bool WriteAll(int descriptor, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(descriptor, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

}  // namespace spektrel::host
