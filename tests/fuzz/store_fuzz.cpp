// libFuzzer entry point; built only by the fuzz preset (scripts/fuzz.sh).
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
    const std::string wrong = throng::fuzz::store({reinterpret_cast<const char*>(data), size});
    if (!wrong.empty()) {
        std::fprintf(stderr, "fuzz store: %s\n", wrong.c_str());
        std::abort();
    }
    return 0;
}
