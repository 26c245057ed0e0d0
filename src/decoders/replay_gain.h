// ReplayGain: the track and album gain and peak a song's tags carry (ID3v2 TXXX and
// APE items of MP3, Vorbis comments of Ogg and FLAC, MP4 freeform items, ASF
// attributes), and the gain factor a song plays at under the ReplayGain settings.
// Any thread; each call works on its own data.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "settings/replay_gain_settings.h"

namespace TagLib {
class File;
}

struct ReplayGainInfo {
  bool has_track = false;
  bool has_album = false;
  double track_gain_db = 0.0;
  double track_peak = 0.0;  // 0: no peak given
  double album_gain_db = 0.0;
  double album_peak = 0.0;
};

// The gain of a tag value such as "-6.02 dB", "+1.5 dB" or "3.1": the number, with or
// without a following "dB" (any case, blanks around). False for anything else, NaN, or
// a gain outside -64..+64 dB.
bool ParseReplayGainDb(std::string_view text, double* db);
// The peak of a tag value such as "0.988": a finite number 0..64 (linear; above 1 the
// song was already clipping). False for anything else, a negative peak included.
bool ParseReplayGainPeak(std::string_view text, double* peak);

// Reads the ReplayGain tags of the song file at path into *info (cleared first). False
// when the file cannot be read as a tagged song (no gain then); a song without
// ReplayGain tags gives true with has_track and has_album false.
bool ReadReplayGain(const char* path, ReplayGainInfo* info);
// The same from a song's bytes in memory; path names the song (its extension chooses
// the format).
bool ReadReplayGain(const char* path, std::span<const unsigned char> bytes, ReplayGainInfo* info);
// The same from a song file TagLib has open already (a reader of its other tags).
void ReplayGainOfFile(TagLib::File& file, ReplayGainInfo* info);

// Where a song's ReplayGain values came from.
enum class ReplayGainSource {
  kNone,  // neither: the song plays unchanged
  kTags,  // its own ReplayGain tags
  kScan,  // Tools > Scan Loudness (the loudness cache), for a song without such tags
};
// The ReplayGain values of the song at path (its bytes in memory when bytes is not
// empty): its tags, or for a song without ReplayGain tags the loudness cache's entry of
// the file at path (when it is not stale), track and album gain and peak both.
ReplayGainSource SongReplayGain(const char* path, std::span<const unsigned char> bytes,
                                ReplayGainInfo* info);
// The same for a song whose tags were read already: tags, the ReplayGain values they gave
// (ReadSongMetadata), else the loudness cache's entry of path.
ReplayGainSource SongReplayGainOf(const char* path, const ReplayGainInfo& tags,
                                  ReplayGainInfo* info);

// The song-info view's line of the values: "ReplayGain: track -6.02 dB (peak 0.500000),
// album -3.00 dB" (a part for each gain the song has, its peak when given), followed by
// where they came from: ", from the tags" or ", from the loudness scan" (nothing for
// kNone); "" for a song without values.
std::string ReplayGainInfoLine(const ReplayGainInfo& info,
                               ReplayGainSource source = ReplayGainSource::kNone);

// The linear factor the song plays at: 10^(dB/20) of the gain the mode chooses (album
// while the list plays in order for kReplayGainAuto, track in Random; the other gain
// when the chosen one is missing) plus the preamp, lowered to 1/peak when prevent
// clipping is on and the chosen peak asks for it. 1.0 with the mode off or no gain.
double ReplayGainFactor(const ReplayGainInfo& info, const ReplayGainSettings& settings,
                        bool random);
