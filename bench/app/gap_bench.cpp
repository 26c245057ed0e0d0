// The gap between two songs of a list, in the sound of the real program: the built
// sonivar, on a virtual display of its own, plays songs given on its command line into
// SDL's disk driver, and the device stream shows the samples of silence between the
// last sample of one song and the first sample of the next (a sample here is one stereo
// frame). Two lists, each with a third song that keeps the session playing until the
// program is ended by SIGTERM:
//   - two 44100 Hz songs (FLAC, then WAV): the device stays open from one to the other,
//     and the goal is 0 samples, song 2's first sample right after song 1's last;
//   - a 44100 Hz song, then a 48000 Hz one: the device is closed and opened anew at the
//     new rate. The gap is the silence the old stream plays after song 1, the time no
//     stream plays at all, and the silence the new stream plays before song 2.
// Then a list of one song played to its end shows what the driver writes while the
// program keeps the device open and paused after the list. Last, two MP3 songs that are
// the halves of one signal, each with LAME's tag frame (encoder delay and padding), and
// a third song: the samples between half 1's end and half 2's start (goal 0). MP3 is
// lossy, so the halves are located at the least squared error to lame's decode of them.
//
// The songs are a tone in the left channel and noise in the right, never digital
// silence, made by sox; their samples are searched in the device streams bit-exact (the
// program plays them with neutral default settings: no equalizer, limiter or effects,
// full volume). The streams are read through named pipes (capture_pipe.h): the disk
// driver writes one buffer per period at the pace of real time, silence included while
// the device runs dry or is paused, nothing while it is closed.
//
//   sonivar_bench_gap [seconds per song, default 3] [--program PATH] [--keep]
//
// --keep leaves the work folder in place: the media, and per run its home (the
// program's output and log) with each device stream (streamN.raw, 16-bit stereo) and
// its pieces' arrival times in ms (streamN.pieces).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/app/capture_pipe.h"
#include "bench/app/neutral_defaults.h"
#include "bench/app/program_run.h"
#include "bench/app/virtual_display.h"
#include "bench/run_tool.h"

namespace fs = std::filesystem;

