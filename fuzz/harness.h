// What every fuzz target does around its export: decides from one rarely set
// byte which pointer arguments go missing, keeps the library's state as it
// was before the first input, checks after the call that no guard was touched
// and that the library's own state is as before, and calls again on a fresh
// copy to see the same code and the same bits.
#ifndef SPEKTREL_FUZZ_HARNESS_H
#define SPEKTREL_FUZZ_HARNESS_H

#include <cstdint>

#include "guarded_record.h"
#include "library_state.h"
#include "spektrel.h"

namespace spektrel_fuzz {

// Which of `count` pointer arguments (at most 4) an input leaves out: none
// unless the byte is 0xF0 plus a mask below 2^count, whose bit k leaves out
// pointer k. Rare, so that most inputs compute.
class MissingPointers {
public:
    MissingPointers(uint8_t byte, int count)
        : mask_((byte & 0xF0) == 0xF0 && (byte & 0x0F) < (1 << count) ? (byte & 0x0F) : 0) {}

    // Whether pointer k is left out.
    bool operator[](int pointer) const { return ((mask_ >> pointer) & 1) != 0; }

    // Whether any pointer is left out.
    bool Any() const { return mask_ != 0; }

private:
    int mask_;
};

// The library's writable state as it was before the first input (taken by
// TakeStateAtLoad in LLVMFuzzerInitialize); no computation may change it.
inline LibraryState& StateAtLoad() {
    static LibraryState state;
    return state;
}

// Takes StateAtLoad() as the library's state is now.
inline void TakeStateAtLoad() { TakeLibraryState(StateAtLoad()); }

// Whether the guards of every record survived the call.
template <typename... Records>
bool AllGuardsIntact(GuardedRecord<Records>&... records) {
    return (records.GuardsIntact() && ...);
}

// Calls `call` once more with a fresh guarded copy of `original`, and whether
// it returns `code` and leaves exactly the bytes `written` in the copy: the
// same input gives the same bits.
template <typename Record, typename Call>
bool RepeatGivesSameBits(const Record& original, const Record& written, ResultCode code, Call call) {
    GuardedRecord<Record> again(original);
    return call(again.get()) == code && again.Holds(written);
}

}  // namespace spektrel_fuzz

#endif
