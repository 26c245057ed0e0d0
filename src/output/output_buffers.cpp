#include "output/output_buffers.h"

// The output stage arrives with the sound device; until then there is nothing to
// allocate and startup goes on.
int svAllocBuffers() { return 0; }

void svFreeBuffers() {}
