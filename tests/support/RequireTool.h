#pragma once
// Tests that need an outside tool or a display. On a developer's machine without it they skip;
// under CI (CI=true), where the deps script installs every tool the tests use, they fail, so a
// test can never pass there without having run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

inline bool ZefTestsRunUnderCi()
{
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// In a test body: ZEF_REQUIRE(HaveTool("xmllint"), "xmllint is not installed");
#define ZEF_REQUIRE(condition, what)                                                                                   \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            if (ZefTestsRunUnderCi())                                                                                  \
                FAIL() << "needed under CI: " << (what);                                                               \
            GTEST_SKIP() << (what);                                                                                    \
        }                                                                                                              \
    } while (0)
