// The body of the decoder fuzz targets: the input is loaded into the song memory as a
// song of the given name and played to its end on the play thread, through the output
// stage into a sound device that consumes every block at once. The input's length
// chooses a seek, asked for when the first block reaches the device: none (length a
// multiple of 3), to 0 ms (remainder 1) or to half the song (remainder 2); the
// environment variable SV_FUZZ_SEEK overrides it.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "decoders/decoder_table.h"
#include "engine/player_output.h"
#include "core/player_state.h"
#include "core/song_types.h"
#include "fuzz/fuzz_env.h"
#include "output/output.h"
#include "output/output_buffers.h"
#include "output/sound_channel.h"
#include "output/sound_device.h"
#include "platform/locks.h"
#include "support/seeking_sound_device.h"
#include "support/song_record.h"

// Plays data as the song name (its extension chooses the decoder) from the song memory.
inline void FuzzPlaySong(const std::string& name, const uint8_t* data, size_t size) {
  static bool ready = [] {
    FuzzHome::Get();
    return svAllocBuffers() == 0;
  }();
  if (!ready) return;
  FuzzHome::ResetSettingsForFuzz();
  svLogClear();

  const FuzzLoadedSong loaded(name.c_str(), data, size);

  PrepareSongRecord(name, 0);
  ResetMarksForOnePlay();
  g_sets.output = 0;

  const DecoderEntry& entry = DecoderForType(g_state.type);
  SeekingSoundDevice::Seek seek = size % 3 == 0   ? SeekingSoundDevice::kNoSeek
                                  : size % 3 == 1 ? SeekingSoundDevice::kSeekToStart
                                                  : SeekingSoundDevice::kSeekToMiddle;
  // SV_FUZZ_SEEK ("none", "0" or "half") overrides the choice, to replay an input both ways.
  if (const char* env = std::getenv("SV_FUZZ_SEEK")) {
    std::string s = env;
    seek = s == "0"      ? SeekingSoundDevice::kSeekToStart
           : s == "half" ? SeekingSoundDevice::kSeekToMiddle
                         : SeekingSoundDevice::kNoSeek;
  }
  SeekingSoundDevice dev(seek, entry.seekrequest, false);
  svSoundDeviceUse(&dev);
  if (entry.thread != nullptr && svThreadCreate([] { DecoderForType(g_state.type).thread(g_state); }, &g_state.thread, 0, kSvPriorityNormal) == 0)
    svThreadJoin();
  svOutputClose(0);
  svSndChannelCloseAtExit();
  svSoundDeviceUse(nullptr);
  // SV_FUZZ_VERBOSE set: what the run played and logged, on stderr.
  if (std::getenv("SV_FUZZ_VERBOSE") != nullptr) {
    std::fprintf(stderr, "%s: %llu bytes played\n", name.c_str(),
                 static_cast<unsigned long long>(dev.played()));
    std::ifstream log(svLogPath());
    for (std::string line; std::getline(log, line);) std::fprintf(stderr, "  %s\n", line.c_str());
  }
}
