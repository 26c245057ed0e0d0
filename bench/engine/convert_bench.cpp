// The headless converter of the built program ("sonivar --convert flac", a whole process
// in a fresh home of its own with neutral default settings and no display), next to
// reference tools doing the same work in the same run:
//   - flac, one song after the other (the same FLAC library; for MP3 songs, ffmpeg's
//     decode piped into flac, which then writes no tags);
//   - ffmpeg on every core at once, one "ffmpeg -i song -c:a flac -sample_fmt s16
//     out.flac" per song (16-bit files as ours; a pool of processes: the next starts
//     as soon as one ends).
// Three cases of songs made here with sox (each song its own sweep and noise, 44100 Hz
// stereo 16-bit): WAV songs without tags, FLAC songs tagged by flac, MP3 songs tagged by
// ffmpeg (title, artist, album, album artist, track number and total, date, genre and a
// front cover). Each side is timed as whole processes, wall time; the sides take turns
// after a warm-up round (bench/timing.h), and each prints its median and spread.
//
// The work is checked after every run of ours (and once for each reference): every
// output file exists and its samples, decoded by flac, equal the song's: the source's
// samples for WAV and FLAC songs; for MP3 songs the samples of the program's own decode
// (sonivar --convert wav), whose length must be within one MP3 frame of ffmpeg's decode
// (LAME's delay and padding trimmed), the difference printed. Our files' tags (metaflac)
// equal the song's, and the cover's bytes too, as the front cover; WAV songs' files
// carry none. A failed check prints what failed and the program exits with 1.
//
//   sonivar_bench_convert [songs, default 40] [seconds per song, default 30]
//                         [rounds, default 5] [--program PATH] [--keep]
//
// --keep leaves the work folder (the songs and each side's last files) and the homes of
// our runs (<temp>/svconvert-run-*, their output in "out", the program's log).
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench/app/neutral_defaults.h"
#include "bench/app/program_run.h"
#include "bench/run_tool.h"
#include "bench/timing.h"

namespace fs = std::filesystem;

