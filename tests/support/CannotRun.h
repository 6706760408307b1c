#pragma once
// For a test that cannot run on this machine (no display, a missing font): a skip on a
// developer's machine, a failure in CI (CI=true), so CI never passes without running it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string_view>

namespace garupa_test {

inline bool inCi() {
    const char* ci = std::getenv("CI");
    if (!ci) return false;
    const std::string_view v(ci);
    return !v.empty() && v != "0" && v != "false";
}

}  // namespace garupa_test

// In a TEST body: CANNOT_RUN("no display") returns from the test as a skip, or in CI a failure.
#define CANNOT_RUN(why)                                                       \
    do {                                                                      \
        if (::garupa_test::inCi())                                            \
            GTEST_FAIL() << "cannot run, and CI is set so this fails: " << why; \
        else                                                                  \
            GTEST_SKIP() << why;                                              \
    } while (0)
