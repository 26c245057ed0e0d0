/*
 * Plays one CD track by reading blocks of sectors into g_cdabuf and handing them to the output.
 * Play opens the track and the output, then loops over stop check, seek and DecodeStream until the
 * track ends or a step fails. The read position is lba of the active drive, kept between lbastart
 * and lbalast; a seek or a repeat only changes lba, and the play time is derived from it. The
 * drive table, g_cdactive and the buffer are global, so two sessions must not play tracks at once.
 */
#include "decoders/cda_play.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "cd/cd_commands.h"
#include "cd/cd_drives.h"
#include "decoders/decoder.h"
#include "output/output.h"
#include "platform/log.h"

namespace {

bool ActiveOk() { return g_cdactive >= 1 && g_cdactive <= g_cddrivecount && g_cdactive <= kMaxCdDrives; }

// The track player of one session: the session's seek slot holds ms from the track start.
class CdaTrackPlayer {
 public:
  explicit CdaTrackPlayer(DecodeSession& s) : s_(s) {}
  void Play();

 private:
  // Opens the track of the session's path.
  int DoOpen();
  int OpenFile();
  // One read-and-output step: 0 to go on, 1 to end the song.
  int DecodeStream();

  DecodeSession& s_;
};

}  // namespace

int CdaTrackNumberOf(const char* path) {
  if (path == nullptr) return 0;
  const size_t n = std::strlen(path);
  // Two digits and a four-character ending need at least six characters. For "D:/Track07.cda", 14
  // long, the digits are at 8 and 9 and give 7.
  if (n < 6) return 0;
  const char tens = path[n - 6], ones = path[n - 5];
  if (tens < '0' || tens > '9' || ones < '0' || ones > '9') return 0;
  return (tens - '0') * 10 + (ones - '0');
}

int CdaTrackPlayer::DoOpen() {
  const char* path = s_.path;
  if (*path == '\0') {
    svLog("CdaDoOpen null playpath");
    g_cdactive = 0;
    return 1;
  }
  // Null means that all went well so far. A failing step sets it, which skips the remaining steps
  // and leads to the common cleanup below, whether its message is still to be logged or already
  // was.
  const char* fail = nullptr;
  int first = 0, last = 0;
  if (CdaSetActiveDriveLetter(static_cast<unsigned char>(path[0])) != 0) {
    svLog("CdaDoOpen CdaSetActiveDriveLetter failed '%s'", path);
    g_cdactive = 0;
    return 1;
  }
  // Choosing the drive letter above sets g_cdactive; the index is checked before it is used on the
  // drive table.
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
  // lbalast is the sector after the last one played: a track from 1000 to 1500 has 500 sectors.
  // The check above has ruled out an empty range.
  d.sectors = d.lbalast - d.lbastart;
  g_cdabuf.assign(static_cast<size_t>(kCdSectorsPerRead) * 2352, 0);
  return 0;
}

int CdaTrackPlayer::OpenFile() {
  if (DoOpen() != 0) {
    svLog("CdaOpenFile CdaDoOpen failed on '%s'", s_.path);
    return 1;
  }
  CdDrive& d = g_cddrives[g_cdactive];
  s_.position = 0;
  s_.duration = static_cast<int32_t>(CdSectorsToMs(d.sectors));
  if (CdaOpenRipper() != 0) {
    g_cdactive = 0;
    svLog("CdaOpenFile CdaOpenRipper failed");
    return 1;
  }
  return 0;
}

int CdaTrackPlayer::DecodeStream() {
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
  // Whole sectors from lba on, none past the track's end; none at all once there (or
  // when the engine's range, shortened by a drive offset, ended before).
  d.lba += bytes / kCdSectorBytes;
  // Worked out before the write, so the final block of a track still reaches the output before the
  // song ends or repeats.
  const bool finished = d.lba >= d.lbalast || bytes <= 0;
  if (bytes > 0 && !WriteDecodedChunk(s_, "CdaDecodeStream", g_cdabuf.data(), bytes)) return 1;
  if (!finished) return 0;
  if (s_.marks != nullptr && s_.marks->loop.load() != 0) {
    // Repeat only rewinds lba to the first sector; the next pass reads from there with drive and
    // output still open.
    d.lba = d.lbastart.load();
    return 0;
  }
  return 1;
}

void CdaTrackPlayer::Play() {
  s_.swapbytes = 0;
  s_.ininterleaved = 1;
  s_.channels = 2;
  if (OpenFile() != 0) {
    svLog("svPlayCda CdaOpenFile failed on '%s'", s_.path);
    return;
  }
  s_.samplerate = 44100;
  if (svOutputOpen(s_) < 0) {
    CdaClose(g_cdactive);
    svLog("svPlayCda svOutputOpen failed");
    return;
  }
  SetDefaultEndMark(s_);
  BeginServingSeeks(s_);
  CdDrive& d = g_cddrives[g_cdactive];
  for (;;) {
    if (s_.stop.load() != 0) break;
    // Taking the request and freeing the slot is one atomic step, so a request stored just
    // afterwards is kept for the next pass.
    const int64_t seek = s_.seek.exchange(-1);
    // A seek past the end is held to the track's length: with lbastart 1000 and 500 sectors it
    // stops at 1500, which is lbalast, and never runs into the next track.
    if (seek >= 0) d.lba = d.lbastart + static_cast<int32_t>(std::min<int64_t>(CdMsToSectors(seek), d.sectors));
    if (DecodeStream() != 0) break;
    s_.position = static_cast<int32_t>(CdSectorsToMs(static_cast<int64_t>(d.lba) - d.lbastart));
  }
  // Serving stops first so that later requests are turned away; the slot is cleared at the very
  // end for one that slipped in before.
  EndServingSeeks(s_);
  svOutputFlush(s_);
  CdaClose(g_cdactive);
  s_.position = 0;
  s_.seek = -1;
}

void svPlayCda(DecodeSession& s) { CdaTrackPlayer(s).Play(); }

int32_t CdaSeekRequest(DecodeSession& s, int32_t ms) {
  return static_cast<int32_t>(StoreSeekRequest(s, ms, ms));
}
