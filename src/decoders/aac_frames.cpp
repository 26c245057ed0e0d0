/*
 * Reads channel counts from AAC headers, configures libfaad2 and reduces decoded frames to at most
 * two channels. Both header readers move a Bits cursor through the fields in stream order, so a
 * skipped field must still be consumed at its exact width.
 */
#include "decoders/aac_frames.h"

namespace {

// Bits read from the front of a byte range, most significant first; 0 past its end.
class Bits {
 public:
  Bits(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  uint32_t Get(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++pos_) {
      const size_t byte = pos_ / 8;
      const uint32_t bit = byte < size_ ? (data_[byte] >> (7 - pos_ % 8)) & 1u : 0u;
      v = (v << 1) | bit;
    }
    return v;
  }
  // pos_ goes on counting beyond the data, so one test after the last read catches a header cut
  // short anywhere. Ending exactly on the last bit is not past.
  bool Past() const { return pos_ > size_ * 8; }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

int AacAdifChannels(const unsigned char* b, size_t n) {
  Bits r(b, n);
  r.Get(32);  // "ADIF"
  if (r.Get(1) != 0) {
    r.Get(32);  // the 72-bit copyright id
    r.Get(32);
    r.Get(8);
  }
  r.Get(2);  // original_copy, home
  const uint32_t bitstreamtype = r.Get(1);
  r.Get(23);  // bit rate
  r.Get(4);   // program configuration elements less one
  if (bitstreamtype == 0) r.Get(20);  // buffer fullness
  r.Get(4 + 2 + 4);  // instance tag, object type, rate index
  const uint32_t front = r.Get(4), side = r.Get(4), back = r.Get(4), lfe = r.Get(2);
  r.Get(3 + 4);  // associated data and coupling channel elements
  for (int mixdown = 0; mixdown < 2; ++mixdown)
    if (r.Get(1) != 0) r.Get(4);
  if (r.Get(1) != 0) r.Get(3);  // matrix mixdown
  int channels = static_cast<int>(lfe);
  // Each element holds a pair flag and a 4-bit tag. With lfe 1, a single and a pair in front and a
  // pair at the back, the count runs 1, 2, 4, 6.
  for (uint32_t i = 0; i < front + side + back; ++i) {
    channels += r.Get(1) != 0 ? 2 : 1;
    r.Get(4);
  }
  return r.Past() ? 0 : channels;
}

int AacAudioSpecificConfigChannels(const unsigned char* b, size_t n) {
  Bits r(b, n);
  // The value 31 is an escape to 6 more bits. Bytes 0x12 0x10 give object type 2, rate index 4 and
  // configuration 2, so 2 channels.
  if (r.Get(5) == 31) r.Get(6);   // object type
  if (r.Get(4) == 15) r.Get(24);  // rate index, or the rate itself
  const int config = static_cast<int>(r.Get(4));
  return r.Past() ? 0 : AacConfigChannels(config);
}

int AacConfigChannels(int config) {
  if (config == 7) return 8;
  return config >= 1 && config <= 6 ? config : 0;
}

bool AacConfigureDecoder(NeAACDecHandle decoder, bool defaults) {
  NeAACDecConfigurationPtr config = NeAACDecGetCurrentConfiguration(decoder);
  if (config == nullptr) return false;
  // Without defaults, these two fields keep the values the decoder already holds.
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
  // With 8 channels, a count of 24 makes 3 frames and so 6 output samples. The result then points
  // into scratch and lasts only until scratch is next changed.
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
