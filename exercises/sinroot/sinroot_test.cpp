/*
 * Checks the Newton iteration at three levels: the values of single steps, the point where f
 * stops, and the text the program prints. The text is checked twice, once from the built program
 * and once from main called in this process, where the time of the ending key can be seen too.
 */
#include "sinroot.h"

#include <cmath>
#include <gtest/gtest.h>

#include "console_run.h"

namespace sinroot {
namespace {

using namespace std::chrono_literals;

constexpr double kPi = 3.141592653589793;
// Worked to 30 digits apart from this code.
constexpr double kRoot = 2.5414438309499432;

TEST(NewtonStep, FollowsTheWorkedEstimatesFromPi)
{
    const double estimates[] = { 2.570393989, 2.541660051, 2.541443844, 2.541443831 };
    double x = kPi;
    for (double expected : estimates) {
        x = NewtonStep(4.5, x);
        EXPECT_NEAR(x, expected, 1e-9);
    }
}

// The third step moves x by about 2.2e-4, above the tolerance of 1e-5, and the fourth by about
// 1.3e-8, below it. The exact comparisons with three and four pin the step count, which a rounded
// root could not.
TEST(F, StopsAfterTheFourthStepWhichMovesLessThanTheTolerance)
{
    double three = NewtonStep(4.5, NewtonStep(4.5, NewtonStep(4.5, kPi)));
    double four = NewtonStep(4.5, three);
    EXPECT_EQ(f(4.5), four);
    EXPECT_NE(f(4.5), three);
    EXPECT_NEAR(f(4.5), kRoot, 1e-14);
}

TEST(F, TakesAStepEvenFromPi)
{
    // For a = 0 the only root is 0; returning pi would mean no step was taken.
    EXPECT_EQ(f(0.0), 0.0);
}

TEST(SinrootProgram, PrintsTheRootOnANewLineWithoutALineEnd)
{
    exercises::testing::expect_prints(DOSDECK_BIN_DIR "/sinroot",
        { .input = "", .status = 0, .out = "\nx=2.541444, asinx=2.541444", .err = "" });
}

TEST(SinrootProgram, WaitsForAKeyAtTheEnd)
{
    // The script runs on for 100 ms after the key, so an end at 500 ms is the key's doing.
    auto outcome = exercises::testing::run_console({ .script = "wait 500\nkey x\nwait 100\n" }, main);
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.ended_at, 500ms);
    EXPECT_EQ(outcome.out, "\nx=2.541444, asinx=2.541444");
}

}  // namespace
}  // namespace sinroot
