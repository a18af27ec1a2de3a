#include "scripted_random.h"

#include <deque>

#include "snow/snow_random.h"

namespace {

std::deque<int> g_queue;
unsigned g_state = 1;
int g_draws = 0;

}  // namespace

namespace scripted_random {

void Reset() {
    g_queue.clear();
    g_state = 1;
    g_draws = 0;
}

void Script(std::initializer_list<int> values) { g_queue.insert(g_queue.end(), values); }

int Draws() { return g_draws; }

}  // namespace scripted_random

int SnowRand() {
    g_draws++;
    if (!g_queue.empty()) {
        int value = g_queue.front();
        g_queue.pop_front();
        return value;
    }
    // A small linear congruential generator with 15-bit results, like many C libraries' rand().
    g_state = g_state * 1103515245u + 12345u;
    return static_cast<int>((g_state >> 16) & 0x7FFF);
}
