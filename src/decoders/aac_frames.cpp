/*
 * Sets up libfaad2 for the players and narrows each decoded frame to one or two channels. The
 * configuration goes in before the decoder is initialised; the narrowing then runs on every
 * decoded frame.
 */
#include "decoders/aac_frames.h"

bool AacConfigureDecoder(NeAACDecHandle decoder, bool defaults) {
  NeAACDecConfigurationPtr config = NeAACDecGetCurrentConfiguration(decoder);
  if (config == nullptr) return false;
  if (defaults) {
    config->defObjectType = LC;
    config->defSampleRate = 44100;
  }
  config->outputFormat = FAAD_FMT_16BIT;
  config->downMatrix = 1;
  config->useOldADTSFormat = 0;
  config->dontUpSampleImplicitSBR = 1;
  return NeAACDecSetConfiguration(decoder, config) != 0;
}

const int16_t* AacOutputSamples(const void* data, size_t count, int channels,
                                std::vector<int16_t>& scratch, int* outchannels,
                                size_t* outcount) {
  const int16_t* in = static_cast<const int16_t*>(data);
  if (channels <= 2) {
    *outchannels = channels == 1 ? 1 : 2;
    *outcount = count;
    return in;
  }
  const size_t ch = static_cast<size_t>(channels);
  // The division drops an incomplete last frame. With 6 channels, a count of 6144 gives 1024
  // frames and 2048 samples out.
  const size_t frames = count / ch;
  scratch.resize(frames * 2);
  for (size_t i = 0; i < frames; ++i) {
    scratch[2 * i] = in[i * ch];
    scratch[2 * i + 1] = in[i * ch + 1];
  }
  *outchannels = 2;
  *outcount = frames * 2;
  return scratch.data();
}
