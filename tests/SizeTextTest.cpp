// The transfer figures of the progress panel: megabytes to two significant digits.
#include <gtest/gtest.h>

#include <cmath>

#include "catalogue/SizeText.h"

namespace skinwell {
namespace {

std::int64_t Megabytes(double mb) { return std::llround(mb * 1048576.0); }

TEST(SizeText, TwoSignificantDigits)
{
    struct Case {
        double megabytes;
        const char *text;
    } cases[] = {
        {0, "0.00"},       {0.05, "0.05"},    {0.004, "0.00"},   {0.0537, "0.05"}, {0.1234, "0.12"},
        {1.2, "1.20"},     {3.4, "3.40"},     {9.96, "10.00"},   {15.73, "16.00"}, {99, "99.00"},
        {99.6, "1E02"},    {100, "1E02"},     {150, "1.5E02"},   {204, "2E02"},    {2300, "2.3E03"},
        {12345678, "1.2E07"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SizeText(Megabytes(c.megabytes)), c.text) << c.megabytes;
}

TEST(SizeText, UsersDecimalSeparatorAndBytes)
{
    EXPECT_EQ(SizeText(Megabytes(3.4), ','), "3,40");
    EXPECT_EQ(SizeText(Megabytes(150), ','), "1,5E02");
    EXPECT_EQ(SizeText(Megabytes(0.05), ','), "0,05");
    EXPECT_EQ(SizeText(1), "0.00");
    EXPECT_EQ(SizeText(INT64_MAX), "8.8E12");
}

} // namespace
} // namespace skinwell
