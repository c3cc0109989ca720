// The runtime's 32-bit reading of a number from text.
#include <gtest/gtest.h>

#include "host/runtime_numbers.h"
#include "support/atol_cases.h"

namespace {

TEST(Atol32, ReadsAsTheWindowsRuntimeAtol)
{
    for (const qdbtest::AtolCase &c : qdbtest::AtolCases())
        EXPECT_EQ(qdb_host::Atol32(c.text), c.value) << "[" << c.text << "]";
}

} // namespace
