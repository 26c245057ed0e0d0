// Counting operator new on one thread: a test executable that compiles
// allocation_counter.cpp has the global operator new replaced by one that counts every
// allocation made on a thread while its t_counting is set.
#pragma once

#include <atomic>

extern thread_local bool t_counting;
extern std::atomic<long> g_allocations;
