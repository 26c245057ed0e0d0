// The tag cache: entries read from real songs, staleness, the cache file's text and its
// bound, and the background fill (cancelled, and the file replaced whole).
#include "songlist/tag_cache.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <taglib/fileref.h>
#include <taglib/tag.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "decoders/song_metadata_reader.h"
#include "lists_fixture.h"
#include "output/song_metadata.h"
#include "settings/loudness_cache.h"

namespace {

std::atomic<int> g_reads{0};
void CountRead(const char*) { g_reads.fetch_add(1); }

class TagCacheTest : public ListsTest {
 protected:
  void SetUp() override {
    ListsTest::SetUp();
    g_reads.store(0);
    WatchSongMetadataReads(CountRead);
  }
  void TearDown() override {
    WatchSongMetadataReads(nullptr);
    ReplacingFileStopBeforeRenameForTest(false);
    ListsTest::TearDown();
  }
  // A copy of the media file name (under dir of SV_MEDIA_DIR) in the home folder.
  std::string Copy(const std::string& dir, const std::string& name, const std::string& as) {
    const std::string to = Home("songs/" + as);
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(std::string(SV_MEDIA_DIR) + "/" + dir + name, to,
                               std::filesystem::copy_options::overwrite_existing);
    return to;
  }
  static void Tag(const std::string& path, const char* title, const char* artist,
                  const char* album, unsigned track) {
    const auto hold = HoldTagLibrary();
    TagLib::FileRef ref(path.c_str());
    ASSERT_FALSE(ref.isNull());
    ref.tag()->setTitle(TagLib::String(title, TagLib::String::UTF8));
    ref.tag()->setArtist(TagLib::String(artist, TagLib::String::UTF8));
    ref.tag()->setAlbum(TagLib::String(album, TagLib::String::UTF8));
    ref.tag()->setTrack(track);
    ASSERT_TRUE(ref.save());
  }
  static void SetMtime(const std::string& path, int64_t seconds) {
    const timespec times[2] = {{static_cast<time_t>(seconds), 0}, {static_cast<time_t>(seconds), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  }
  static TagEntry Entry(const char* title, int64_t size = 1, int64_t mtime = 2) {
    TagEntry e;
    e.size = size;
    e.mtime = mtime;
    e.lengthms = 1234;
    e.track = 7;
    e.format = "flac";
    e.title = title;
    e.artist = "A";
    e.album = "B";
    return e;
  }
  // Runs a fill of paths to its end; the progress calls it made.
  static std::vector<std::pair<size_t, size_t>> Fill(TagCache* cache,
                                                     const std::vector<std::string>& paths) {
    std::mutex lock;
    std::vector<std::pair<size_t, size_t>> calls;
    cache->StartFill(paths, [&](size_t done, size_t total) {
      std::lock_guard hold(lock);
      calls.emplace_back(done, total);
    });
    cache->JoinFill();
    EXPECT_FALSE(cache->Filling());
    return calls;
  }
};

// Each format's columns and length, tagged by ffmpeg (FLAC, MP3), by TagLib (Ogg, M4A:
// copies of the ReplayGain songs), and an untagged WAV. (The MP3's and the M4A's
// lengths are their sounds' own: LengthsAreTheSongsOwnSamples.)
TEST_F(TagCacheTest, EntriesReadEachFormat) {
  struct Case {
    const char* dir;
    const char* file;
    bool tagbyus;
    const char* title;
    const char* artist;
    const char* album;
    unsigned track;
    int64_t lengthms;
    int64_t slackms;
    const char* format;
  };
  const Case cases[] = {
      {"replaygain/", "tags.flac", false, "Tagged Sine", "Artist", "Album", 3, 500, 2, "flac"},
      {"replaygain/", "tags.mp3", false, "Tagged Sine", "Artist", "Album", 3, 500, 60, "mp3"},
      {"replaygain/", "rg.ogg", true, "Ögg Títle", "Ogg Artist", "Ogg Album", 5, 500, 5, "ogg"},
      {"replaygain/", "rg.m4a", true, "M4A Title", "M4A Artist", "M4A Album", 9, 500, 30, "m4a"},
      {"", "sine_s16_44100_2.wav", false, "", "", "", 0, 1000, 2, "wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string path = Copy(c.dir, c.file, c.file);
    if (c.tagbyus) Tag(path, c.title, c.artist, c.album, c.track);
    TagEntry e;
    ASSERT_TRUE(ReadTagEntry(path.c_str(), &e));
    EXPECT_EQ(e.title, c.title);
    EXPECT_EQ(e.artist, c.artist);
    EXPECT_EQ(e.album, c.album);
    EXPECT_EQ(e.track, c.track);
    EXPECT_EQ(e.format, c.format);
    EXPECT_NEAR(static_cast<double>(e.lengthms), static_cast<double>(c.lengthms),
                static_cast<double>(c.slackms));
    EXPECT_EQ(e.size, static_cast<int64_t>(std::filesystem::file_size(path)));
  }
  TagEntry e;
  EXPECT_FALSE(ReadTagEntry("D:/Track03.cda", &e)) << "a CD track has no entry";
  EXPECT_FALSE(ReadTagEntry(Home("songs/missing.flac").c_str(), &e));
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// The length of an MP3 with its encoder's gapless data is its own samples' (the frames'
// less the delay and padding: the sample counts the fixtures were made of), of an M4A
// its edit list's (less the priming and padding), whatever TagLib estimates; an MP3
// without gapless data keeps TagLib's length of its frames and an M4A without an edit
// list (fragmented: TagLib tells none) gets its samples' time, a little over the sound.
TEST_F(TagCacheTest, LengthsAreTheSongsOwnSamples) {
  struct Case {
    const char* file;
    int64_t samples;  // of the sound the song was made of
    int rate;
    int64_t slackms;  // 0: exactly samples * 1000 / rate, truncated
    const char* as = nullptr;  // the copy's name, when not file
  };
  const Case cases[] = {
      {"gapless_32000_2.mp3", 192000, 32000, 0},
      {"gapless1_32000_2.mp3", 130001, 32000, 0},   // 4062.53 ms
      {"gapless2_32000_2.mp3", 61999, 32000, 0},    // 1937.47 ms
      {"gapless_22050_1.mp3", 132300, 22050, 0},
      {"gaplessvbr_32000_2.mp3", 192000, 32000, 0},
      {"notag_32000_2.mp3", 192000, 32000, 100},    // no gapless data: the frames'
      {"sine_44100_2.m4a", 44100, 44100, 0},
      {"tagged_44100_1.m4a", 22050, 44100, 0},
      {"sweep60_44100_1.m4a", 60 * 44100, 44100, 0},  // moov before the samples
      {"frag_44100_2.m4a", 44100, 44100, 60},  // fragments, no edit: all the samples
      // What TagLib finds the bytes to be counts, not the name.
      {"gapless_32000_2.mp3", 192000, 32000, 0, "an_mp3.ogg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.as != nullptr ? c.as : c.file);
    TagEntry e;
    ASSERT_TRUE(ReadTagEntry(Copy("", c.file, c.as != nullptr ? c.as : c.file).c_str(), &e));
    const int64_t want = c.samples * 1000 / c.rate;
    if (c.slackms == 0) {
      EXPECT_EQ(e.lengthms, want);
    } else {
      EXPECT_GT(e.lengthms, want);
      EXPECT_LE(e.lengthms, want + c.slackms);
    }
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// A fill stores every song of a list (not CD tracks, not missing files), reports its
// progress up to done == total, and a second fill reads nothing; a song whose size or
// modification time changed is stale and read again.
TEST_F(TagCacheTest, FillReadsMissingAndStaleSongsOnly) {
  const std::string flac = Copy("replaygain/", "tags.flac", "a.flac");
  const std::string mp3 = Copy("replaygain/", "tags.mp3", "b.mp3");
  const std::string wav = Copy("", "sine_s16_44100_2.wav", "c.wav");
  const std::vector<std::string> list = {flac, mp3, wav, "D:/Track03.cda",
                                         Home("songs/missing.ogg")};
  TagCache cache;
  auto calls = Fill(&cache, list);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), (std::pair<size_t, size_t>{4, 4}));
  EXPECT_EQ(g_reads.load(), 3) << "the missing file is stat'ed, never read";
  EXPECT_EQ(cache.Size(), 3u);
  TagEntry e;
  ASSERT_TRUE(cache.Lookup(flac, &e));
  EXPECT_EQ(e.title, "Tagged Sine");
  EXPECT_FALSE(cache.Lookup("D:/Track03.cda", &e));

  g_reads.store(0);
  calls = Fill(&cache, list);
  EXPECT_EQ(calls.back(), (std::pair<size_t, size_t>{1, 1})) << "the missing file only";
  EXPECT_EQ(g_reads.load(), 0);

  struct Change {
    const char* what;
    std::string path;
    void (*change)(const std::string&);
  };
  const Change changes[] = {
      {"mtime", mp3, [](const std::string& p) { SetMtime(p, 1000000000); }},
      {"size", wav, [](const std::string& p) {
         std::ofstream(p, std::ios::binary | std::ios::app) << "extra";
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(cache.Lookup(c.path, &e));
    int64_t size = 0, mtime = 0;
    c.change(c.path);
    ASSERT_TRUE(LoudnessFileStamp(c.path.c_str(), &size, &mtime));
    EXPECT_FALSE(cache.Lookup(c.path, &e)) << "stale";
    g_reads.store(0);
    Fill(&cache, {flac, c.path});
    EXPECT_EQ(g_reads.load(), 1);
    ASSERT_TRUE(cache.Lookup(c.path, &e));
    EXPECT_EQ(e.size, size);
    EXPECT_EQ(e.mtime, mtime);
  }

  // What the fill read is in the file.
  TagCache again;
  ASSERT_TRUE(again.Lookup(flac, &e));
  EXPECT_EQ(e.artist, "Artist");
  EXPECT_TRUE(again.Lookup(wav, &e));
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// Any text in a tag or a path reads back the same from the file.
TEST_F(TagCacheTest, FileKeepsAnyText) {
  const std::string texts[] = {
      "plain",          "tab\there",           "line\nfeed",      "cr\rlf\r\n",
      "back\\slash",    "\\t not a tab",       "trailing\\",      "Ünïcødé 日本語 🎵",
      "",               "\t\n\\\r",            "# not a comment", " spaces  ",
  };
  const std::string file = Home("cache.txt");
  TagCache cache(file);
  int i = 0;
  for (const std::string& t : texts) {
    TagEntry e = Entry(t.c_str(), i, -i);
    e.artist = t + t;
    e.album = "x" + t;
    e.format = t;
    cache.Store("/songs/" + std::to_string(i) + t, e);
    ++i;
  }
  ASSERT_EQ(cache.Save(), 0);
  TagCache loaded(file);
  ASSERT_EQ(loaded.Load(), 0);
  EXPECT_EQ(loaded.Size(), std::size(texts));
  i = 0;
  for (const std::string& t : texts) {
    SCOPED_TRACE(i);
    TagEntry e;
    ASSERT_TRUE(loaded.Lookup("/songs/" + std::to_string(i) + t, i, -i, &e));
    TagEntry want = Entry(t.c_str(), i, -i);
    want.artist = t + t;
    want.album = "x" + t;
    want.format = t;
    EXPECT_EQ(e, want);
    ++i;
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// Lines that do not read as entries are skipped with one log line; the others load.
TEST_F(TagCacheTest, BadLinesAreSkipped) {
  const std::string file = Home("cache.txt");
  Write(file,
        "# comment\n"
        "1\t2\t3\t4\tflac\tTitle\tA\tB\t/good\n"
        "1\t2\t3\t4\tflac\tTitle\tA\tB\n"               // a field short
        "1\t2\t3\t4\tflac\tTitle\tA\tB\t/p\textra\n"    // a field over
        "x\t2\t3\t4\tflac\tTitle\tA\tB\t/size\n"        // not a number
        "-1\t2\t3\t4\tflac\tTitle\tA\tB\t/negative\n"
        "1\t2\t3\t4\tflac\tbad\\q\tA\tB\t/escape\n"     // no such escape
        "1\t2\t3\t4\tflac\tTitle\tA\tB\t\n"             // no path
        "\n"
        "5\t6\t7\t8\tmp3\tT2\tA2\tB2\t/good2\r\n");
  TagCache cache(file);
  ASSERT_EQ(cache.Load(), 0);
  EXPECT_EQ(cache.Size(), 2u);
  TagEntry e;
  EXPECT_TRUE(cache.Lookup("/good", 1, 2, &e));
  EXPECT_TRUE(cache.Lookup("/good2", 5, 6, &e));
  EXPECT_EQ(e.title, "T2");
  EXPECT_EQ(LogMessages(),
            std::vector<std::string>{"TagCache::Load skipped 6 bad lines in '" + file + "'"});
}

// At most maxentries: the least recently used (stored or found) goes first, in the
// process and through the file (whose lines run from the most recent).
TEST_F(TagCacheTest, BoundDropsTheLeastRecentlyUsed) {
  const std::string file = Home("cache.txt");
  TagCache cache(file, 3);
  for (const char* p : {"/a", "/b", "/c"}) cache.Store(p, Entry(p));
  TagEntry e;
  ASSERT_TRUE(cache.Lookup("/a", 1, 2, &e));  // a is the most recent now
  EXPECT_FALSE(cache.Lookup("/b", 1, 3, &e)) << "a stale lookup uses nothing";
  cache.Store("/d", Entry("/d"));
  EXPECT_EQ(cache.Size(), 3u);
  EXPECT_FALSE(cache.Lookup("/b", 1, 2, &e)) << "b was the least recently used";
  cache.Store("/c", Entry("/c2"));  // replaced: no entry dropped, c the most recent
  EXPECT_EQ(cache.Size(), 3u);
  ASSERT_EQ(cache.Save(), 0);

  struct Case {
    size_t max;
    std::vector<const char*> kept, dropped;
  };
  const Case cases[] = {
      {3, {"/c", "/d", "/a"}, {"/b"}},
      {2, {"/c", "/d"}, {"/a", "/b"}},
      {1, {"/c"}, {"/a", "/b", "/d"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.max);
    TagCache loaded(file, c.max);
    EXPECT_EQ(loaded.Load(), 0);
    EXPECT_EQ(loaded.Size(), c.kept.size());
    for (const char* p : c.kept) EXPECT_TRUE(loaded.Lookup(p, 1, 2, &e)) << p;
    for (const char* p : c.dropped) EXPECT_FALSE(loaded.Lookup(p, 1, 2, &e)) << p;
  }
  ASSERT_TRUE(cache.Lookup("/c", 1, 2, &e));
  EXPECT_EQ(e.title, "/c2");
}

// A cancelled fill stops soon (after the songs being read), keeps what it read, and the
// file it leaves reads whole.
TEST_F(TagCacheTest, CancelStopsTheFillQuickly) {
  const std::string song = Copy("replaygain/", "tags.flac", "tags.flac");
  std::vector<std::string> list;
  for (int i = 0; i < 2000; ++i) {
    const std::string link = Home("songs/link" + std::to_string(i) + ".flac");
    std::filesystem::create_hard_link(song, link);
    list.push_back(link);
  }
  TagCache cache;
  std::mutex lock;
  std::condition_variable started;
  size_t last = 0;
  cache.StartFill(list, [&](size_t done, size_t) {
    std::lock_guard hold(lock);
    last = done;
    started.notify_all();
  }, 2);
  {
    std::unique_lock hold(lock);
    started.wait(hold, [&] { return last >= 5; });
  }
  EXPECT_TRUE(cache.Filling());
  const auto t0 = std::chrono::steady_clock::now();
  cache.CancelFill();
  const double ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
  std::printf("cancel took %.1f ms\n", ms);
  EXPECT_FALSE(cache.Filling());
  size_t progressed;
  {
    std::lock_guard hold(lock);
    progressed = last;
  }
  EXPECT_LT(progressed, list.size()) << "the fill stopped before its end";
  EXPECT_GE(cache.Size(), 5u);
  EXPECT_LT(cache.Size(), list.size());

  TagCache loaded;
  ASSERT_EQ(loaded.Load(), 0);
  EXPECT_EQ(loaded.Size(), cache.Size()) << "what was read is in the file";
  TagEntry e;
  size_t found = 0;
  for (const std::string& p : list)
    if (loaded.Lookup(p, &e)) {
      ++found;
      EXPECT_EQ(e.title, "Tagged Sine");
    }
  EXPECT_EQ(found, cache.Size());
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// The file is replaced whole: a write that dies before its rename leaves the old file
// (its temporary file is never read as the cache), and the next write replaces it.
TEST_F(TagCacheTest, FileIsReplacedWhole) {
  const std::string file = TagCachePath();
  {
    TagCache cache;
    cache.Store("/old", Entry("old"));
    ASSERT_EQ(cache.Save(), 0);
    EXPECT_EQ(cache.Save(), 0) << "nothing new: nothing written";
    cache.Store("/new", Entry("new"));
    ReplacingFileStopBeforeRenameForTest(true);
    EXPECT_EQ(cache.Save(), 1);
    ReplacingFileStopBeforeRenameForTest(false);
    EXPECT_TRUE(std::filesystem::exists(file + ".tmp"));
    TagCache killed;
    EXPECT_EQ(killed.Load(), 0);
    EXPECT_EQ(killed.Size(), 1u) << "the old file, whole";
    EXPECT_EQ(cache.Save(), 0) << "the failed write is written again";
  }
  EXPECT_FALSE(std::filesystem::exists(file + ".tmp"));
  TagCache loaded;
  EXPECT_EQ(loaded.Load(), 0);
  EXPECT_EQ(loaded.Size(), 2u);
  for (const auto& entry : std::filesystem::directory_iterator(Home("")))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos) << entry.path();
  EXPECT_EQ(LogMessages(),
            std::vector<std::string>{"TagCache::Save failed errno=5 '" + file + "'"});
}

}  // namespace
