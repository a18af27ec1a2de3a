#pragma once
// SIGINT, SIGTERM and SIGHUP end the program as if it were quit from its
// panel, so that it takes its windows (and snow drawn on the desktop) away
// on the way out. A desktop backend catches them when it opens and asks on
// each turn of its event loop.
namespace platform {

// Without SA_RESTART, so that a wait for events returns at once.
void catchStopSignals();
// A stop signal received since the last call, or 0.
int takeStopSignal();

}  // namespace platform