namespace {

using bench::Clock;
using bench::DeviceStream;
using bench::ProgramRun;

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
constexpr std::size_t kHeadFrames = 256;  // frames that locate a song in a stream
constexpr int kQuitMs = 30000;            // for the program's end after SIGTERM
constexpr int kListEndQuitMs = 5000;      // the same after the list's end
constexpr double kAfterListS = 1.0;       // device stream taken after the list's end

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

struct Song {
  std::string path;
  int rate = 0;
  std::vector<uint32_t> frames;  // left | right << 16
};

std::vector<uint32_t> ReadFrames(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<uint32_t> frames(bytes.size() / 4);
  std::memcpy(frames.data(), bytes.data(), frames.size() * 4);  // little-endian host
  return frames;
}

// sox's arguments for raw 16-bit stereo at rate.
std::vector<std::string> RawFormat(int rate) {
  return {"-r", std::to_string(rate), "-c", "2", "-b", "16", "-e", "signed-integer", "-L"};
}

// Makes raw, seconds at rate from synth (sox's synth arguments), at half scale.
bool SynthRaw(const std::string& raw, int rate, int seconds, const std::vector<std::string>& synth) {
  const std::vector<std::string> format = RawFormat(rate);
  std::vector<std::string> make = {"sox", "-q", "-R", "-D", "-n"};
  make.insert(make.end(), format.begin(), format.end());
  make.insert(make.end(), {"-t", "raw", raw, "synth", std::to_string(seconds)});
  make.insert(make.end(), synth.begin(), synth.end());
  make.insert(make.end(), {"vol", "0.5"});
  return bench::Run(make);
}

// Writes the raw samples at rate as the file out (its type from its name), with
// effects (sox's effect arguments) applied.
bool EncodeRaw(const std::string& raw, int rate, const std::string& out,
               const std::vector<std::string>& effects = {}) {
  const std::vector<std::string> format = RawFormat(rate);
  std::vector<std::string> encode = {"sox", "-q", "-D", "-t", "raw"};
  encode.insert(encode.end(), format.begin(), format.end());
  encode.insert(encode.end(), {raw, out});
  encode.insert(encode.end(), effects.begin(), effects.end());
  return bench::Run(encode);
}

// A song of seconds at rate made by sox from synth (its synth arguments), as the file
// name; its samples are kept from sox's raw output, which the file holds losslessly.
bool MakeSong(Song* song, const std::string& dir, const std::string& name, int rate,
              int seconds, const std::vector<std::string>& synth) {
  const std::string raw = dir + "/" + name + ".raw";
  if (!SynthRaw(raw, rate, seconds, synth) || !EncodeRaw(raw, rate, dir + "/" + name)) {
    std::fprintf(stderr, "sonivar_bench_gap: sox could not make %s\n", name.c_str());
    return false;
  }
  song->path = dir + "/" + name;
  song->rate = rate;
  song->frames = ReadFrames(raw);
  const auto silent = std::count(song->frames.begin(), song->frames.end(), 0u);
  if (song->frames.size() < kHeadFrames || silent != 0) {
    std::fprintf(stderr, "sonivar_bench_gap: %s has %zu frames, %zu of them silent\n",
                 name.c_str(), song->frames.size(), static_cast<std::size_t>(silent));
    return false;
  }
  return true;
}

// The two MP3 halves: a signal of kMp3Seconds at 44100 Hz (a tone in the left channel,
// noise in the right) cut at its sample kMp3Cut, each half encoded by lame with its
// default settings, so that each carries LAME's tag frame of encoder delay and padding.
// A half's frames are its reference: lame's own decode, which honours the tag.
constexpr int kMp3Seconds = 6;
constexpr std::size_t kMp3Cut = 130001;

bool MakeMp3Halves(Song* first, Song* second, const std::string& dir) {
  const std::string raw = dir + "/mp3signal.raw";
  if (!SynthRaw(raw, 44100, kMp3Seconds, {"sine", "440", "whitenoise"})) {
    std::fprintf(stderr, "sonivar_bench_gap: sox could not make the MP3 halves' signal\n");
    return false;
  }
  const std::string cut = std::to_string(kMp3Cut) + "s";
  for (const auto& [song, name, trim] :
       {std::tuple{first, "half1", std::vector<std::string>{"trim", "0", cut}},
        std::tuple{second, "half2", std::vector<std::string>{"trim", cut}}}) {
    const std::string base = dir + "/" + name, mp3 = base + ".mp3", ref = base + ".ref.raw";
    if (!EncodeRaw(raw, 44100, base + ".wav", trim) ||
        !bench::Run({"lame", "--silent", base + ".wav", mp3}) ||
        !bench::Run({"lame", "--silent", "--decode", "-t", mp3, ref})) {
      std::fprintf(stderr, "sonivar_bench_gap: sox and lame could not make %s.mp3\n", name);
      return false;
    }
    song->path = mp3;
    song->rate = 44100;
    song->frames = ReadFrames(ref);
    if (song->frames.size() < kHeadFrames) {
      std::fprintf(stderr, "sonivar_bench_gap: lame decoded %zu frames of %s.mp3\n",
                   song->frames.size(), name);
      return false;
    }
  }
  return true;
}

// Where a song lies in the device streams: the stream, the frame where its first
// kHeadFrames frames are found, and how many of its frames follow there unchanged.
struct Place {
  std::size_t stream = kNotFound;
  std::size_t at = 0;
  std::size_t matched = 0;
  bool Whole(const Song& s) const { return stream != kNotFound && matched == s.frames.size(); }
  std::size_t End() const { return at + matched; }
};

// The first place of song in the streams, after the place after when given.
Place Locate(const std::vector<DeviceStream>& streams, const Song& song, const Place* after = nullptr) {
  const auto head = song.frames.begin(), headend = head + kHeadFrames;
  for (std::size_t s = after != nullptr ? after->stream : 0; s < streams.size(); ++s) {
    const std::vector<uint32_t>& f = streams[s].frames;
    const std::size_t from = after != nullptr && s == after->stream ? after->End() : 0;
    const auto it = std::search(f.begin() + static_cast<std::ptrdiff_t>(from), f.end(), head, headend);
    if (it == f.end()) continue;
    Place p{s, static_cast<std::size_t>(it - f.begin()), 0};
    const std::size_t n = std::min(song.frames.size(), f.size() - p.at);
    const auto diff = std::mismatch(song.frames.begin(), song.frames.begin() + n, it).first;
    p.matched = static_cast<std::size_t>(diff - song.frames.begin());
    return p;
  }
  return {};
}

std::size_t Silent(const std::vector<uint32_t>& f, std::size_t from, std::size_t to) {
  return static_cast<std::size_t>(std::count(f.begin() + from, f.begin() + to, 0u));
}

// The device's buffer: the program opens it with 1024-sample buffers, and the disk
// driver writes one per period (between two it sleeps 1024 samples' duration in whole
// ms, so the period comes out a little above or below that duration).
constexpr std::size_t kDeviceBufferFrames = 1024;

// When the disk driver wrote a stream's buffers. The driver writes through stdio: a
// piece reaches the pipe when the driver writes its last buffer (the ones before it wait
// in stdio's buffer), and what stdio still holds arrives with the close. The period is
// measured from the pieces that did not come with the close.
struct WriteTimes {
  double periodms = 0;       // between two buffers
  Clock::time_point first;   // the stream's first buffer
  Clock::time_point last;    // its last buffer
};

// True when the stream's last piece is what stdio held until the close. The driver
// closes its file no sooner than three periods after its last write (one period's wait,
// two to drain), so a piece that arrived within 5 ms of the close came with it.
bool HeldToClose(const DeviceStream& s) {
  return s.pieces.size() >= 2 && s.closed != Clock::time_point{} &&
         Ms(s.closed - s.pieces.back().at) < 5.0;
}

WriteTimes WrittenAt(const DeviceStream& s) {
  WriteTimes t;
  if (s.pieces.empty()) return t;
  auto buffers = [](const DeviceStream::Piece& p) {
    return static_cast<double>(p.frames) / kDeviceBufferFrames;
  };
  const bool heldtoclose = HeldToClose(s);
  const DeviceStream::Piece& a = s.pieces.front();
  const DeviceStream::Piece& b = s.pieces[s.pieces.size() - (heldtoclose ? 2 : 1)];
  if (b.frame > a.frame)
    t.periodms = Ms(b.at - a.at) / (static_cast<double>(b.frame + b.frames - a.frame - a.frames) /
                                    kDeviceBufferFrames);
  auto ms = [](double v) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(v));
  };
  t.first = a.at - ms((buffers(a) - 1) * t.periodms);
  t.last = heldtoclose ? b.at + ms(buffers(s.pieces.back()) * t.periodms) : s.pieces.back().at;
  return t;
}

