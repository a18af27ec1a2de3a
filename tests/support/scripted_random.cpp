/*
 * Supplies SnowRand, which counts every call. It first returns the scripted values in the order
 * queued, then draws from a seeded minstd_rand masked to 15 bits, so Reset with one seed always
 * repeats the same sequence.
 */
#include "scripted_random.h"

#include <deque>
#include <random>

#include "snow/snow_random.h"

namespace {

std::deque<int> g_queue;
std::minstd_rand g_generator(1);
int g_draws = 0;

}  // namespace

namespace scripted_random {

void Reset(unsigned seed) {
    g_queue.clear();
    g_generator.seed(seed);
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
    return static_cast<int>(g_generator() & 0x7FFF);  // 15 bits, as rand() promises
}
