/*
 * Defines the single shared state object, whose static storage zeroes every field.
 */
#include "base/viewer_state.h"

ViewerState viewer;
