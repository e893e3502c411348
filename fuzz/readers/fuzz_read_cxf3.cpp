// The CxF3 reader on any bytes: read to the end or refused, never a crash.
#include <cstddef>
#include <cstdint>

#include "read_all.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    spektrel_fuzz::ReadAll(data, size, spektrel::readers::Format::Cxf3);
    return 0;
}