// The bound of a run's wait: startup, the songs in real time, and a margin.
int WaitMs(const std::vector<const Song*>& songs) {
  double ms = 60000;
  for (const Song* s : songs) ms += 1000.0 * static_cast<double>(s->frames.size()) / s->rate;
  return static_cast<int>(ms);
}

std::vector<std::string> Paths(const std::vector<const Song*>& songs) {
  std::vector<std::string> paths;
  for (const Song* s : songs) paths.push_back(s->path);
  return paths;
}

// A lossy song's place in the device streams, where its samples differ from its
// reference's by a few steps: the reference's frames [kLossyFrom, kLossyFrom +
// kLossyFrames) are looked for at the least squared error, and the song is taken to
// start kLossyFrom frames before them (at may be negative when the stream lacks the
// song's start). The program's decoder and lame agree within about 12 steps of 16 bits;
// a match whose window differs by more than kLossyTolerance is none.
constexpr std::size_t kLossyFrom = 4096;
constexpr std::size_t kLossyFrames = 1024;
constexpr int kLossyTolerance = 64;

struct LossyPlace {
  std::size_t stream = kNotFound;
  long at = 0;
  int maxdiff = 0;  // the largest difference of a sample to its reference's, over the song
};

int16_t Channel(uint32_t frame, int c) { return static_cast<int16_t>(frame >> (16 * c)); }

