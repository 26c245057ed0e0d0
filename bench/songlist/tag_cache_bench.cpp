// The tag cache's first fill and its load. For each format that plays and that TagLib
// tags (MP3, AAC in M4A, Ogg Vorbis, FLAC, WMA, WAV, AIFF; raw ADTS AAC is left out: the
// TagLib we build with reads no tags from it, so its entries hold the format alone), one
// 3 s song made by ffmpeg and tagged by TagLib is hard-linked N times, and the N songs
// are read three ways in turns: the cache's fill (TagCache::StartFill on its threads,
// into a fresh cache file), ffprobe on each song on as many processes at once, and a
// bare TagLib loop in this process on as many threads (tags and length only: the
// cache's own cost is the difference); songs per second of each, every run's work
// checked (each song's title, artist, album and length). Then a cache of 100,000
// entries (hard links of the songs) is written, and the time to load it and look every
// entry up (stat'ing each song, and with the caller's stamps) is printed.
//
//   sonivar_bench_tag_cache [songs per format, default 10000] [rounds, default 3]
//                           [songs per format ffprobe reads, default all of them]
#include <taglib/audioproperties.h>
#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/run_tool.h"
#include "bench/timing.h"
#include "output/song_metadata.h"
#include "settings/loudness_cache.h"
#include "songlist/tag_cache.h"

namespace {

namespace fs = std::filesystem;
constexpr int kEntries = 100000;

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Format {
  const char* name;
  const char* ext;
  std::vector<const char*> codec;  // ffmpeg's output options
};
const Format kFormats[] = {
    {"MP3", "mp3", {"-c:a", "libmp3lame", "-b:a", "128k"}},
    {"M4A (AAC)", "m4a", {"-c:a", "aac", "-b:a", "128k"}},
    {"Ogg Vorbis", "ogg", {"-c:a", "libvorbis"}},
    {"FLAC", "flac", {"-c:a", "flac"}},
    {"WMA", "wma", {"-c:a", "wmav2", "-b:a", "128k"}},
    {"WAV", "wav", {"-c:a", "pcm_s16le"}},
    {"AIFF", "aiff", {"-c:a", "pcm_s16be"}},
};

// One song of the format made and tagged by ffmpeg and tagged by TagLib with the same
// texts, hard-linked count times
// into dir/<ext>/: the links' paths in *songs.
bool MakeSongs(const std::string& dir, const Format& f, int count,
               std::vector<std::string>* songs) {
  const std::string base = dir + "/base." + f.ext;
  std::vector<std::string> args = {"ffmpeg", "-nostdin", "-v", "quiet", "-y", "-f", "lavfi",
                                   "-i", "sine=frequency=440:duration=3", "-ac", "2"};
  args.insert(args.end(), f.codec.begin(), f.codec.end());
  // ffmpeg's own tags too: ffprobe reads a WAV's first INFO list only, which TagLib
  // leaves before the sound and writes again after it.
  const std::string title = std::string(f.name) + " Title";
  for (const std::string& tag : {"title=" + title, std::string("artist=Artist"),
                                 std::string("album=Album"), std::string("track=7")})
    args.insert(args.end(), {"-metadata", tag});
  args.insert(args.end(), {"-write_id3v2", "1", base});
  if (!bench::Run(args)) {
    std::fprintf(stderr, "ffmpeg could not make %s\n", base.c_str());
    return false;
  }
  {
    const auto hold = HoldTagLibrary();
    TagLib::FileRef ref(base.c_str());
    if (ref.isNull()) return false;
    ref.tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
    ref.tag()->setArtist("Artist");
    ref.tag()->setAlbum("Album");
    ref.tag()->setTrack(7);
    if (!ref.save()) return false;
  }
  const std::string folder = dir + "/" + f.ext;
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) {
    songs->push_back(folder + "/song" + std::to_string(i) + "." + f.ext);
    fs::create_hard_link(base, songs->back());
  }
  return true;
}

