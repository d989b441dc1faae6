// The fuzzer's entry for one target, named at build time (PELOX_FUZZ_TARGET).
#include "tests/fuzz/FuzzTarget.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FuzzTarget* target = [] {
        const FuzzTarget* t = FindFuzzTarget(PELOX_FUZZ_TARGET);
        if (!t) std::abort();
        return t;
    }();
    target->parse(data, size);
    return 0;
}