// The largest difference of the samples of f from frame at on to ref's (frames outside f
// left out), over ref's frames [from, to).
int MaxDiff(const std::vector<uint32_t>& f, long at, const std::vector<uint32_t>& ref,
            std::size_t from, std::size_t to) {
  int maxdiff = 0;
  for (std::size_t i = from; i < to; ++i) {
    const long j = at + static_cast<long>(i);
    if (j < 0 || j >= static_cast<long>(f.size())) continue;
    for (int c = 0; c < 2; ++c)
      maxdiff = std::max(maxdiff, std::abs(Channel(f[static_cast<std::size_t>(j)], c) -
                                           Channel(ref[i], c)));
  }
  return maxdiff;
}

LossyPlace LocateLossy(const std::vector<DeviceStream>& streams, const Song& song) {
  LossyPlace best;
  if (song.frames.size() < kLossyFrom + kLossyFrames) return best;
  int64_t besterr = INT64_MAX;
  for (std::size_t s = 0; s < streams.size(); ++s) {
    const std::vector<uint32_t>& f = streams[s].frames;
    for (std::size_t o = 0; o + kLossyFrames <= f.size(); ++o) {
      int64_t err = 0;
      for (std::size_t i = 0; i < kLossyFrames && err < besterr; ++i)
        for (int c = 0; c < 2; ++c) {
          const int64_t d = Channel(f[o + i], c) - Channel(song.frames[kLossyFrom + i], c);
          err += d * d;
        }
      if (err < besterr) {
        besterr = err;
        best.stream = s;
        best.at = static_cast<long>(o) - static_cast<long>(kLossyFrom);
      }
    }
  }
  if (best.stream == kNotFound) return best;
  const std::vector<uint32_t>& f = streams[best.stream].frames;
  if (MaxDiff(f, best.at, song.frames, kLossyFrom, kLossyFrom + kLossyFrames) > kLossyTolerance)
    return {};
  best.maxdiff = MaxDiff(f, best.at, song.frames, 0, song.frames.size());
  return best;
}

// Prints where the lossy songs a and b lie in the run's device streams and the samples
// between a's end and b's start (negative when b starts before a's end); false when it
// could not be measured.
bool ReportLossyGap(const char* title, const ProgramRun& run, const Song& a, const Song& b) {
  const LossyPlace pa = LocateLossy(run.streams, a), pb = LocateLossy(run.streams, b);
  for (const auto& [place, n] : {std::pair{pa, 1}, std::pair{pb, 2}}) {
    if (place.stream == kNotFound) {
      std::printf("%s: FAILED (half %d not found in the device streams within %d steps of "
                  "lame's decode)\n", title, n, kLossyTolerance);
      return false;
    }
  }
  if (pa.stream != pb.stream) {
    std::printf("%s: FAILED (half 1 found in device stream %zu, half 2 in %zu)\n", title,
                pa.stream + 1, pb.stream + 1);
    return false;
  }
  const long between = pb.at - (pa.at + static_cast<long>(a.frames.size()));
  std::printf("  half 1 (%zu samples) and half 2 (%zu samples), MP3 with LAME's tag, found in "
              "device stream %zu at the least squared error to lame's decode of them; largest "
              "difference there %d and %d steps of 16 bits\n",
              a.frames.size(), b.frames.size(), pa.stream + 1, pa.maxdiff, pb.maxdiff);
  std::printf("%s: %ld samples (%.1f ms)\n", title, between,
              1000.0 * static_cast<double>(between) / a.rate);
  std::printf("  half 2's first sample %s half 1's last sample\n",
              between == 0 ? "follows directly on" : "does not follow directly on");
  return true;
}

// Song 2 has played whole and song 3 has started after it.
bench::StreamsDone SecondPlayedThirdStarted(const Song& b, const Song& c) {
  return [&b, &c](const std::vector<DeviceStream>& streams) {
    const Place pb = Locate(streams, b);
    return pb.Whole(b) && Locate(streams, c, &pb).stream != kNotFound;
  };
}

