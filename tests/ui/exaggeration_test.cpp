#include "ui/exaggeration.h"

#include <gtest/gtest.h>

namespace {

TEST(ExaggerationTest, StepsFromAnyValue) {
    struct Case {
        int current, next, previous;
    };
    const Case cases[] = {
        {1, 2, 1},  // the bottom step does not go lower
        {2, 5, 1},      {5, 10, 2},    {20, 50, 10},
        {100, 100, 50},  // the top step does not go higher
        {3, 5, 2},       // launch-file values between steps go to their neighbours
        {7, 10, 5},     {99, 100, 50}, {150, 150, 100},  // above the sequence: down into it, not up
        {0, 1, 0},                                       // flat relief steps up to 1
        {-4, 1, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        EXPECT_EQ(nextExaggeration(c.current), c.next);
        EXPECT_EQ(previousExaggeration(c.current), c.previous);
    }
    // Up then down through the sequence returns to each step.
    for (int step : EXAGGERATION_STEPS) {
        if (step == EXAGGERATION_STEPS[EXAGGERATION_STEP_COUNT - 1]) continue;
        EXPECT_EQ(previousExaggeration(nextExaggeration(step)), step);
    }
}

}  // namespace
