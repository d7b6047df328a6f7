#pragma once

#include <cstdio>
#include <cstdlib>

// A broken invariant is a finding like a crash: the fuzzer keeps the input that broke it.
#define CHECK(condition)                                                                                       \
    do {                                                                                                       \
        if (!(condition)) {                                                                                    \
            std::fprintf(stderr, "check failed: %s (line %d)\n", #condition, __LINE__);                        \
            std::abort();                                                                                      \
        }                                                                                                      \
    } while (false)
