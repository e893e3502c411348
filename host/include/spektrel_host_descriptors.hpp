// Writing to open file descriptors. Part of the C++ interface of the static
// host library, never installed: the command-line tool writes its results to
// standard output and to files copied in place with the same loop that the
// host layer writes its new record files with.
#ifndef SPEKTREL_HOST_DESCRIPTORS_HPP
#define SPEKTREL_HOST_DESCRIPTORS_HPP

#include <cstddef>

namespace spektrel::host {

// Writes all bytes to a descriptor, retrying after short writes and signals;
// false with errno set on failure.
bool WriteAll(int descriptor, const char* data, std::size_t size);

}  // namespace spektrel::host

#endif
