// SONIVAR_CD_SIM on its own: the first drive scan of the run takes the drives described
// in the file in place of the real devices. The choice is made once per run, so this
// test is a program of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "cd/cd_drives.h"
#include "cd/cd_tracks.h"
#include "decoders/decoder_fixture.h"
#include "platform/app_paths.h"
#include "platform/file_utils.h"

namespace {

using CdSimEnvironment = DecoderTest;

TEST_F(CdSimEnvironment, FirstScanFindsTheDescribedDrives) {
  const std::string file = home_ / "drives.txt";
  std::ofstream(file) << "# two drives\n"
                         "drive SONIVAR Empty drive\n"
                         "nodisc\n"
                         "drive SONIVAR Virtual CD 1\n"
                         "tracks 0 13000 26000\n"
                         "leadout 40000\n";
  const std::string saved = g_settingsdir;
  g_settingsdir = home_.path();
  setenv("SONIVAR_CD_SIM", file.c_str(), 1);
  EXPECT_EQ(CdaInitCDRom(), 0);
  unsetenv("SONIVAR_CD_SIM");
  EXPECT_EQ(g_cddrivecount.load(), 2);
  EXPECT_EQ(g_cddrives[1].letter.load(), 'D');
  EXPECT_EQ(g_cddrives[1].hasaudio.load(), 0);
  EXPECT_EQ(g_cddrives[2].letter.load(), 'E');
  EXPECT_EQ(IsAudioCd("E:/Track01.cda"), 2);
  EXPECT_EQ(CdaDriveTrackCount(2), 3);
  EXPECT_EQ(CdaDriveTrackSeconds(2, 3), (40000 - 26000) / 75);
  CdaShutdown();
  CdaForgetDrives();
  g_settingsdir = saved;
}

}  // namespace
