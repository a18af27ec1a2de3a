/*
 * Returns the core to empty between runs: windows first, then queue and input.
 */
#include "core/reset.h"

#include "core/input_state.h"
#include "core/message_queue.h"
#include "core/window_table.h"

namespace platform {

void resetCore() {
    for (HWND hwnd : liveWindows()) DestroyWindow(hwnd);
    resetMessageQueue();
    resetInput();
}

}  // namespace platform
