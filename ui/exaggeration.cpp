/*
 * Both searches compare strictly against the ascending steps, so 7, between two steps, goes up to
 * 10 or down to 5.
 */
#include "ui/exaggeration.h"

int nextExaggeration(int current) {
    for (int step : EXAGGERATION_STEPS)
        if (step > current) return step;
    return current;
}

int previousExaggeration(int current) {
    for (int i = EXAGGERATION_STEP_COUNT - 1; i >= 0; i--)
        if (EXAGGERATION_STEPS[i] < current) return EXAGGERATION_STEPS[i];
    return current;
}
