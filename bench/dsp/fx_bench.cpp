// Speed of the pitch, tempo and speed stage on one core: a 5-minute stereo song through
// an effects stage in the output stage's pieces, into nothing, at tempo x1.5 and at pitch
// +3 semitones; and soundstretch on the same song as a WAV file with the same settings
// in the same run, writing to /dev/null. Prints each as a multiple of real time and the
// ratio of the stage to soundstretch.
//
//   sonivar_fx_bench [minutes]     (default 5)
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "../output/bench_signal.h"
#include "dsp/effects.h"

namespace {

// The song through the stage as the output stage feeds it (pieces of 6912 frames, every
// piece received) and drained at its end; best of three runs. Returns x realtime and
// the frames produced.
double StageRealtime(const std::vector<int16_t>& song, int32_t flags, int semitones, int tempo,
                     int64_t* produced) {
  g_sets.effectflags = flags;
  g_sets.pitchsemitones = semitones;
  g_sets.pitchfine = 50;
  g_sets.tempo = tempo;
  g_sets.speed = 26;
  std::vector<uint8_t> out(kFxBufferBytes);
  EffectsStage fx;
  const auto* bytes = reinterpret_cast<const uint8_t*>(song.data());
  const size_t total = song.size() * 2;
  double best = 1e30;
  for (int run = 0; run < 3; ++run) {
    fx.SongStart(bench::kRate);
    int64_t frames = 0;
    auto start = std::chrono::steady_clock::now();
    for (size_t off = 0; off < total; off += kFxPieceBytes) {
      int n = static_cast<int>(std::min<size_t>(kFxPieceBytes, total - off));
      int got = kFxBufferBytes;
      fx.Apply(bytes + off, n, out.data(), &got);
      while (got > 0) {
        frames += got / 4;
        got = kFxBufferBytes;
        fx.Receive(out.data(), &got);
      }
    }
    int got = kFxBufferBytes;
    fx.Apply(nullptr, 0, out.data(), &got);
    while (got > 0) {
      frames += got / 4;
      got = kFxBufferBytes;
      fx.Receive(out.data(), &got);
    }
    best = std::min(best, bench::Seconds(std::chrono::steady_clock::now() - start));
    *produced = frames;
  }
  return double(song.size() / 2) / bench::kRate / best;
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& pcm) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  auto le32 = [f](uint32_t v) {
    uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto le16 = [f](uint16_t v) {
    uint8_t b[2] = {uint8_t(v), uint8_t(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  const auto data = static_cast<uint32_t>(pcm.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  le32(36 + data);
  std::fwrite("WAVEfmt ", 1, 8, f);
  le32(16);
  le16(1);
  le16(2);
  le32(bench::kRate);
  le32(bench::kRate * 4);
  le16(4);
  le16(16);
  std::fwrite("data", 1, 4, f);
  le32(data);
  bool ok = std::fwrite(pcm.data(), 2, pcm.size(), f) == pcm.size();
  return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  double minutes = argc > 1 ? std::atof(argv[1]) : 5.0;
  int64_t frames = static_cast<int64_t>(minutes * 60 * bench::kRate);
  std::vector<int16_t> song = bench::Music(frames);
  double seconds = double(frames) / bench::kRate;
  g_sets = Settings{};
  g_sets.logflags = 1;  // no log file
  g_state.samplerate = bench::kRate;
  g_state.channels = 2;
  g_state.stop = 0;
  std::printf("song: %.1f s of 44100 Hz stereo\n", seconds);

  char dir[] = "/tmp/svfxbench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  std::string wav = std::string(dir) + "/song.wav";
  if (!WriteWav(wav, song)) return 1;

  struct Case {
    const char* what;
    int32_t flags;
    int semitones, tempo;
    const char* switches;
  } cases[] = {
      {"tempo x1.5", kFxOn | kFxTempo, 24, 51, "-tempo=50"},
      {"pitch +3", kFxOn | kFxPitch, 27, 26, "-pitch=3"},
  };
  int rc = 0;
  for (const Case& c : cases) {
    int64_t produced = 0;
    double stage = StageRealtime(song, c.flags, c.semitones, c.tempo, &produced);
    double tool = 1e30;
    for (int run = 0; run < 3; ++run) {
      double s = bench::TimeCommand("soundstretch " + wav + " /dev/null " + c.switches +
                                    " >/dev/null 2>&1");
      if (s < 0) return 1;
      tool = std::min(tool, s);
    }
    double toolrt = seconds / tool;
    std::printf("%-11s effects stage: %7.1f x realtime (%lld frames out)   soundstretch: "
                "%7.1f x realtime   ratio %.2f\n",
                c.what, stage, static_cast<long long>(produced), toolrt, stage / toolrt);
    if (stage <= 0) rc = 1;
  }
  std::remove(wav.c_str());
  rmdir(dir);
  return rc;
}
