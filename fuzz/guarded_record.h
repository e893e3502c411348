// A caller's record as a host lays it out in its own memory, with guard bytes
// on both sides. The library may read and write only inside the record: the
// guards are filled with a pattern that must survive every call and, under
// AddressSanitizer, are poisoned so that a stray read traps at once.
#ifndef SPEKTREL_FUZZ_GUARDED_RECORD_H
#define SPEKTREL_FUZZ_GUARDED_RECORD_H

#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__has_feature)
#  if __has_feature(address_sanitizer)
#    define SPEKTREL_FUZZ_ASAN 1
#  endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#  define SPEKTREL_FUZZ_ASAN 1
#endif
#if defined(SPEKTREL_FUZZ_ASAN)
#  include <sanitizer/asan_interface.h>
#endif

// An invariant the library promises: on violation the fuzzer stops here,
// with the condition in its report.
#define FUZZ_REQUIRE(condition)                                                      \
    do {                                                                             \
        if (!(condition)) {                                                          \
            std::fprintf(stderr, "%s:%d: invariant violated: %s\n", __FILE__, __LINE__, \
                         #condition);                                                \
            __builtin_trap();                                                        \
        }                                                                            \
    } while (0)

namespace spektrel_fuzz {

template <typename Record>
class GuardedRecord {
public:
    static constexpr size_t kGuardBytes = 64;
    static constexpr unsigned char kGuardPattern = 0xA5;

    // The record starts as a copy of `initial`.
    explicit GuardedRecord(const Record& initial) {
        block_ = static_cast<unsigned char*>(std::malloc(2 * kGuardBytes + sizeof(Record)));
        if (block_ == nullptr) std::abort();
        std::memset(block_, kGuardPattern, kGuardBytes);
        std::memcpy(block_ + kGuardBytes, &initial, sizeof(Record));
        std::memset(block_ + kGuardBytes + sizeof(Record), kGuardPattern, kGuardBytes);
        Poison();
    }

    // Lifts the poison before the block goes back to the allocator.
    ~GuardedRecord() {
        Unpoison();
        std::free(block_);
    }

    GuardedRecord(const GuardedRecord&) = delete;
    GuardedRecord& operator=(const GuardedRecord&) = delete;

    // The record itself, as the library is handed it.
    Record* get() { return reinterpret_cast<Record*>(block_ + kGuardBytes); }
    const Record* get() const { return reinterpret_cast<const Record*>(block_ + kGuardBytes); }

    // The record's bytes, as raw memory.
    const unsigned char* bytes() const { return block_ + kGuardBytes; }

    // Whether the record still holds exactly these bytes.
    bool Holds(const Record& expected) const {
        return std::memcmp(bytes(), &expected, sizeof(Record)) == 0;
    }

    // Whether bytes [first, first + count) of the record equal those of `expected`.
    bool HoldsRange(const Record& expected, size_t first, size_t count) const {
        return std::memcmp(bytes() + first, reinterpret_cast<const unsigned char*>(&expected) + first,
                           count) == 0;
    }

    // Whether both guards still hold nothing but the pattern.
    bool GuardsIntact() {
        Unpoison();
        bool intact = true;
        const unsigned char* after = block_ + kGuardBytes + sizeof(Record);
        for (size_t i = 0; i < kGuardBytes; ++i) {
            if (block_[i] != kGuardPattern || after[i] != kGuardPattern) intact = false;
        }
        Poison();
        return intact;
    }

private:
    // Makes every access to the guards an AddressSanitizer error.
    void Poison() {
#if defined(SPEKTREL_FUZZ_ASAN)
        ASAN_POISON_MEMORY_REGION(block_, kGuardBytes);
        ASAN_POISON_MEMORY_REGION(block_ + kGuardBytes + sizeof(Record), kGuardBytes);
#endif
    }

    // Makes the whole block accessible again.
    void Unpoison() {
#if defined(SPEKTREL_FUZZ_ASAN)
        ASAN_UNPOISON_MEMORY_REGION(block_, 2 * kGuardBytes + sizeof(Record));
#endif
    }

    unsigned char* block_ = nullptr;
};

// Spectrum36 as a record of its own, so that it can be guarded like the others.
struct SpectrumRecord {
    float values[36];
};

}  // namespace spektrel_fuzz

#endif
