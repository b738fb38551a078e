#pragma once
// How a test ends when an outside tool it needs (ffmpeg, nginx, openssl, ...) is missing: skipped on a
// developer's machine, failed under CI=true, where scripts/deps installs every tool and a missing one
// would otherwise leave the run green with the check gone.

#include <gtest/gtest.h>

namespace testing_support {

// Whether the environment has CI=true.
bool onCi();

// The result a missing tool gives, and the note that goes before its reason.
::testing::TestPartResult::Type missingToolResult();
const char* missingToolNote();
// The note before the reason this machine cannot check what a test promises (a system limit below what
// the test needs, a build without the hooks it watches through); the result is a missing tool's.
const char* uncheckableNote();

}  // namespace testing_support

// Ends the test for a missing tool like GTEST_SKIP() does (the reason streams after it), but fails it
// under CI=true.
#define SKIP_FOR_MISSING_TOOL()                                                        \
    return GTEST_MESSAGE_AT_(__FILE__, __LINE__, ::testing_support::missingToolNote(), \
                             ::testing_support::missingToolResult())

// Ends a test whose promise this machine cannot check like GTEST_SKIP() does (the reason streams after
// it), but fails it under CI=true: a guarantee left unchecked there would pass as held.
#define SKIP_FOR_UNCHECKABLE()                                                         \
    return GTEST_MESSAGE_AT_(__FILE__, __LINE__, ::testing_support::uncheckableNote(), \
                             ::testing_support::missingToolResult())
