// A byte source that hands out its bytes a few at a time, as a pipe may.
#ifndef SPEKTREL_TESTS_READERS_TRICKLE_BYTES_H
#define SPEKTREL_TESTS_READERS_TRICKLE_BYTES_H

#include <algorithm>
#include <cstring>
#include <string>

#include "input.h"

namespace spektrel::readers::testing {

class TrickleBytes final : public ByteSource {
public:
    TrickleBytes(std::string bytes, std::size_t step) : bytes_(std::move(bytes)), step_(step) {}
    std::size_t Read(char* buffer, std::size_t size) override {
        const std::size_t count = std::min({size, step_, bytes_.size() - at_});
        std::memcpy(buffer, bytes_.data() + at_, count);
        at_ += count;
        return count;
    }

private:
    std::string bytes_;
    std::size_t step_;
    std::size_t at_ = 0;
};

}  // namespace spektrel::readers::testing

#endif
