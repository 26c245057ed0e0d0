// The output stage as a play thread sees it: settings at neutral values (full volume,
// full stereo, equalizer and effects off, sound device output), a 44100 Hz stereo song,
// the log in a fresh home; for OutputTest also the buffers and the fake sound device.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "dsp/channel_mode.h"
#include "dsp/effects.h"
#include "core/player_state.h"
#include "output/fake_sound_device.h"
#include "output/output_buffers.h"
#include "output/sound_channel.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "support/headless_access.h"
#include "settings/settings_record.h"
#include "support/neutral_settings.h"
#include "support/temp_home.h"

// n bytes of 16-bit samples counting up from first, never 0 (so played sound can be
// told from the device's silence).
inline std::vector<uint8_t> Pattern(std::size_t n, int first = 1) {
  std::vector<uint8_t> bytes(n);
  for (std::size_t i = 0; i + 1 < n; i += 2) {
    int v = (first + static_cast<int>(i / 2)) % 30000 + 1;
    bytes[i] = static_cast<uint8_t>(v);
    bytes[i + 1] = static_cast<uint8_t>(v >> 8);
  }
  return bytes;
}

inline void NewSong(int rate = 44100, int channels = 2) {
  g_state.stop = 0;
  g_state.samplerate = rate;
  g_state.channels = channels;
  g_state.swapbytes = 0;
  g_state.ininterleaved = 1;
  g_stopall = 0;
}

// A song about to play: fresh screen model, the log in a fresh home, neutral settings.
class SongTest : public ::testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    svLocksSetDir(home_.path());
    svLogSetPath(home_ / "svLog.txt");
    NeutralSettings();
    NewSong();
  }

  std::string Log() const {
    std::ifstream in(home_ / "svLog.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

  TempHome home_;
};

// ... with the output buffers allocated and the fake device installed.
class OutputTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    g_sndpaused = 0;
    g_sndabortwait = 0;
    ASSERT_EQ(svAllocBuffers(), 0);
    svSoundDeviceUse(&dev_);
  }
  void TearDown() override {
    svSndChannelCloseAtExit();
    svSoundDeviceUse(nullptr);
    FreeEffects();
    svFreeBuffers();
  }

  FakeSoundDevice dev_;
};