namespace {

constexpr int kRate = 44100;
constexpr long kMp3FrameSamples = 1152;
constexpr std::size_t kFrameBytes = 4;  // 16-bit stereo
// The Vorbis comments compared, as metaflac names them.
const char* const kTagKeys[] = {"TITLE", "ARTIST",     "ALBUM", "ALBUMARTIST",
                                "TRACKNUMBER", "TRACKTOTAL", "DATE", "GENRE"};

// Decoded 16-bit samples, as their byte count and a hash of the bytes.
struct Pcm {
  std::size_t bytes = 0;
  std::size_t hash = 0;
  long Frames() const { return static_cast<long>(bytes / kFrameBytes); }
  bool operator==(const Pcm&) const = default;
};

Pcm PcmOf(const std::string& data) { return {data.size(), std::hash<std::string_view>{}(data)}; }

// The samples of any song as ffmpeg decodes them (an MP3's delay and padding trimmed).
bool DecodeWithFfmpeg(const std::string& path, Pcm* pcm) {
  std::string data;
  if (!bench::Capture({"ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a", "-f",
                       "s16le", "-acodec", "pcm_s16le", "-"},
                      &data))
    return false;
  *pcm = PcmOf(data);
  return true;
}

// The samples of a FLAC file as flac decodes them (which checks the file's MD5 too).
bool DecodeWithFlac(const std::string& path, Pcm* pcm) {
  std::string data;
  if (!bench::Capture({"flac", "-d", "-s", "-c", "--force-raw-format", "--endian=little",
                       "--sign=signed", path},
                      &data))
    return false;
  *pcm = PcmOf(data);
  return true;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The Vorbis comments of a FLAC file ("KEY=value" lines), keys in capitals; false when
// metaflac cannot read it.
bool ReadComments(const std::string& path, std::multimap<std::string, std::string>* comments) {
  std::string text;
  if (!bench::Capture({"metaflac", "--no-utf8-convert", "--export-tags-to=-", path}, &text))
    return false;
  comments->clear();
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(at, end - at);
    const std::size_t eq = line.find('=');
    comments->emplace(Upper(line.substr(0, eq)), eq == std::string::npos ? "" : line.substr(eq + 1));
    at = end + 1;
  }
  return true;
}

struct Song {
  std::string path;
  std::string name;                         // its file name
  std::map<std::string, std::string> tags;  // kTagKeys to values; empty: an untagged song
};

struct Case {
  std::string kind;  // "wav", "flac", "mp3"
  std::string title;
  std::vector<Song> songs;
  std::string cover;              // the front cover's bytes ("" for untagged songs)
  std::vector<Pcm> source;        // ffmpeg's decode of each song
  std::vector<Pcm> own;           // MP3: the program's own decode of each song
  std::vector<long> mp3diff;      // MP3: our files' length minus ffmpeg's decode, samples
};

std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs task(i) for every i < n on up to threads threads; the texts it returns, in order
// of i ("" for a task that found nothing wrong).
std::vector<std::string> ForEach(std::size_t n, unsigned threads,
                                 const std::function<std::string(std::size_t)>& task) {
  std::vector<std::string> texts(n);
  std::atomic<std::size_t> next{0};
  auto work = [&] {
    for (std::size_t i = next++; i < n; i = next++) texts[i] = task(i);
  };
  std::vector<std::thread> pool;
  for (unsigned t = 1; t < threads && t < n; ++t) pool.emplace_back(work);
  work();
  for (std::thread& t : pool) t.join();
  return texts;
}

// Prints the texts that are not empty under title (at most ten); true when all were empty.
bool ReportFailures(const std::string& title, const std::vector<std::string>& texts) {
  std::vector<std::string> failed;
  for (const std::string& t : texts)
    if (!t.empty()) failed.push_back(t);
  if (failed.empty()) return true;
  std::printf("  CHECK FAILED, %s: %zu of %zu songs\n", title.c_str(), failed.size(), texts.size());
  for (std::size_t i = 0; i < failed.size() && i < 10; ++i) std::printf("    %s\n", failed[i].c_str());
  if (failed.size() > 10) std::printf("    ... and %zu more\n", failed.size() - 10);
  return false;
}

// The tags and cover of our file out against the song's: "" when they are equal.
std::string CheckTags(const Case& c, const Song& song, const std::string& out) {
  std::multimap<std::string, std::string> comments;
  if (!ReadComments(out, &comments)) return "metaflac cannot read its tags";
  std::string wrong;
  if (song.tags.empty()) {
    if (!comments.empty()) wrong += " carries tags (" + comments.begin()->first + "=...)";
  } else {
    for (const char* key : kTagKeys) {
      const auto [first, last] = comments.equal_range(key);
      const std::string want = song.tags.at(key);
      const std::string got = first == last ? "(none)" : first->second;
      if (std::distance(first, last) > 1) wrong += std::string(" ") + key + " twice;";
      else if (got != want) wrong += std::string(" ") + key + " '" + got + "', not '" + want + "';";
    }
  }
  std::string picture;
  const bool haspicture =
      bench::Capture({"metaflac", "--export-picture-to=-", out}, &picture, {nullptr, "/dev/null"}) &&
      !picture.empty();
  if (c.cover.empty()) {
    if (haspicture) wrong += " carries a picture";
  } else if (!haspicture) {
    wrong += " no picture";
  } else if (picture != c.cover) {
    wrong += " its picture's " + std::to_string(picture.size()) + " bytes differ from the cover's " +
             std::to_string(c.cover.size());
  } else {
    std::string list;
    bench::Capture({"metaflac", "--list", "--block-type=PICTURE", out}, &list);
    if (list.find("type: 3 (Cover (front))") == std::string::npos)
      wrong += " its picture is not a front cover";
  }
  return wrong.empty() ? "" : "tags:" + wrong;
}

// Checks the files one run wrote in dir: ours (tags and cover too, MP3 songs against the
// program's own decode) or a reference's (the samples only). Prints what failed; false
// then. For ours from MP3, c->mp3diff gets each file's length minus ffmpeg's decode.
bool CheckRun(Case* c, const std::string& dir, bool ours, unsigned threads,
              const std::string& title) {
  const bool mp3 = c->kind == "mp3";
  std::vector<long> diff(c->songs.size(), 0);
  const std::vector<std::string> texts = ForEach(c->songs.size(), threads, [&](std::size_t i) {
    const Song& song = c->songs[i];
    const std::string out = dir + "/" + song.name + ".flac";
    if (!fs::exists(out)) return out + ": missing";
    Pcm pcm;
    if (!DecodeWithFlac(out, &pcm)) return out + ": flac cannot decode it";
    const Pcm& want = ours && mp3 ? c->own[i] : c->source[i];
    if (pcm != want)
      return out + ": its samples differ from " +
             (ours && mp3 ? "the program's own decode" : "the song's") + " (" +
             std::to_string(pcm.Frames()) + " and " + std::to_string(want.Frames()) + " samples)";
    if (!ours) return std::string();
    if (mp3) {
      diff[i] = pcm.Frames() - c->source[i].Frames();
      if (std::labs(diff[i]) > kMp3FrameSamples)
        return out + ": " + std::to_string(pcm.Frames()) + " samples, ffmpeg decodes " +
               std::to_string(c->source[i].Frames()) + " (more than one MP3 frame apart)";
    }
    const std::string tags = CheckTags(*c, song, out);
    return tags.empty() ? tags : out + ": " + tags;
  });
  if (ours && mp3) c->mp3diff = diff;
  return ReportFailures(title, texts);
}

// The tags song i of n carries (its title has letters beyond ASCII).
std::map<std::string, std::string> TagsOf(int i, int n, const std::string& kind) {
  return {{"TITLE", "Song " + std::to_string(i + 1) + " \xE2\x80\x94 \xC3\xA9t\xC3\xA9"},
          {"ARTIST", std::string("Artist ") + static_cast<char>('A' + i % 5)},
          {"ALBUM", "Bench " + kind},
          {"ALBUMARTIST", "Various Artists"},
          {"TRACKNUMBER", std::to_string(i + 1)},
          {"TRACKTOTAL", std::to_string(n)},
          {"DATE", std::to_string(1990 + i % 30)},
          {"GENRE", "Electronic"}};
}

// Makes the songs of the three cases in work. False (printed) on failure.
bool MakeCases(const std::string& work, int n, int seconds, unsigned cores,
               std::vector<Case>* cases) {
  const std::string png = work + "/cover.png", jpg = work + "/cover.jpg";
  if (!bench::Run({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                   "color=c=0x3366cc:s=32x32", "-frames:v", "1", png}) ||
      !bench::Run({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                   "testsrc=s=32x32", "-frames:v", "1", jpg})) {
    std::fprintf(stderr, "ffmpeg could not make the covers\n");
    return false;
  }
  const char* const noises[] = {"whitenoise", "pinknoise", "brownnoise"};
  std::vector<std::vector<std::string>> wavs, coded;
  for (const char* kind : {"wav", "flac", "mp3"}) {
    Case c;
    c.kind = kind;
    fs::create_directories(work + "/" + kind);
    for (int i = 0; i < n; ++i) {
      Song song;
      char name[32];
      std::snprintf(name, sizeof name, "song%02d.%s", i + 1, kind);
      song.name = name;
      song.path = work + "/" + kind + "/" + name;
      char wavname[32];
      std::snprintf(wavname, sizeof wavname, "song%02d.wav", i + 1);
      const std::string wav = work + "/wav/" + wavname;
      if (c.kind == "wav") {
        wavs.push_back({"sox", "-R", "-D", "-n", "-r", std::to_string(kRate), "-c", "2", "-b", "16",
                        wav, "synth", std::to_string(seconds), "sine",
                        std::to_string(110 + 37 * i) + "-" + std::to_string(2000 + 97 * i),
                        noises[i % 3], "vol", std::to_string(0.25 + 0.01 * (i % 10))});
      } else {
        song.tags = TagsOf(i, n, kind);
        const auto& t = song.tags;
        if (c.kind == "flac") {
          std::vector<std::string> cmd = {"flac", "-s", "-f", "--no-utf8-convert",
                                          "--picture=" + png};
          for (const auto& [key, value] : t) cmd.push_back("--tag=" + key + "=" + value);
          cmd.insert(cmd.end(), {"-o", song.path, wav});
          coded.push_back(cmd);
        } else {
          coded.push_back({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", wav, "-i", jpg,
                           "-map", "0:a", "-map", "1:v", "-c:a", "libmp3lame", "-b:a", "192k",
                           "-c:v", "copy", "-disposition:v", "attached_pic", "-id3v2_version", "3",
                           "-metadata", "title=" + t.at("TITLE"), "-metadata",
                           "artist=" + t.at("ARTIST"), "-metadata", "album=" + t.at("ALBUM"),
                           "-metadata", "album_artist=" + t.at("ALBUMARTIST"), "-metadata",
                           "track=" + t.at("TRACKNUMBER") + "/" + t.at("TRACKTOTAL"),
                           "-metadata", "date=" + t.at("DATE"), "-metadata",
                           "genre=" + t.at("GENRE"), "-metadata:s:v", "comment=Cover (front)",
                           song.path});
        }
      }
      c.songs.push_back(song);
    }
    c.cover = c.kind == "wav" ? "" : ReadBytes(c.kind == "flac" ? png : jpg);
    c.title = c.kind == "wav"    ? "from WAV (no tags)"
              : c.kind == "flac" ? "from FLAC (tags and a PNG cover by flac)"
                                 : "from MP3 at 192 kb/s (tags and a JPEG cover by ffmpeg)";
    cases->push_back(std::move(c));
  }
  if (!bench::RunPool(wavs, cores) || !bench::RunPool(coded, cores)) {
    std::fprintf(stderr, "sox, flac or ffmpeg could not make the songs\n");
    return false;
  }
  for (Case& c : *cases) {
    c.source.resize(c.songs.size());
    const auto texts = ForEach(c.songs.size(), cores, [&](std::size_t i) {
      return DecodeWithFfmpeg(c.songs[i].path, &c.source[i]) ? "" : c.songs[i].path + ": ffmpeg cannot decode it";
    });
    if (!ReportFailures("the songs " + c.kind, texts)) return false;
  }
  // The FLAC songs carry what the check expects of our files.
  Case& flac = (*cases)[1];
  return ReportFailures("the FLAC songs' own tags", ForEach(flac.songs.size(), cores, [&](std::size_t i) {
           return CheckTags(flac, flac.songs[i], flac.songs[i].path);
         }));
}

// Our program's runs: each in a fresh home with the neutral defaults, no display.
struct Ours {
  bench::ProgramSetup setup;
  std::string work;
  bool keep = false;
  std::string home;               // the current run's
  std::vector<std::string> env;   // its environment

