#include "platform/decimal_integer.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace {

// Options read it as long long and check their own range; shard numbers and
// Slurm's variables read it as int, where a wider number is no number.
TEST(DecimalInteger, TakesPlainDecimalsThatFit) {
    const struct {
        const char* text;
        std::optional<int> asInt;
        std::optional<long long> asLongLong;
    } cases[] = {
        {"16", 16, 16},
        {"0", 0, 0},
        {"007", 7, 7},
        {"-5", -5, -5},
        {"2147483647", 2147483647, 2147483647LL},
        {"2147483648", std::nullopt, 2147483648LL},
        {"-2147483649", std::nullopt, -2147483649LL},
        {"99999999999999999999", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
        {"0x10", std::nullopt, std::nullopt},
        {"0b11", std::nullopt, std::nullopt},
        {"+3", std::nullopt, std::nullopt},
        {" 3", std::nullopt, std::nullopt},
        {"3 ", std::nullopt, std::nullopt},
        {"10s", std::nullopt, std::nullopt},
        {"1.5", std::nullopt, std::nullopt},
        {"-", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DecimalInteger<int>(c.text), c.asInt);
        EXPECT_EQ(DecimalInteger<long long>(c.text), c.asLongLong);
    }
}

} // namespace