// Prints where songs a and b lie in the run's device streams and the gap between them;
// false when it could not be measured.
bool ReportGap(const char* title, const ProgramRun& run, const Song& a, const Song& b) {
  const Place pa = Locate(run.streams, a), pb = Locate(run.streams, b, &pa);
  for (const auto& [place, song, n] : {std::tuple{pa, &a, 1}, std::tuple{pb, &b, 2}}) {
    if (place.stream == kNotFound) {
      std::printf("%s: FAILED (song %d not found in the device streams%s)\n", title, n,
                  n == 2 ? " after song 1" : "");
      return false;
    }
    if (!place.Whole(*song)) {
      std::printf("%s: FAILED (song %d differs from its file at its sample %zu of %zu)\n", title,
                  n, place.matched, song->frames.size());
      return false;
    }
  }
  const DeviceStream& sa = run.streams[pa.stream];
  const DeviceStream& sb = run.streams[pb.stream];
  if (pa.stream == pb.stream)
    std::printf("  song 1 (%zu samples at %d Hz) and song 2 (%zu samples at %d Hz) found "
                "bit-exact in device stream %zu\n",
                a.frames.size(), a.rate, b.frames.size(), b.rate, pa.stream + 1);
  else
    std::printf("  song 1 (%zu samples at %d Hz) found bit-exact in device stream %zu, song 2 "
                "(%zu samples at %d Hz) in device stream %zu\n",
                a.frames.size(), a.rate, pa.stream + 1, b.frames.size(), b.rate, pb.stream + 1);
  std::printf("  before song 1: %zu samples of %s since the device opened\n", pa.at,
              Silent(sa.frames, 0, pa.at) == pa.at ? "silence" : "sound");
  if (pa.stream == pb.stream) {
    const std::size_t between = pb.at - pa.End();
    const std::size_t silent = Silent(sa.frames, pa.End(), pb.at);
    std::printf("%s: %zu samples (%.1f ms)%s\n", title, between,
                1000.0 * static_cast<double>(between) / a.rate,
                silent == between ? "" : " [not all of it silence]");
    std::printf("  song 2's first sample %s song 1's last sample\n",
                between == 0 ? "follows directly on" : "does not follow directly on");
    return true;
  }
  // Another rate: the old stream runs on after song 1 to the end of the buffer that held
  // its last sample, and writes silence in whole buffers while the program still has it
  // open (run dry, then paused); nothing is written while no device is open; the new
  // stream writes silence until song 2's first block is queued. The time without a
  // stream runs from the end of the old stream's last buffer (written, then one
  // buffer's duration) to the new stream's first buffer.
  const std::size_t tail = sa.frames.size() - pa.End();
  const std::size_t dry =
      std::min(tail, (kDeviceBufferFrames - pa.End() % kDeviceBufferFrames) % kDeviceBufferFrames);
  const std::size_t head = pb.at;
  const WriteTimes wa = WrittenAt(sa), wb = WrittenAt(sb);
  const double noneMs = Ms(wb.first - wa.last) - 1000.0 * kDeviceBufferFrames / a.rate;
  const double tailms = 1000.0 * static_cast<double>(tail) / a.rate;
  const double headms = 1000.0 * static_cast<double>(head) / b.rate;
  const double gapms = tailms + noneMs + headms;
  std::printf("%s: %ld samples (%.1f ms), counted at %d Hz\n", title,
              std::lround(gapms * b.rate / 1000.0), gapms, b.rate);
  std::printf("  = %zu samples of %s at %d Hz after song 1 in the old stream (%.1f ms): %zu to "
              "the end of the device buffer that held its last sample, %zu in whole buffers "
              "written before the device was closed\n",
              tail, Silent(sa.frames, pa.End(), sa.frames.size()) == tail ? "silence" : "sound",
              a.rate, tailms, dry, tail - dry);
  std::printf("  + %.1f ms with no device stream, nothing written (wall clock: the driver closed "
              "the old stream %.1f ms after writing its last buffer, the new stream's first "
              "buffer came %.1f ms after that)\n",
              noneMs, Ms(sa.closed - wa.last), Ms(wb.first - sa.closed));
  std::printf("  + %zu samples of %s at %d Hz in the reopened stream before song 2 (%.1f ms)%s\n",
              head, Silent(sb.frames, 0, head) == head ? "silence" : "sound", b.rate, headms,
              pb.stream > pa.stream + 1 ? " [other device streams between them]" : "");
  std::printf("  (buffers of %zu samples written every %.2f ms and %.2f ms; a plain capture "
              "file keeps only the reopened stream: the driver empties it when it opens the "
              "device again, so it starts with those %zu samples)\n",
              kDeviceBufferFrames, wa.periodms, wb.periodms, head);
  return true;
}

