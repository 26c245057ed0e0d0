// The whole program playing songs given on its command line into SDL's disk driver,
// which writes the exact byte stream the device gets: with the equalizer off and the
// volume at its maximum (a prepared default settings file), the stream holds each
// song's samples unchanged, in order, the second right after the first.
//
// Its own executable: SDL reads its driver choice once, when the program first opens
// the sound device.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "settings/default_settings.h"
#include "support/neutral_playback.h"

namespace {

using app_test::Home;
using app_test::StartedProgram;

// The frames of song id (left, right) in a 16-bit stereo stream from byte offset at;
// returns the offset after them, or npos with a trace of the first difference. Silence
// before the song (the device's start) is skipped when allowed, else it is a failure.
std::size_t ExpectSong(const std::vector<unsigned char>& stream, std::size_t at, int id,
                       int64_t frames, bool silencebefore) {
  auto sample = [&stream](std::size_t i) {
    return static_cast<int16_t>(stream[i] | stream[i + 1] << 8);
  };
  const std::size_t from = at;
  while (at + 3 < stream.size() && sample(at) == 0 && sample(at + 2) == 0) at += 4;
  if (!silencebefore && at != from) {
    ADD_FAILURE() << "song " << id << " follows " << (at - from) / 4 << " frames of silence";
    return std::string::npos;
  }
  for (int64_t f = 0; f < frames; ++f, at += 4) {
    if (at + 3 >= stream.size()) {
      ADD_FAILURE() << "song " << id << " ends after " << f << " frames";
      return std::string::npos;
    }
    const int16_t want = app_test::SongSample(id, f);
    if (sample(at) != want || sample(at + 2) != -want) {
      ADD_FAILURE() << "song " << id << " frame " << f << ": " << sample(at) << ", "
                    << sample(at + 2) << " instead of " << want << ", " << -want;
      return std::string::npos;
    }
  }
  return at;
}

TEST(CaptureGui, SongsOfTheCommandLineReachTheDeviceBitExact) {
  Home home;
  const std::string raw = home.Path("device.raw");
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);

  // A first start makes the folders; its settings, made neutral, become the defaults.
  {
    StartedProgram first;
    ASSERT_TRUE(first.ok());
    SetNeutralPlayback(&g_sets);
    ASSERT_EQ(SaveSettingsAsDefault(), 0);
  }

  const int64_t aframes = app_test::kRate * 3 / 4, bframes = app_test::kRate / 2;
  const std::vector<std::string> songs = {home.Path("a.wav"), home.Path("b.aif")};
  app_test::WriteWav(songs[0], aframes, 1);
  app_test::WriteAif(songs[1], bframes, 2);
  {
    StartedProgram program(songs);
    ASSERT_TRUE(program.ok());
    // The list plays by itself, once: wait for the session's end, both songs played.
    ASSERT_TRUE(gui::PumpUntil(
        [] { return g_nplayed >= 2 && app_test::PlayerIdle(StartedProgram::Frame()); }, 60000));
    EXPECT_EQ(g_nplayed, 2);
    EXPECT_TRUE(StartedProgram::Frame()->GetTitle().EndsWith("Stopped"));
  }  // the shutdown closes the device, which closes its file

  const std::vector<unsigned char> stream = app_test::ReadBytes(raw);
  ASSERT_GT(stream.size(), static_cast<std::size_t>((aframes + bframes) * 4));
  std::size_t at = ExpectSong(stream, 0, 1, aframes, true);
  ASSERT_NE(at, std::string::npos);
  // Songs of the same rate follow each other with no silence between them.
  at = ExpectSong(stream, at, 2, bframes, false);
  ASSERT_NE(at, std::string::npos);
  // Nothing but silence after the second song.
  for (; at + 1 < stream.size(); at += 2) ASSERT_EQ(stream[at] | stream[at + 1], 0) << at;
  unsetenv("SDL_DISKAUDIOFILE");
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

}  // namespace
