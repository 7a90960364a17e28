// The transfer figures of the progress panel: megabytes to two significant digits.
#include <gtest/gtest.h>

#include <cmath>

#include "catalogue/SizeText.h"

namespace skinwell {
namespace {

// Rounds to the nearest whole byte, so 0.05 becomes 52429 bytes (from 52428.8), while 0.125 is
// exactly 131072; the halfway rows below rely on such exact values.
std::int64_t Megabytes(double mb) { return std::llround(mb * 1048576.0); }

TEST(SizeText, TwoSignificantDigits)
{
    // Rounding comes before the choice of form: 99 stays fixed with two decimals, but 99.6 rounds
    // to 100 and so takes the exponent form, 1E02. Likewise 9.96 rounds to 10 and gives 10.00.
    struct Case {
        double megabytes;
        const char *text;
    } cases[] = {
        {0, "0.00"},       {0.05, "0.05"},    {0.004, "0.00"},   {0.0537, "0.05"}, {0.1234, "0.12"},
        {1.2, "1.20"},     {3.4, "3.40"},     {9.96, "10.00"},   {15.73, "16.00"}, {99, "99.00"},
        {99.6, "1E02"},    {100, "1E02"},     {150, "1.5E02"},   {204, "2E02"},    {2300, "2.3E03"},
        {12345678, "1.2E07"},
        // Halfway between two digits, exactly: to the even one.
        {0.125, "0.12"},   {0.375, "0.38"},   {1.25, "1.20"},    {2.25, "2.20"},   {125, "1.2E02"},
        {175, "1.8E02"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SizeText(Megabytes(c.megabytes)), c.text) << c.megabytes;
}

TEST(SizeText, UsersDecimalSeparatorAndBytes)
{
    EXPECT_EQ(SizeText(Megabytes(3.4), ','), "3,40");
    // The separator also replaces the point inside the exponent form.
    EXPECT_EQ(SizeText(Megabytes(150), ','), "1,5E02");
    EXPECT_EQ(SizeText(Megabytes(0.05), ','), "0,05");
    EXPECT_EQ(SizeText(1), "0.00");
    // The largest size, just under 2^63 bytes, is about 2^43 or 8.796E12 megabytes, hence 8.8E12.
    EXPECT_EQ(SizeText(INT64_MAX), "8.8E12");
}

TEST(SizeText, ProgressPanelFigures)
{
    std::int64_t total = Megabytes(15.73);
    EXPECT_EQ(TransferLabel(Megabytes(3.4), total), "3.40 MB/16.00 MB");
    // 3.4 of 15.73 is about 21.6 percent; the position is cut down to 21, not rounded to 22.
    EXPECT_EQ(ProgressPosition(Megabytes(3.4), total), 21);
    EXPECT_EQ(TransferLabel(Megabytes(3.4), total, ','), "3,40 MB/16,00 MB");
    EXPECT_EQ(TransferLabel(Megabytes(150), Megabytes(150)), "1.5E02 MB/1.5E02 MB");
    EXPECT_EQ(ProgressPosition(Megabytes(15), Megabytes(30)), 50);
    EXPECT_EQ(ProgressPosition(Megabytes(30), Megabytes(30)), 100);
    // Without a usable total: the downloaded size alone and no position.
    EXPECT_EQ(TransferLabel(Megabytes(3.4), -1), "3.40 MB");
    EXPECT_EQ(TransferLabel(Megabytes(3.4), 0), "3.40 MB");
    EXPECT_EQ(ProgressPosition(Megabytes(3.4), -1), -1);
    // A zero total gives -1 as a negative one does, so there is no division by it.
    EXPECT_EQ(ProgressPosition(5, 0), -1);
    // Sizes past 32 bits.
    EXPECT_EQ(ProgressPosition(3'000'000'000, 6'000'000'000), 50);
}

} // namespace
} // namespace skinwell
