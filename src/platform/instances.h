// The registry of running instances: which process is instance 1, 2, ... 32, and
// whether instance 1 allows more than one.
//
// The registry is a 132-byte shared block (shared_memory.h) backed by svInstances.svi
// in the base settings folder: 33 little-endian 32-bit integers, entries 0..31 the
// process id in each slot (instance number = slot + 1, 0 = free) and entry 32 the
// "Multiple Instances" flag of instance 1. It starts as zeros whenever no instance has
// it open. Every read-change-write holds the named lock "svinstancelock".
#pragma once

#include <cstdint>
#include <string>

inline constexpr int kMaxInstances = 32;
inline constexpr int kInstanceBlockEntries = kMaxInstances + 1;
inline constexpr int kInstanceMultipleEntry = kMaxInstances;  // entry 32

// The registry file's path (startup sets it before InstanceInit). A new path drops
// the block opened under the old one.
void InstanceSetPath(const std::string& registrypath);

// Copy the whole block out / in, opening the shared block on first use. 0, or 1 after
// a warning.
int InstanceRead(int32_t block[33]);
int InstanceWrite(const int32_t block[33]);

// Registers this process: frees the slots of processes that no longer run, and
// returns the instance number 1..32; -1 when another instance runs as instance 1 and
// multiple instances are not allowed; 0 on failure (warned), including a 33rd instance.
int InstanceInit();
// Frees this process's slot (at shutdown). 0 or 1.
int InstanceClearThis();
// Sets entry index (0..32) to value. 0, or 1 (nothing written) on failure or when
// index is out of range.
int InstanceSet(int index, int32_t value);
// Instance 1: stores allowed (the "Multiple Instances" setting) into entry 32 when
// they differ. 0 or 1.
int SetMultipleInstances(bool allowed);

// Running instances of the program: processes whose name begins with "sonivar" (case
// ignored), zombies excluded. With list[0] == 0 fills list with up to 32 process ids
// and returns their number; with list[0] == pid returns 1 when that process is one of
// them, else 0.
int svNumProcessesWin(int32_t list[32]);

// Frees the block's record (shutdown).
void InstanceFree();

// Test hooks: the process id this process registers as (0: the real one), and the
// test of a process name (nullptr: begins with "sonivar", case ignored).
void InstanceSetPidForTest(int pid);
void InstanceSetNameTestForTest(bool (*isprogram)(const char* name));
