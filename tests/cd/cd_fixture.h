// Shared pieces of the CD tests: a fresh home folder with the log and svcda.ini in it, and
// simulated drives installed behind the SCSI transport for the test's length.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cd/cd_drives.h"
#include "cd/cd_engine.h"
#include "cd/cd_passthrough.h"
#include "cd/sim_drive.h"
#include "decoders/decoder_fixture.h"
#include "platform/app_paths.h"

// The bytes sector lba sends, count sectors from lba on.
inline std::vector<uint8_t> SimSectors(int32_t lba, int32_t count) {
  std::vector<uint8_t> out(static_cast<size_t>(count) * 2352);
  for (size_t k = 0; k < out.size(); ++k)
    out[k] = SimSectorByte(lba + static_cast<int32_t>(k / 2352), static_cast<int32_t>(k % 2352));
  return out;
}

// A drive with a disc of the given track starts and lead-out.
inline SimDrive SimDisc(const std::string& product, std::vector<int32_t> tracks, int32_t leadout) {
  SimDrive d;
  d.product = product;
  d.tracks = std::move(tracks);
  d.leadout = leadout;
  return d;
}

inline SimDrive SimEmpty(const std::string& product) {
  SimDrive d;
  d.product = product;
  d.disc = false;
  return d;
}

class CdTest : public DecoderTest {
 protected:
  void SetUp() override {
    DecoderTest::SetUp();
    savedsettings_ = g_settingsdir;
    g_settingsdir = home_.path();
    UseScsiTransport(&sim_);
  }
  void TearDown() override {
    CdaShutdown();
    UseScsiTransport(nullptr);
    CdaForgetDrives();
    g_settingsdir = savedsettings_;
  }
  std::string Ini() const { return home_ / "svcda.ini"; }
  // Starts the engine on the pass-through layer, as the drive layer's second attempt does.
  int InitEngine(const std::string& extra = "") {
    WriteBytes(Ini(), "[CD-ROM]\nnTransportLayer=1\n" + extra);
    return CR_Init(Ini().c_str());
  }
  bool LogHas(const std::string& text) const {
    for (const std::string& m : LogMessages())
      if (m.find(text) != std::string::npos) return true;
    return false;
  }

  SimTransport sim_;
  std::string savedsettings_;
};
