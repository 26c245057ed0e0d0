// Speed of the pitch, tempo and speed stage on one core, at tempo x1.5 and at pitch +3
// semitones, against soundstretch with the same settings on the same song. Both sides
// are whole processes timed the same way: each reads the song as a WAV file and writes
// its output to a file (ours is this program started again with --stage, which feeds
// the stage in the output stage's pieces and drains it at the end). The sides take turns
// after a warm-up round (bench/timing.h): medians and spread, start-ups (the same run on
// a tenth of a second) apart. Each run's output length is checked against the song's
// times the tempo, and our output must be the same in every run.
//
//   sonivar_fx_bench [minutes [rounds]]     (default 5 minutes, 5 rounds)
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "../output/bench_signal.h"
#include "bench/run_tool.h"
#include "bench/timing.h"
#include "dsp/effects.h"

namespace {

// The song through the stage as the output stage feeds it (pieces of 6912 frames, every
// piece received) and drained at its end, into out.
void Stage(const std::vector<int16_t>& song, int32_t flags, int semitones, int tempo,
           std::vector<int16_t>* result) {
  g_sets.effectflags = flags;
  g_sets.pitchsemitones = semitones;
  g_sets.pitchfine = 50;
  g_sets.tempo = tempo;
  g_sets.speed = 26;
  std::vector<uint8_t> out(kFxBufferBytes);
  EffectsStage fx;
  const auto* bytes = reinterpret_cast<const uint8_t*>(song.data());
  const size_t total = song.size() * 2;
  result->clear();
  auto keep = [&](int got) {
    const auto* p = reinterpret_cast<const int16_t*>(out.data());
    result->insert(result->end(), p, p + got / 2);
  };
  fx.SongStart(bench::kRate);
  for (size_t off = 0; off <= total; off += kFxPieceBytes) {
    // The last call, with no piece, drains the stage.
    const int n = off < total ? static_cast<int>(std::min<size_t>(kFxPieceBytes, total - off)) : 0;
    int got = kFxBufferBytes;
    fx.Apply(n > 0 ? bytes + off : nullptr, n, out.data(), &got);
    while (got > 0) {
      keep(got);
      got = kFxBufferBytes;
      fx.Receive(out.data(), &got);
    }
    if (n == 0) break;
  }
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

void PlainSettings() {
  g_sets = Settings{};
  g_sets.logflags = 1;  // no log file
  g_state.samplerate = bench::kRate;
  g_state.channels = 2;
  g_state.stop = 0;
}

struct Case {
  const char* what;
  int32_t flags;
  int semitones, tempo;
  const char* switches;
  double length;  // output length / input length
};
const Case kCases[] = {
    {"tempo x1.5", kFxOn | kFxTempo, 24, 51, "-tempo=50", 1 / 1.5},
    {"pitch +3", kFxOn | kFxPitch, 27, 26, "-pitch=3", 1.0},
};

// The --stage process: the WAV in (a 44-byte header) through case c into a raw out.
int StageFile(int c, const char* in, const char* out) {
  PlainSettings();
  std::vector<int16_t> song, result;
  if (!bench::ReadRaw(in, &song) || song.size() < 22) return 1;
  song.erase(song.begin(), song.begin() + 22);
  Stage(song, kCases[c].flags, kCases[c].semitones, kCases[c].tempo, &result);
  return bench::WriteRaw(out, result) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--stage") == 0)
    return StageFile(std::atoi(argv[2]) == 1 ? 1 : 0, argv[3], argv[4]);
  double minutes = argc > 1 ? std::atof(argv[1]) : 5.0;
  if (minutes <= 0) minutes = 5.0;
  const int rounds = bench::ArgOr(argc, argv, 2, 5);
  int64_t frames = static_cast<int64_t>(minutes * 60 * bench::kRate);
  std::vector<int16_t> song = bench::Music(frames);
  double seconds = double(frames) / bench::kRate;
  std::printf("song: %.1f s of 44100 Hz stereo; %d rounds after a warm-up, sides alternated;\n"
              "median (min..max); a shared machine moves these\n",
              seconds, rounds);

  char dir[] = "/tmp/svfxbench-XXXXXX";
  if (mkdtemp(dir) == nullptr) return 1;
  const std::string d = dir, wav = d + "/song.wav", tiny = d + "/tiny.wav";
  const std::string ours = d + "/ours.raw", theirs = d + "/theirs.wav";
  const std::vector<int16_t> tenth(song.begin(), song.begin() + std::min<int64_t>(frames, bench::kRate / 10) * 2);
  if (!WriteWav(wav, song) || !WriteWav(tiny, tenth)) return 1;
  const std::string self = bench::SelfPath();
  int rc = 0;
  for (int c = 0; c < 2; ++c) {
    const Case& k = kCases[c];
    // Both write their output to a file; its length must be the song's times the case's
    // factor (within 1 %), and ours the same in every run.
    auto lengthok = [&](const char* who, int64_t bytes, int64_t inframes) {
      // A start-up run's tenth of a second is shorter than what the stages hold back.
      if (inframes < bench::kRate) return true;
      const double want = double(inframes) * k.length * 4;
      if (std::fabs(double(bytes) - want) <= want * 0.01 + 8192) return true;
      std::fprintf(stderr, "%s, %s: %lld bytes out, %.0f expected\n", who, k.what,
                   static_cast<long long>(bytes), want);
      return false;
    };
    auto sides = [&](const std::string& in, int64_t inframes, uint64_t* hash, bool* changed) {
      std::vector<bench::Side> s = {
          {"effects stage", nullptr,
           [=] { return bench::Run({self, "--stage", std::to_string(c), in, ours}); },
           [=](bool warmup) {
             const bench::FileSum sum = bench::SumOf(ours);
             if (warmup) *hash = sum.hash;
             else if (sum.hash != *hash) *changed = true;
             return lengthok("effects stage", sum.bytes, inframes);
           },
           {}},
          {"soundstretch", nullptr,
           [=] { return bench::Run({"soundstretch", in, theirs, k.switches}, {nullptr, "/dev/null"}); },
           [=](bool) { return lengthok("soundstretch", bench::SumOf(theirs).bytes - 44, inframes); },
           {}},
      };
      return s;
    };
    uint64_t hash = 0, tinyhash = 0;
    bool changed = false, tinychanged = false;
    std::vector<bench::Side> full = sides(wav, frames, &hash, &changed);
    std::vector<bench::Side> start = sides(tiny, int64_t(tenth.size() / 2), &tinyhash, &tinychanged);
    if (!bench::TimeAlternated(full, rounds) || !bench::TimeAlternated(start, rounds)) {
      rc = 1;
      break;
    }
    std::printf("%s (both whole processes, WAV file in, file out):\n", k.what);
    double median[2];
    for (int i = 0; i < 2; ++i) {
      const bench::Spread w = bench::SpreadOf(full[i].seconds);
      median[i] = w.median;
      std::printf("  %-14s %s = %6.1f x realtime; start-up (0.1 s song) %s\n", full[i].name.c_str(),
                  bench::FormatSpread(w).c_str(), seconds / w.median,
                  bench::FormatSpread(bench::SpreadOf(start[i].seconds)).c_str());
    }
    std::printf("  ratio (soundstretch time / stage time, medians): %.2f; check: lengths as expected,"
                " the stage's output %s\n",
                median[1] / median[0], changed ? "CHANGED between runs" : "the same in every run");
    if (changed) rc = 1;
  }
  for (const std::string& f : {wav, tiny, ours, theirs}) std::remove(f.c_str());
  rmdir(dir);
  return rc;
}
