#pragma once
// Tests, benchmarks and the demo recorder run the program many times in one
// process; each run starts from an empty core.

namespace platform {

// Destroys the windows left over from an earlier run (one that failed half
// way), then empties the message queue, the timers and the input state.
void resetCore();

}  // namespace platform