  // A fresh home for the next run. False (printed) when it cannot be made.
  bool NewHome() {
    if (!home.empty() && !keep) fs::remove_all(home);
    if (!bench::MakeHome("svconvert-run", &home)) return false;
    if (!bench::PrepareHome(setup, home)) {
      std::fprintf(stderr, "cannot prepare the home %s\n", home.c_str());
      return false;
    }
    env = bench::ProgramEnvironment(home, "", "");
    return true;
  }

  // Runs "sonivar --convert type --to dir --jobs jobs songs..." as a whole process; true
  // when it exited with 0 (else its output is printed).
  bool Convert(const Case& c, const char* type, const std::string& dir, unsigned jobs) const {
    std::vector<std::string> args = {setup.program, "--convert", type, "--to", dir, "--jobs",
                                     std::to_string(jobs)};
    for (const Song& s : c.songs) args.push_back(s.path);
    if (bench::Run(args, {&env, home + "/out"})) return true;
    std::printf("  sonivar --convert %s failed; its output:\n%s", type, ReadBytes(home + "/out").c_str());
    return false;
  }
};

// The bytes of the FLAC files in dir, in MB.
double FlacMegabytes(const std::string& dir) {
  std::uintmax_t bytes = 0;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().extension() == ".flac") bytes += e.file_size();
  return static_cast<double>(bytes) / 1e6;
}

