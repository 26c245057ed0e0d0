// The output stage behind the decoder-facing contract (output.h): the effects stage in
// front of the fill buffer, the fill buffer's hand-over of full blocks, and the block
// hand-over to the sound channel or the file writer. Play thread only.
#pragma once

#include <cstdint>

struct Fifo;

// Runs the effects stage when active, then svFifoWrite. Always 0.
int WriteFiFo(Fifo* fifo, const uint8_t* data, int len);
// Puts bytes into the fill buffer and hands every full block over; len 0 hands the
// partly filled block over. 0, or 1 when the stop word was found set (or the user's
// stop request during a pause).
int svFifoWrite(Fifo* fifo, const uint8_t* data, int len);
// Hands the current block over: 0 when it was, 1 when not (next block still queued,
// output paused, or the delivery failed, which sets kStopOutputDone).
int svFifoToOutput();
