/*
 * The handler only stores the latest stop signal in a sig_atomic_t flag. takeStopSignal reads the
 * flag and then clears it, so a signal already taken is not reported again.
 */
#include "core/stop_signals.h"

#include <signal.h>

#include <csignal>
#include <initializer_list>

namespace platform {
namespace {

volatile std::sig_atomic_t g_stopSignal = 0;
void onStopSignal(int signal) { g_stopSignal = signal; }

}  // namespace

void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

int takeStopSignal() {
    const int signal = g_stopSignal;
    g_stopSignal = 0;
    return signal;
}

}  // namespace platform
