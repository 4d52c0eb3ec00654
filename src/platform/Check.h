// QVT_CHECK: the one invariant check of the project. It stops the process with the failed
// condition and its place when an invariant the code relies on does not hold; it is not for
// input validation (bad input gets a Result or a bridge error).
#pragma once

#include <cstdio>
#include <cstdlib>

#define QVT_CHECK(cond)                                                                   \
    do {                                                                                  \
        if (!(cond)) {                                                                    \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                                 \
        }                                                                                 \
    } while (0)
