/*
 * Parses decimal text in 64 bits and then clamps the value to 32.
 */
#include "host/runtime_numbers.h"

#include <climits>
#include <cstdint>

namespace qdb_host {

namespace {

bool IsCSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

LONG Atol32(const char *text)
{
    const char *p = text;
    while (IsCSpace(*p))
        ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // One past the largest magnitude is enough to know the value saturates.
    constexpr int64_t kBeyond = static_cast<int64_t>(INT32_MAX) + 2;
    int64_t magnitude = 0;
    // Stopping at kBeyond, 2147483649, keeps long digit strings from overflowing int64_t. It is
    // also just enough for both signs: -2147483648 is returned exactly, and -2147483649 saturates.
    for (; *p >= '0' && *p <= '9' && magnitude < kBeyond; ++p)
        magnitude = magnitude * 10 + (*p - '0');
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<LONG>(value);
}

} // namespace qdb_host
