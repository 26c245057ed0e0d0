// Sizes of paths and texts held in memory.
#pragma once

#include <climits>

// A path in memory holds up to PATH_MAX bytes including its terminating zero.
inline constexpr int kPathCapacity = PATH_MAX;
// The path separator between folders and names: '/' on this system (where a
// backslash is an ordinary character of a name).
inline constexpr char kPathSep = '/';
// Log and message texts are built in buffers of this size.
inline constexpr int kMessageSize = 256;