// Prints what the driver wrote after the list's end (song a alone, played whole); false
// when it could not be measured.
bool ReportListEnd(const ProgramRun& run, const Song& a) {
  const Place pa = Locate(run.streams, a);
  if (!pa.Whole(a)) {
    std::printf("after the list: FAILED (song 1 not found whole in the device streams)\n");
    return false;
  }
  const DeviceStream& s = run.streams[pa.stream];
  const std::size_t after = s.frames.size() - pa.End();
  std::printf("after the list: the device stays open, paused, until the program ends: %zu "
              "samples (%.0f ms at %d Hz) after song 1, %s; %zu more device stream%s\n",
              after, 1000.0 * static_cast<double>(after) / a.rate, a.rate,
              Silent(s.frames, pa.End(), s.frames.size()) == after ? "all silence" : "not all silence",
              run.streams.size() - pa.stream - 1, run.streams.size() - pa.stream - 1 == 1 ? "" : "s");
  // The pace: from the piece that held song 1's last sample to the last piece before the
  // close, each piece arriving when its last buffer was written.
  const auto p = std::find_if(s.pieces.begin(), s.pieces.end(), [&](const DeviceStream::Piece& x) {
    return x.frame + x.frames >= pa.End();
  });
  const bool heldtoclose = HeldToClose(s);
  const DeviceStream::Piece& q = s.pieces[s.pieces.size() - (heldtoclose ? 2 : 1)];
  if (p != s.pieces.end() && q.frame > p->frame) {
    const std::size_t n = q.frame + q.frames - (p->frame + p->frames);
    const double wallms = Ms(q.at - p->at);
    std::printf("  the driver wrote %zu of them in %.0f ms of wall clock: %.3f x real time\n", n,
                wallms, 1000.0 * static_cast<double>(n) / a.rate / wallms);
  }
  return true;
}