// True when an ffprobe output (its default form) holds the duration and the three texts
// (the format's tags, or for Ogg the stream's, where ffprobe gives the Vorbis comments
// with their keys in upper case).
bool ProbeComplete(const std::string& file) {
  std::ifstream in(file);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const char* key : {"duration=", "tag:title=", "tag:artist=", "tag:album="}) {
    const size_t at = text.find(key);
    if (at == std::string::npos || at + std::char_traits<char>::length(key) >= text.size() ||
        text[at + std::char_traits<char>::length(key)] == '\n')
      return false;
  }
  return true;
}

// Songs per second of a side's median time; the side's line.
double PrintSide(const bench::Side& side, size_t songs, double fill) {
  const bench::Spread s = bench::SpreadOf(side.seconds);
  const double rate = s.median > 0 ? static_cast<double>(songs) / s.median : 0.0;
  std::printf("    %-16s %s  %8.0f songs/s", side.name.c_str(), bench::FormatSpread(s).c_str(),
              rate);
  if (fill > 0 && rate > 0) std::printf("  fill / this %.2fx", fill / rate);
  std::printf("\n");
  return rate;
}

// Times the three readers over one format's songs (ffprobe over the first probed of
// them); false when a run failed or its work was not whole.
bool TimeFormat(const Format& f, const std::string& home, const std::vector<std::string>& songs,
                size_t probed, unsigned threads, int rounds) {
  const std::string cachefile = home + "/svtagcache.txt";
  const std::string probes = home + "/probes";
  fs::create_directories(probes);
  std::vector<std::vector<std::string>> commands;
  for (size_t i = 0; i < probed; ++i)
    commands.push_back({"ffprobe", "-v", "quiet", "-show_entries",
                        "format=duration:format_tags=title,artist,album,track:"
                        "stream_tags=title,artist,album,track",
                        "-o", probes + "/" + std::to_string(i), songs[i]});
  std::unique_ptr<TagCache> cache;
  std::atomic<size_t> whole{0};
  auto check = [&](const char* side, size_t done, size_t want) {
    if (done == want) return true;
    std::fprintf(stderr, "%s of %s: %zu of %zu songs read whole\n", side, f.name, done, want);
    return false;
  };
  std::vector<bench::Side> sides = {
      {"tag cache fill",
       [&] {
         cache.reset();
         std::error_code ec;
         fs::remove(cachefile, ec);
         return !fs::exists(cachefile);
       },
       [&] {
         cache = std::make_unique<TagCache>(cachefile);
         cache->StartFill(songs, {}, threads);
         cache->JoinFill();
         return true;
       },
       [&](bool) {
         size_t done = 0;
         TagEntry e;
         for (const std::string& song : songs)
           done += cache->Lookup(song, &e) && !e.title.empty() && !e.artist.empty() &&
                   !e.album.empty() && e.lengthms > 0;
         return check("the fill", done, songs.size()) && fs::exists(cachefile);
       },
       {}},
      {"ffprobe pool", {}, [&] { return bench::RunPool(commands, threads); },
       [&](bool) {
         size_t done = 0;
         for (size_t i = 0; i < probed; ++i) done += ProbeComplete(probes + "/" + std::to_string(i));
         return check("ffprobe", done, probed);
       },
       {}},
      {"TagLib loop", {},
       [&] {
         whole.store(0);  // reads take no lock (output/song_metadata.h)
         std::atomic<size_t> next{0};
         std::vector<std::jthread> workers;
         for (unsigned t = 0; t < threads; ++t)
           workers.emplace_back([&] {
             for (size_t i; (i = next.fetch_add(1)) < songs.size();) {
               TagLib::FileRef ref(songs[i].c_str(), true, TagLib::AudioProperties::Fast);
               if (ref.isNull() || ref.audioProperties() == nullptr) continue;
               const TagLib::Tag& tag = *ref.tag();
               whole += !tag.title().isEmpty() && !tag.artist().isEmpty() &&
                        !tag.album().isEmpty() && tag.track() > 0 &&
                        ref.audioProperties()->lengthInMilliseconds() > 0;
             }
           });
         return true;
       },
       [&](bool) { return check("the TagLib loop", whole.load(), songs.size()); },
       {}},
  };
  if (!bench::TimeAlternated(sides, rounds)) return false;
  cache.reset();
  std::printf("  %s, %zu songs (ffprobe %zu):\n", f.name, songs.size(), probed);
  const double fill = PrintSide(sides[0], songs.size(), 0);
  PrintSide(sides[1], probed, fill);
  PrintSide(sides[2], songs.size(), fill);
  fs::remove_all(probes);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int count = bench::ArgOr(argc, argv, 1, 10000);
  const int rounds = bench::ArgOr(argc, argv, 2, 3);
  const size_t probed = static_cast<size_t>(std::min(bench::ArgOr(argc, argv, 3, count), count));
  std::string home;
  if (!bench::MakeHome("sv-tagcache-bench", &home)) return 1;
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
  const std::string cachefile = home + "/svtagcache.txt";
  std::printf("first fill of %d tagged songs of each format, %u threads, %d rounds after a "
              "warm-up (median (min..max)):\n",
              count, threads, rounds);
  std::vector<std::string> songs;
  for (const Format& f : kFormats) {
    std::vector<std::string> these;
    if (!MakeSongs(home, f, count, &these)) return 1;
    if (!TimeFormat(f, home, these, probed, threads, rounds)) return 1;
    songs.insert(songs.end(), these.begin(), these.end());
  }

  // A cache of 100,000 entries, each a song of its own (hard links of the songs; the
  // links of one format share its song's entry, read once).
  fs::create_directories(home + "/links");
  {
    TagCache cache(cachefile, kTagCacheMaxEntries);
    std::map<std::string, TagEntry> read;  // by extension
    for (int i = 0; i < kEntries; ++i) {
      const std::string& song = songs[static_cast<size_t>(i) % songs.size()];
      const std::string ext = fs::path(song).extension().string();
      const std::string link = home + "/links/" + std::to_string(i) + ext;
      fs::create_hard_link(song, link);
      if (read.count(ext) == 0 && !ReadTagEntry(song.c_str(), &read[ext])) return 1;
      TagEntry e = read[ext];
      e.title += " #" + std::to_string(i);
      cache.Store(link, e);
    }
    if (cache.Save() != 0) return 1;
  }
  std::vector<std::string> links;
  std::vector<std::pair<int64_t, int64_t>> stamps;
  for (int i = 0; i < kEntries; ++i) {
    const std::string& song = songs[static_cast<size_t>(i) % songs.size()];
    links.push_back(home + "/links/" + std::to_string(i) + fs::path(song).extension().string());
    int64_t size = 0, mtime = 0;
    LoudnessFileStamp(links.back().c_str(), &size, &mtime);
    stamps.emplace_back(size, mtime);
  }
  std::printf("cache of %d entries, %.1f MB:\n", kEntries,
              static_cast<double>(fs::file_size(cachefile)) / 1e6);
  for (int round = 0; round < rounds; ++round) {
    TagCache cache(cachefile, kTagCacheMaxEntries);
    auto start = std::chrono::steady_clock::now();
    cache.Load();
    const double load = Since(start);
    start = std::chrono::steady_clock::now();
    size_t found = 0;
    TagEntry e;
    for (const std::string& link : links) found += cache.Lookup(link, &e);
    const double statted = Since(start);
    start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < links.size(); ++i)
      found += cache.Lookup(links[i], stamps[i].first, stamps[i].second, &e);
    const double stamped = Since(start);
    start = std::chrono::steady_clock::now();
    if (!cache.Lookup(links[0], &e)) return 1;
    cache.Store(links[0], e);  // one entry new: the whole file written again
    cache.Save();
    const double save = Since(start);
    std::printf("  load %.3f s, look up all (stat each) %.3f s, with stamps %.3f s: load + "
                "lookups %.3f s (goal < 1 s); save %.3f s; %zu found\n",
                load, statted, stamped, load + statted, save, found);
  }
  fs::remove_all(home);
  return 0;
}
