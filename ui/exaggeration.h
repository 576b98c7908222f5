// The steps of the vertical exaggeration keys. Pure: the keys apply the value and rebuild.
#pragma once

constexpr int EXAGGERATION_STEPS[] = {1, 2, 5, 10, 20, 50, 100};
constexpr int EXAGGERATION_STEP_COUNT =
    static_cast<int>(sizeof EXAGGERATION_STEPS / sizeof EXAGGERATION_STEPS[0]);

// The first step above current; current itself when nothing is above it. A launch-file value
// between two steps goes to the next one up.
int nextExaggeration(int current);

// The last step below current; current itself when nothing is below it.
int previousExaggeration(int current);