bool FreshFolder(const std::string& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  return fs::create_directories(dir, ec);
}

std::string LoadAverage() {
  std::string text = ReadBytes("/proc/loadavg");
  return text.substr(0, text.find(' ', text.find(' ', text.find(' ') + 1) + 1));
}

// Measures one case; false when a run or a check failed.
bool RunCase(Case& c, Ours& ours, unsigned cores, int rounds, int seconds) {
  const bool mp3 = c.kind == "mp3";
  const std::string dir = ours.work + "/out-" + c.kind;
  std::printf("\n%zu songs of %d s %s, to FLAC; %d rounds after a warm-up, wall time median "
              "(min..max):\n",
              c.songs.size(), seconds, c.title.c_str(), rounds);
  std::fflush(stdout);
  if (mp3) {
    // The program's own decode of each song, for the samples our FLAC files must hold.
    const std::string wavs = dir + "/own-wav";
    if (!FreshFolder(wavs) || !ours.NewHome() || !ours.Convert(c, "wav", wavs, cores)) return false;
    c.own.resize(c.songs.size());
    const auto texts = ForEach(c.songs.size(), cores, [&](std::size_t i) {
      const std::string wav = wavs + "/" + c.songs[i].name + ".wav";
      return DecodeWithFfmpeg(wav, &c.own[i]) ? "" : wav + ": ffmpeg cannot decode it";
    });
    if (!ReportFailures("sonivar --convert wav", texts)) return false;
  }

  int checked = 0;
  auto oursSide = [&](const std::string& name, unsigned jobs) {
    const std::string out = dir + "/ours-" + std::to_string(jobs);
    bench::Side side;
    side.name = name;
    side.before = [&ours, out] { return FreshFolder(out) && ours.NewHome(); };
    side.run = [&ours, &c, out, jobs] { return ours.Convert(c, "flac", out, jobs); };
    side.after = [&c, out, cores, name, &checked](bool) {
      ++checked;
      return CheckRun(&c, out, true, cores, name);
    };
    return side;
  };
  auto referenceSide = [&](const std::string& name, const std::string& folder,
                           std::vector<std::vector<std::string>> commands, unsigned parallel) {
    const std::string out = dir + "/" + folder;
    bench::Side side;
    side.name = name;
    side.before = [out] { return FreshFolder(out); };
    side.run = [commands, parallel] { return bench::RunPool(commands, parallel); };
    side.after = [&c, out, cores, name](bool warmup) {
      return !warmup || CheckRun(&c, out, false, cores, name);
    };
    return side;
  };
  std::vector<std::vector<std::string>> flac, ffmpeg;
  for (const Song& s : c.songs) {
    const std::string flacout = dir + "/flac/" + s.name + ".flac";
    if (mp3)
      flac.push_back({"sh", "-c",
                      "ffmpeg -nostdin -v error -i \"$1\" -f s16le - | flac -s -f "
                      "--force-raw-format --endian=little --sign=signed --channels=2 --bps=16 "
                      "--sample-rate=44100 -o \"$2\" -",
                      "sh", s.path, flacout});
    else
      flac.push_back({"flac", "-s", "-f", "-o", flacout, s.path});
    ffmpeg.push_back({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", s.path, "-c:a", "flac",
                      "-sample_fmt", "s16", dir + "/ffmpeg/" + s.name + ".flac"});
  }
  const std::string jobs = std::to_string(cores);
  std::vector<bench::Side> sides = {
      oursSide("sonivar --convert --jobs " + jobs, cores),
      referenceSide(mp3 ? "ffmpeg | flac one by one" : "flac one by one", "flac", flac, 1),
      oursSide("sonivar --convert --jobs 1", 1),
      referenceSide("ffmpeg " + jobs + " at once", "ffmpeg", ffmpeg, cores),
  };
  if (!bench::TimeAlternated(sides, rounds)) return false;

  // Where each side's last run left its files.
  const std::string folders[] = {"ours-" + jobs, "flac", "ours-1", "ffmpeg"};
  std::vector<bench::Spread> spread;
  for (std::size_t i = 0; i < sides.size(); ++i) {
    spread.push_back(bench::SpreadOf(sides[i].seconds));
    std::printf("  %-34s %s, files %.2f MB\n", sides[i].name.c_str(),
                bench::FormatSpread(spread.back()).c_str(), FlacMegabytes(dir + "/" + folders[i]));
  }
  std::printf("  checked: %d runs of ours, %zu files each: samples equal to %s, %s; each "
              "reference's files once (samples)%s\n",
              checked, c.songs.size(), mp3 ? "the program's own decode" : "the song's",
              c.kind == "wav" ? "no tags and no picture" : "tags and front cover equal to the song's",
              mp3 ? "; the flac side writes no tags" : "");
  if (mp3) {
    const auto [lo, hi] = std::minmax_element(c.mp3diff.begin(), c.mp3diff.end());
    std::printf("  our files' length minus ffmpeg's decode (delay and padding trimmed): %+ld..%+ld "
                "samples (%ld samples per song in ffmpeg's decode; allowed: one frame, %ld)\n",
                *lo, *hi, c.source.front().Frames(), kMp3FrameSamples);
  }
  const double goal = mp3 ? 1.5 : 1.0;
  const double vsffmpeg = spread[0].median / spread[3].median;
  std::printf("  ours / ffmpeg %u at once: %.2f (goal <= %.1f: %s)\n", cores, vsffmpeg, goal,
              vsffmpeg <= goal ? "met" : "NOT MET");
  std::printf("  ours / %s: %.2f; --jobs 1 / %s: %.2f\n", sides[1].name.c_str(),
              spread[0].median / spread[1].median, sides[1].name.c_str(),
              spread[2].median / spread[1].median);
  std::fflush(stdout);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::vector<int> numbers;
  Ours ours;
  ours.setup.program = SV_PROGRAM_PATH;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--program") == 0 && i + 1 < argc)
      ours.setup.program = argv[++i];
    else if (std::strcmp(argv[i], "--keep") == 0)
      ours.keep = true;
    else
      numbers.push_back(std::atoi(argv[i]));
  }
  auto number = [&](std::size_t i, int fallback) {
    return i < numbers.size() && numbers[i] > 0 ? numbers[i] : fallback;
  };
  const int songs = number(0, 40), seconds = number(1, 30), rounds = number(2, 5);
  if (access(ours.setup.program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "sonivar_bench_convert: no program %s\n", ours.setup.program.c_str());
    return 1;
  }
  if (!bench::MakeHome("svconvert", &ours.work)) return 1;
  auto finish = [&](int status) {
    if (!ours.home.empty() && !ours.keep) fs::remove_all(ours.home);
    if (ours.keep)
      std::printf("\nthe work folder is kept: %s\n", ours.work.c_str());
    else
      fs::remove_all(ours.work);
    return status;
  };
  if (!bench::MakeNeutralDefaults(ours.work + "/first", &ours.setup)) {
    std::fprintf(stderr, "sonivar_bench_convert: the first start did not save its default settings\n");
    return finish(1);
  }
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  std::printf("%s --convert flac, in a fresh home per run with neutral default settings, no "
              "display; %u cores; load average at the start %s (the machine may be shared)\n",
              ours.setup.program.c_str(), cores, LoadAverage().c_str());
  std::vector<Case> cases;
  if (!MakeCases(ours.work, songs, seconds, cores, &cases)) return finish(1);
  int status = 0;
  for (Case& c : cases) {
    if (!RunCase(c, ours, cores, rounds, seconds)) {
      std::printf("  %s: FAILED\n", c.title.c_str());
      status = 1;
    }
  }
  std::printf("\nload average at the end %s\n", LoadAverage().c_str());
  return finish(status);
}