// Each stream of a run as raw 16-bit stereo and its pieces' arrival times, in dir.
void KeepStreams(const ProgramRun& run, const std::string& dir) {
  for (std::size_t i = 0; i < run.streams.size(); ++i) {
    const DeviceStream& s = run.streams[i];
    const std::string name = dir + "/stream" + std::to_string(i + 1);
    std::ofstream(name + ".raw", std::ios::binary)
        .write(reinterpret_cast<const char*>(s.frames.data()),
               static_cast<std::streamsize>(s.frames.size() * 4));
    std::ofstream pieces(name + ".pieces");
    const Clock::time_point t0 = run.streams.front().pieces.front().at;
    for (const DeviceStream::Piece& p : s.pieces)
      pieces << p.frame << " " << p.frames << " " << Ms(p.at - t0) << "\n";
    if (s.closed != Clock::time_point{}) pieces << "closed " << Ms(s.closed - t0) << "\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  int seconds = 3;
  bool keep = false;
  bench::ProgramSetup setup;
  setup.program = SV_PROGRAM_PATH;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc)
      setup.program = argv[++i];
    else if (std::strcmp(argv[i], "--keep") == 0)
      keep = true;
    else if (std::atoi(argv[i]) > 0)
      seconds = std::atoi(argv[i]);
  }
  if (access(setup.program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "sonivar_bench_gap: no program %s\n", setup.program.c_str());
    return 1;
  }
  std::string work = (fs::temp_directory_path() / "svgap-XXXXXX").string();
  if (mkdtemp(work.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  auto fail = [&](const char* why) {
    std::fprintf(stderr, "sonivar_bench_gap: %s\n", why);
    fs::remove_all(work);
    return 1;
  };
  const std::string media = work + "/media";
  fs::create_directories(media);
  // d44 and d48: the third song of a list, at song 2's rate, long enough to still be
  // playing when the program is ended.
  Song a44, b44, c48, d44, d48, half1, half2;
  if (!MakeSong(&a44, media, "a44.flac", 44100, seconds, {"sine", "440", "whitenoise"}) ||
      !MakeSong(&b44, media, "b44.wav", 44100, seconds, {"sine", "660", "pinknoise"}) ||
      !MakeSong(&c48, media, "c48.wav", 48000, seconds, {"sine", "550", "brownnoise"}) ||
      !MakeSong(&d44, media, "d44.wav", 44100, 10, {"square", "220", "whitenoise"}) ||
      !MakeSong(&d48, media, "d48.wav", 48000, 10, {"square", "330", "whitenoise"}) ||
      !MakeMp3Halves(&half1, &half2, media))
    return fail("the media could not be made");
  if (!bench::MakeNeutralDefaults(work + "/first", &setup))
    return fail("the first start did not save its default settings");
  bench::VirtualDisplay xvfb;
  setup.display = xvfb.Start();
  if (setup.display.empty()) return fail("Xvfb did not start");

  std::printf("%s playing %d s songs into SDL's disk driver (one sample = one stereo frame):\n",
              setup.program.c_str(), seconds);
  int status = 0;
  auto finish = [&](const char* title, const ProgramRun& run, const std::string& home) {
    if (keep) KeepStreams(run, home);
    if (!run.done) {
      std::printf("%s: FAILED (%s)\n", title,
                  run.end.empty() ? "the device streams never showed the songs" : run.end.c_str());
      status = 1;
      if (!run.output.empty()) std::printf("%s", run.output.c_str());
    } else if (!run.inorder) {
      std::printf("  the program's end: %s\n", run.end.c_str());
    }
  };
  struct Pair {
    const char* title;
    const char* home;
    const Song& a;
    const Song& b;
    const Song& c;
  };
  for (const Pair& pair : {Pair{"gap equal rates", "/equal", a44, b44, d44},
                           Pair{"gap 44100->48000", "/rates", a44, c48, d48}}) {
    const std::vector<const Song*> list = {&pair.a, &pair.b, &pair.c};
    const ProgramRun run = bench::RunProgram(setup, work + pair.home, Paths(list),
                                             SecondPlayedThirdStarted(pair.b, pair.c),
                                             WaitMs(list), kQuitMs);
    if (run.done && !ReportGap(pair.title, run, pair.a, pair.b)) status = 1;
    if (run.done && !run.inorder) status = 1;
    finish(pair.title, run, work + pair.home);
  }
  // The list's end: the program shows "All songs in the list have played" and keeps the
  // device open, paused. A quit signal then waits for that message to be answered, so
  // this run may have to be ended by SIGKILL; its measurement stands either way.
  {
    const std::vector<const Song*> list = {&a44};
    const ProgramRun run = bench::RunProgram(
        setup, work + "/end", Paths(list),
        [&a44](const std::vector<DeviceStream>& streams) {
          const Place p = Locate(streams, a44);
          return p.Whole(a44) && streams[p.stream].frames.size() - p.End() >=
                                     static_cast<std::size_t>(kAfterListS * a44.rate);
        },
        WaitMs(list), kListEndQuitMs);
    if (run.done && !ReportListEnd(run, a44)) status = 1;
    finish("after the list", run, work + "/end");
  }
  // The MP3 halves, lossy: located near their reference, not bit-exact. Song 3 starts
  // bit-exact once half 2 has played.
  {
    const char* title = "gap mp3 halves";
    const std::vector<const Song*> list = {&half1, &half2, &d44};
    const ProgramRun run = bench::RunProgram(
        setup, work + "/mp3", Paths(list),
        [&d44](const std::vector<DeviceStream>& streams) {
          return Locate(streams, d44).stream != kNotFound;
        },
        WaitMs(list), kQuitMs);
    if (run.done && !ReportLossyGap(title, run, half1, half2)) status = 1;
    if (run.done && !run.inorder) status = 1;
    finish(title, run, work + "/mp3");
  }
  if (keep)
    std::printf("work folder kept: %s\n", work.c_str());
  else
    fs::remove_all(work);
  return status;
}
