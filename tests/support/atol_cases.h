#pragma once

#include <climits>
#include <vector>

#include <qdb/host/types.h>

namespace qdbtest {

// Texts and what the Windows runtime's atol makes of them at 32 bits: every
// reader of a 32-bit number in the library must give exactly these.
struct AtolCase {
    const char *text;
    LONG value;
};

inline const std::vector<AtolCase> &AtolCases()
{
    static const std::vector<AtolCase> cases = {// Empty and garbage.
                                                {"", 0},
                                                {"   ", 0},
                                                {"abc", 0},
                                                {"x12", 0},
                                                {"0x1A", 0},
                                                {"\xEF\xBC\x95", 0},
                                                // Leading blanks: the "C" locale's six, and no others.
                                                {" 42", 42},
                                                {"\t\n\v\f\r 3", 3},
                                                {"\xA0"
                                                 "5",
                                                 0},
                                                // Signs: one, directly before the digits.
                                                {"+5", 5},
                                                {"-7", -7},
                                                {"-0", 0},
                                                {"-", 0},
                                                {"+", 0},
                                                {"--5", 0},
                                                {"+-5", 0},
                                                {" - 5", 0},
                                                // The digits end at the first other character.
                                                {"12abc", 12},
                                                {"\t-7x", -7},
                                                {"1e3", 1},
                                                {"12.7", 12},
                                                {"007", 7},
                                                {"  +0012  ", 12},
                                                // The edges of 32 bits, and overflow, which saturates.
                                                {"2147483647", INT_MAX},
                                                {"-2147483648", INT_MIN},
                                                {"2147483648", INT_MAX},
                                                {"-2147483649", INT_MIN},
                                                {"4294967296", INT_MAX},
                                                {"-4294967297", INT_MIN},
                                                {"9223372036854775808", INT_MAX},
                                                {"99999999999999999999", INT_MAX},
                                                {"-99999999999999999999", INT_MIN},
                                                {"00000000000000000000000000002147483647", INT_MAX}};
    return cases;
}

} // namespace qdbtest
