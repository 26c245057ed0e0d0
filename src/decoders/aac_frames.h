// What the AAC and the MP4 players share around libfaad2: the decoder's configuration
// and the reduction of a decoded frame to what the output stage takes (mono or stereo).
#pragma once

#include <neaacdec.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/decode_session.h"

// The channels of an AAC channel configuration (1 to 7, as in an ADTS header or an
// AudioSpecificConfig), or 0 for 0 (a program configuration element gives them) and
// anything else. libfaad2 reports a mono stream as two channels (it may hold parametric
// stereo), so the information dumps take the stream's own number from here.
int AacConfigChannels(int config);
// The channels of the first program configuration element of the ADIF header at b (n
// bytes), or 0.
int AacAdifChannels(const unsigned char* b, size_t n);
// The channels of the channel configuration of the AudioSpecificConfig at b (n bytes),
// or 0 (none there, or a program configuration element gives them).
int AacAudioSpecificConfigChannels(const unsigned char* b, size_t n);

// libfaad2 2.10 writes one channel position per channel of a program configuration
// element into the frame information it fills, up to 93 of them into its array of 64,
// over whatever follows the record. Every frame information record it fills is
// followed by this many bytes of room, so those positions land there.
inline constexpr size_t kAacFrameInfoSpill = 64;

// Sets the configuration both players use: 16-bit output, no upsampling of implicit
// SBR, the old ADTS header format off (libfaad2 2.10 refuses every MPEG-4 ADTS file
// with it on) and five- and six-channel streams mixed down to stereo by the decoder.
// defaults: also the default object type LC and rate 44100 Hz, for streams without a
// header. False when libfaad2 refuses the configuration.
bool AacConfigureDecoder(NeAACDecHandle decoder, bool defaults);

// The samples of one decoded frame as the output stage takes them: count 16-bit
// samples of channels interleaved channels at data. Mono and stereo are handed on as
// they are; of more channels (those libfaad2 does not mix down) the first two are kept,
// copied into scratch, so the song plays at its own speed. *outchannels is 1 or 2; the
// result points at the samples to write and *outcount is their number.
const int16_t* AacOutputSamples(const void* data, size_t count, int channels,
                                std::vector<int16_t>& scratch, int* outchannels,
                                size_t* outcount);

