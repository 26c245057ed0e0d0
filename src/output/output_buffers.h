// The output buffers: the block pool and the fill buffer of the output stage,
// allocated once at startup and kept until exit.
#pragma once

// Allocates every output buffer. Returns 0, or 1 when an allocation failed (logged).
int svAllocBuffers();
// Frees every output buffer; safe to call when nothing is allocated.
void svFreeBuffers();
