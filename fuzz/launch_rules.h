// What the launch target holds of every launch file that start-up accepts: a grid the store can
// hold, every text and path ending inside its own field, and Mars as the body. Free of the
// fuzzer, so that the unit tests hold the rules against the reader's real limits.
#pragma once

// The first rule that the launch fields and paths of `viewer` break, or nullptr.
const char* brokenLaunchRule();
