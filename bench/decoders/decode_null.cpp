// One song decoded as the play loop runs it, from disk or from the song memory, into the
// output stage with a sound device that takes every block at once: the player's side of
// the decoder benchmark, run as a whole process as the reference decoders are.
//
//   sonivar_decode_null [--memory] [--checksum] SONG
//
// --memory loads the song into the song memory first (its reading is part of the run);
// --checksum hashes the samples sent to the device. Prints "<bytes> <checksum>" (the
// checksum 0 without --checksum); exit status 1 when the song did not play to its end.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <vector>

#include "core/player_state.h"
#include "core/song_types.h"
#include "decoders/decoder_table.h"
#include "dsp/channel_mode.h"
#include "engine/player_output.h"
#include "output/output.h"
#include "output/output_buffers.h"
#include "output/sound_channel.h"
#include "output/sound_device.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "settings/default_settings.h"
#include "settings/settings_record.h"

namespace {

constexpr uint64_t kFnvStart = 0xCBF29CE484222325ull;

// Plays nothing: every block is done as soon as it is submitted.
class NullDevice final : public SoundDevice {
 public:
  int Open(int /*rate*/, SoundBlockDone done) override {
    done_ = done;
    return 0;
  }
  int Submit(int index, const uint8_t* data, uint32_t bytes) override {
    taken += bytes;
    if (hashing)
      for (uint32_t i = 0; i < bytes; ++i) hash = (hash ^ data[i]) * 0x100000001B3ull;
    done_(index);
    return 0;
  }
  int Pause() override { return 0; }
  int Resume() override { return 0; }
  void Reset() override {}
  int Close() override { return 0; }

  uint64_t taken = 0;       // bytes submitted
  bool hashing = false;     // hash holds the FNV-1a hash of the bytes submitted
  uint64_t hash = kFnvStart;

 private:
  SoundBlockDone done_ = nullptr;
};

NullDevice g_device;

// The song memory holds this one song while it lives.
class LoadedSong {
 public:
  explicit LoadedSong(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (!ec && in) {
      song_.resize(static_cast<std::size_t>(size));
      in.read(reinterpret_cast<char*>(song_.data()), static_cast<std::streamsize>(size));
      song_.resize(static_cast<std::size_t>(in.gcount()));
    }
    g_nloaded = 1;
    std::snprintf(g_loadedpaths[0], kPathCapacity, "%s", path.c_str());
    g_songmemptr[0] = song_.data();
    g_songmemptr[1] = song_.data() + song_.size();
  }
  ~LoadedSong() { g_nloaded = 0; }

 private:
  std::vector<unsigned char> song_;
};

// The song through its play function; true when it was not stopped.
bool PlayOnce(const std::string& path, bool memory) {
  std::snprintf(g_state.path, sizeof g_state.path, "%s", path.c_str());
  g_state.type = GetSongType(g_state.path);
  g_state.fromfile = memory ? 0 : 1;
  g_state.memory = memory ? LoadedSongBytes(g_state.path) : std::span<const unsigned char>{};
  g_state.stop = 0;
  DecoderForType(g_state.type).play(g_state);
  svOutputClose(0);
  return g_state.stop.load() == 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool memory = false;
  std::string song;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--memory") == 0)
      memory = true;
    else if (std::strcmp(argv[i], "--checksum") == 0)
      g_device.hashing = true;
    else
      song = argv[i];
  }
  if (song.empty()) {
    std::fprintf(stderr, "usage: sonivar_decode_null [--memory] [--checksum] SONG\n");
    return 2;
  }
  std::string dir = (std::filesystem::temp_directory_path() / "svdecode-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  svLocksSetDir(dir);
  svLogSetPath(dir + "/svLog.txt");
  FactorySettings();
  // The decoder and the plain output path: no equalizer, no effects.
  g_sets.eqflags &= ~1;
  g_sets.effectflags = 0;
  ComputeMixWeights();
  int status = 1;
  if (svAllocBuffers() == 0) {
    svSoundDeviceUse(&g_device);
    bool played = false;
    if (memory) {
      LoadedSong loaded(song);
      played = PlayOnce(song, true);
    } else {
      played = PlayOnce(song, false);
    }
    svSndChannelCloseAtExit();
    svSoundDeviceUse(nullptr);
    svFreeBuffers();
    if (played) {
      std::printf("%llu %016llx\n", static_cast<unsigned long long>(g_device.taken),
                  static_cast<unsigned long long>(g_device.hashing ? g_device.hash : 0));
      status = 0;
    }
  }
  std::ifstream log(dir + "/svLog.txt");
  for (std::string line; std::getline(log, line);) std::fprintf(stderr, "log: %s\n", line.c_str());
  std::filesystem::remove_all(dir);
  return status;
}
