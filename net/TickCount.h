// A millisecond tick counter of 32 bits that wraps, counted from an arbitrary start.
#pragma once

#include <cstdint>

uint32_t TickCount();

// Milliseconds from `start` to `now`, correct across one wrap of the counter.
inline uint32_t TicksSince(uint32_t start, uint32_t now) { return now - start; }
