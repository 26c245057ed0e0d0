#include "decoders/cda_play.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "cd/cd_drives.h"
#include "decoders/decoder.h"
#include "core/player_state.h"
#include "output/output.h"
#include "platform/locks.h"
#include "platform/log.h"

namespace {

// Seek request in ms from the track start, -1 none; written by the GUI thread.
std::atomic<int32_t> g_cdaseek{-1};
// True while a track is open on the play thread.
std::atomic<bool> g_cdaopen{false};
// Bytes still to be silenced from the track's start.
int32_t g_cdamute = 0;

bool ActiveOk() { return g_cdactive >= 1 && g_cdactive <= g_cddrivecount && g_cdactive <= kMaxCdDrives; }

}  // namespace

int CdaTrackNumberOf(const char* path) {
  if (path == nullptr) return 0;
  const size_t n = std::strlen(path);
  if (n < 6) return 0;
  const char tens = path[n - 6], ones = path[n - 5];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return 0;
  return (tens - '0') * 10 + (ones - '0');
}

int CdaDoOpen(const char* path) {
  if (path == nullptr || *path == '\0') {
    svLog("CdaDoOpen null playpath");
    g_cdactive = 0;
    return 1;
  }
  const char* fail = nullptr;
  int first = 0, last = 0;
  if (CdaSetActiveDriveLetter(static_cast<unsigned char>(path[0])) != 0) {
    svLog("CdaDoOpen CdaSetActiveDriveLetter failed '%s'", path);
    g_cdactive = 0;
    return 1;
  }
  const int drive = g_cdactive;
  if (!ActiveOk()) {
    g_cdactive = 0;
    return 1;
  }
  CdDrive& d = g_cddrives[drive];
  if (CdaSetBlockSize(drive, 2352) != 0) fail = "CdaDoOpen CdaSetBlockSize failed '%s'";
  else if (CdaSetSpindleSpeed(drive, 0) != 0) fail = "CdaDoOpen CdaSetSpindleSpeed failed '%s'";
  else if (CdaGetCdInfo(drive, &first, &last) != 0) fail = "CdaDoOpen CdaGetCdInfo failed '%s'";
  if (fail != nullptr) {
    svLog(fail, path);
  } else {
    d.tracklast = last;
    if (path != g_state.path) std::snprintf(g_state.path, sizeof g_state.path, "%s", path);
    d.track = CdaTrackNumberOf(path);
    if (d.track < 1 || d.track > 99 || d.track > last) {
      std::string name = std::strlen(path) > 9 ? std::string(path + 5, std::strlen(path) - 9) : "";
      svLog("CdaDoOpen bad track num %d '%s' '%s'", d.track.load(), name.c_str(), path);
      fail = "";
    } else if (CdaGetTrackStartEnd(drive) != 0 || d.lbalast <= d.lbastart) {
      svLog("CdaDoOpen bad start lba for track %d '%s'", d.track.load(), path);
      fail = "";
    }
  }
  if (fail != nullptr) {
    CdaCleanup(drive);
    g_cdactive = 0;
    return 1;
  }
  d.lba = d.lbastart.load();
  d.sectors = d.lbalast - d.lbastart + 1;
  g_cdabuf.assign(static_cast<size_t>(kCdSectorsPerRead) * 2352, 0);
  return 0;
}

int CdaOpenFile(const char* path) {
  if (CdaDoOpen(path) != 0) {
    svLog("CdaOpenFile CdaDoOpen failed on '%s'", path != nullptr ? path : "");
    return 1;
  }
  CdDrive& d = g_cddrives[g_cdactive];
  g_state.position = 0;
  d.seconds = d.sectors / kCdSectorsPerSecond;
  g_state.duration = d.seconds * 1000;
  if (CdaOpenRipper() != 0) {
    g_cdactive = 0;
    svLog("CdaOpenFile CdaOpenRipper failed");
    return 1;
  }
  return 0;
}

int CdaDecodeStream() {
  if (g_cdabuf.empty() || !ActiveOk()) {
    svLog("CdaDecodeStream null g_pcdadrive or buf");
    return 1;
  }
  CdDrive& d = g_cddrives[g_cdactive];
  int32_t bytes = 0;
  int err = CdaReadTrack(g_cdactive, &bytes);
  if (err != 0) {
    svLog("CdaGetAudioBlocks CdaReadTrack err=%d track=%d tracklast=%d lba=%d numblocks=%d lbalast=%d", err,
          d.track.load(), d.tracklast.load(), d.lba.load(), kCdSectorsPerRead, d.lbalast.load());
    return 1;
  }
  if (d.lba == d.lbastart) g_cdamute = kCdaStartMuteBytes;
  if (g_cdamute > 0) {
    const int32_t n = std::min(g_cdamute, bytes);
    if (n > 0) std::memset(g_cdabuf.data(), 0, static_cast<size_t>(n));
    g_cdamute -= std::max(n, 0);
  }
  d.lba += kCdSectorsPerRead;
  const bool finished = d.lba >= d.lbalast;
  if (bytes > 0 && !WriteDecodedChunk(g_state, "CdaDecodeStream", g_cdabuf.data(), bytes)) return 1;
  if (!finished) return 0;
  if (g_abloop.load() != 0) {
    d.lba = d.lbastart.load();
    return 0;
  }
  return 1;
}

void svPlayCda(DecodeSession& s) {
  s.swapbytes = 0;
  s.ininterleaved = 1;
  g_state.channels = 2;
  if (CdaOpenFile(g_state.path) != 0) {
    svLog("svPlayCda CdaOpenFile failed on '%s'", g_state.path);
    return;
  }
  g_state.samplerate = 44100;
  if (svOutputOpen(s) < 0) {
    CdaClose(g_cdactive);
    svLog("svPlayCda svOutputOpen failed");
    return;
  }
  if (g_markbon.load() == 0) g_markb = g_state.duration.load();
  g_cdaopen = true;
  CdDrive& d = g_cddrives[g_cdactive];
  for (;;) {
    svSleep(0);
    if (g_state.stop.load() != 0) break;
    const int32_t seek = g_cdaseek.exchange(-1);
    if (seek >= 0) d.lba = d.lbastart + static_cast<int32_t>(static_cast<int64_t>(seek) * kCdSectorsPerSecond / 1000);
    if (CdaDecodeStream() != 0) break;
    g_state.position = static_cast<int32_t>(static_cast<int64_t>(d.lba - d.lbastart) * 1000 / kCdSectorsPerSecond);
  }
  g_cdaopen = false;
  svOutputFlush(s);
  CdaClose(g_cdactive);
  g_state.position = 0;
  g_cdaseek = -1;
}

int32_t CdaSeekRequest(DecodeSession& /*s*/, int32_t ms) {
  int32_t pending = g_cdaseek.load();
  if (pending >= 0) return pending;
  if (!g_cdaopen.load() || ms < 0) return ms;
  if (!g_cdaseek.compare_exchange_strong(pending, ms)) return pending;
  return ms;
}
