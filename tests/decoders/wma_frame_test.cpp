// WmaFrameTo16: FFmpeg's float and 16-bit frames, planar and packed, to the player's
// interleaved 16-bit samples: float rounded to nearest with halves to even (as ffmpeg's
// own conversion, which the play tests compare against) and saturated.
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include "decoders/wma_file.h"

namespace {

// An FFmpeg frame of format with channels and the given samples per channel.
struct Frame {
  Frame(AVSampleFormat format, int channels, int samples) : f(av_frame_alloc()) {
    f->format = format;
    f->nb_samples = samples;
    av_channel_layout_default(&f->ch_layout, channels);
    EXPECT_EQ(av_frame_get_buffer(f, 0), 0);
  }
  ~Frame() { av_frame_free(&f); }
  template <typename T>
  T* Plane(int c) { return reinterpret_cast<T*>(f->extended_data[c]); }
  AVFrame* f;
};

TEST(WmaFrameTo16, RoundsHalvesToEvenAndSaturates) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float in;
    int16_t out;
  } cases[] = {
      {0.0f, 0},          {0.5f / 32768, 0},   {1.5f / 32768, 2},      {2.5f / 32768, 2},
      {-0.5f / 32768, 0}, {-1.5f / 32768, -2}, {-2.5f / 32768, -2},    {0.49f / 32768, 0},
      {0.51f / 32768, 1}, {100.7f / 32768, 101}, {32766.5f / 32768, 32766},
      {32767.4f / 32768, 32767}, {1.0f, 32767}, {-1.0f, -32768}, {3.5f, 32767}, {-3.5f, -32768},
      {1e30f, 32767},     {-1e30f, -32768},    {nan, -32768},
  };
  const int n = static_cast<int>(std::size(cases));
  Frame frame(AV_SAMPLE_FMT_FLT, 1, n);
  for (int i = 0; i < n; ++i) frame.Plane<float>(0)[i] = cases[i].in;
  std::vector<int16_t> out(n);
  size_t count = 0;
  int channels = 0;
  ASSERT_TRUE(WmaFrameTo16(*frame.f, out.data(), out.size(), &count, &channels));
  EXPECT_EQ(count, static_cast<size_t>(n));
  EXPECT_EQ(channels, 1);
  for (int i = 0; i < n; ++i) EXPECT_EQ(out[i], cases[i].out) << "input " << cases[i].in;
}

// Every layout: sample i of channel c holds 100 * i + c, so the output shows which
// channel and frame each sample came from. More than two channels keep the first two.
TEST(WmaFrameTo16, InterleavesTheFirstTwoChannelsOfEveryLayout) {
  const AVSampleFormat formats[] = {AV_SAMPLE_FMT_FLT, AV_SAMPLE_FMT_FLTP, AV_SAMPLE_FMT_S16,
                                    AV_SAMPLE_FMT_S16P};
  constexpr int kSamples = 37;  // not a multiple of a vector's width
  for (AVSampleFormat format : formats) {
    for (int ch : {1, 2, 3, 6}) {
      SCOPED_TRACE(testing::Message() << av_get_sample_fmt_name(format) << " " << ch << " channels");
      Frame frame(format, ch, kSamples);
      const bool planar = av_sample_fmt_is_planar(format) != 0;
      const bool flt = format == AV_SAMPLE_FMT_FLT || format == AV_SAMPLE_FMT_FLTP;
      for (int i = 0; i < kSamples; ++i) {
        for (int c = 0; c < ch; ++c) {
          const int v = 100 * i + c;
          const int plane = planar ? c : 0;
          const int index = planar ? i : i * ch + c;
          if (flt)
            frame.Plane<float>(plane)[index] = static_cast<float>(v) / 32768;
          else
            frame.Plane<int16_t>(plane)[index] = static_cast<int16_t>(v);
        }
      }
      const int keep = ch == 1 ? 1 : 2;
      std::vector<int16_t> out(kSamples * keep);
      size_t count = 0;
      int channels = 0;
      ASSERT_TRUE(WmaFrameTo16(*frame.f, out.data(), out.size(), &count, &channels));
      EXPECT_EQ(channels, keep);
      ASSERT_EQ(count, out.size());
      for (int i = 0; i < kSamples; ++i)
        for (int c = 0; c < keep; ++c) EXPECT_EQ(out[i * keep + c], 100 * i + c) << "frame " << i;
    }
  }
}

TEST(WmaFrameTo16, RefusesOtherFormatsAndTooSmallRoom) {
  Frame s32(AV_SAMPLE_FMT_S32, 2, 8);
  std::vector<int16_t> out(16);
  size_t count = 1;
  int channels = 0;
  EXPECT_FALSE(WmaFrameTo16(*s32.f, out.data(), out.size(), &count, &channels));
  Frame flt(AV_SAMPLE_FMT_FLTP, 2, 9);
  EXPECT_FALSE(WmaFrameTo16(*flt.f, out.data(), out.size(), &count, &channels));
  EXPECT_EQ(count, 0u);
}

}  // namespace
