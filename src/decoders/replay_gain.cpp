/*
 * Gathers ReplayGain texts from a song's tags, parses them to numbers and turns these into a
 * playback factor or a line of text. TagLib opens the song from disk or memory, ReplayGainOfFile
 * picks the tags to search by the file's concrete type, and a Found keeps the first text seen for
 * each value until the two parsers check it. SongReplayGainOf asks the loudness cache only when
 * the tags gave no gain at all. ReplayGainFactor and ReplayGainInfoLine work on the finished
 * ReplayGainInfo alone.
 */
#include "decoders/replay_gain.h"

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tfilestream.h>
#include <taglib/tiostream.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "decoders/taglib_span_stream.h"
#include "settings/loudness_cache.h"

namespace {

// Values beyond these limits are refused, not clamped. A gain of 64 dB is already a factor of
// 10^3.2, about 1585, before the preamp.
constexpr double kMaxGainDb = 64.0;
constexpr double kMaxPeak = 64.0;

// Blanks around the value.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // The tail also loses line ends and NULs: ParseNumber must consume the whole text, so one left
  // over would make it refuse a good number.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' ||
                        s.back() == '\n' || s.back() == '\0'))
    s.remove_suffix(1);
  return s;
}

// A finite number that fills all of text (a leading '+' allowed), locale-independent.
bool ParseNumber(std::string_view text, double* out) {
  // from_chars takes no leading plus, so it is dropped here. Without the second check "+-3" would
  // then pass as -3.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return false;
  }
  double d = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
  // "3,1" stops at the comma and is refused; "inf" and "nan" do parse, hence the isfinite test.
  // *out is written only on success.
  if (ec != std::errc{} || end != text.data() + text.size() || !std::isfinite(d)) return false;
  *out = d;
  return true;
}

// The keys of the four values.
constexpr const char* kKeys[4] = {"REPLAYGAIN_TRACK_GAIN", "REPLAYGAIN_TRACK_PEAK",
                                  "REPLAYGAIN_ALBUM_GAIN", "REPLAYGAIN_ALBUM_PEAK"};
constexpr unsigned kKeyLength = 21;  // each of them
// The ID3v2 search skips descriptions of any other length, so a key added to kKeys must have this
// length too; only the first is checked here.
static_assert(std::char_traits<char>::length(kKeys[0]) == kKeyLength);

// The four values as the tags give them; a later source fills only what is still empty.
struct Found {
  // Same order as kKeys: Consider stores by that index and ReplayGainOfFile reads by it.
  std::string texts[4];  // track gain, track peak, album gain, album peak

  // key (any case; an MP4 freeform item's iTunes prefix is dropped) and its value.
  void Consider(std::string key, const TagLib::String& value) {
    static constexpr char kItunes[] = "----:COM.APPLE.ITUNES:";
    // Upper case comes first because the prefix and kKeys are compared in upper case:
    // "----:com.apple.iTunes:replaygain_track_gain" ends as "REPLAYGAIN_TRACK_GAIN".
    std::transform(key.begin(), key.end(), key.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (key.rfind(kItunes, 0) == 0) key.erase(0, std::strlen(kItunes));
    // The first non-empty text keeps its slot even if it later fails to parse, so the order of the
    // From calls is the order of preference.
    for (int i = 0; i < 4; ++i)
      if (key == kKeys[i] && texts[i].empty()) texts[i] = value.to8Bit(true);
  }
  // The comment's keys are upper case: the four are looked up, not every field read
  // (a comment may hold hundreds of thousands).
  void From(const TagLib::Ogg::XiphComment* tag) {
    // A null tag adds nothing, which lets ReplayGainOfFile pass tag() on unchecked.
    if (tag == nullptr) return;
    const auto& fields = tag->fieldListMap();
    for (const char* key : kKeys) {
      const auto it = fields.find(key);
      if (it != fields.end() && !it->second.isEmpty()) Consider(key, it->second.front());
    }
  }
  void From(const TagLib::ID3v2::Tag* tag) {
    if (tag == nullptr) return;
    for (const TagLib::ID3v2::Frame* frame : tag->frameList("TXXX")) {
      const auto* txxx = dynamic_cast<const TagLib::ID3v2::UserTextIdentificationFrame*>(frame);
      // Only a description of a key's length can be one (a tag may hold many others).
      if (txxx == nullptr || txxx->description().size() != kKeyLength) continue;
      const TagLib::StringList fields = txxx->fieldList();  // description, then values
      // A frame with only its description has no value to offer. Further values after the first
      // are ignored.
      if (fields.size() >= 2) Consider(txxx->description().to8Bit(true), fields[1]);
    }
  }
  void From(const TagLib::APE::Tag* tag) {
    if (tag == nullptr) return;
    for (const auto& [key, item] : tag->itemListMap())
      if (!item.values().isEmpty()) Consider(key.to8Bit(true), item.values().front());
  }
  void From(const TagLib::MP4::Tag* tag) {
    if (tag == nullptr) return;
    for (const auto& [key, item] : tag->itemMap()) {
      const TagLib::StringList values = item.toStringList();
      if (!values.isEmpty()) Consider(key.to8Bit(true), values.front());
    }
  }
  void From(const TagLib::ASF::Tag* tag) {
    if (tag == nullptr) return;
    for (const auto& [key, attributes] : tag->attributeListMap())
      if (!attributes.isEmpty() && attributes.front().type() == TagLib::ASF::Attribute::UnicodeType)
        Consider(key.to8Bit(true), attributes.front().toString());
  }
};

bool ReadFrom(TagLib::IOStream* stream, ReplayGainInfo* info) {
  *info = ReplayGainInfo{};
  // false skips the audio properties, which are not needed here. The FileRef owns the file but not
  // the stream, so the caller's stream must outlive it, and file is valid only while ref lives.
  TagLib::FileRef ref(stream, false);
  TagLib::File* file = ref.file();
  if (file == nullptr || !file->isValid()) return false;
  ReplayGainOfFile(*file, info);
  return true;
}

}  // namespace

void ReplayGainOfFile(TagLib::File& tagged, ReplayGainInfo* info) {
  *info = ReplayGainInfo{};
  TagLib::File* file = &tagged;
  Found found;
  // ID3v2 goes before APE and so wins where both hold a value. The tags still complete each other:
  // a track gain from ID3v2 can join an album gain found only in APE.
  if (auto* f = dynamic_cast<TagLib::MPEG::File*>(file)) {
    if (f->hasID3v2Tag()) found.From(f->ID3v2Tag());
    if (f->hasAPETag()) found.From(f->APETag());
  } else if (auto* f = dynamic_cast<TagLib::FLAC::File*>(file)) {
    // The Vorbis comment is FLAC's own tag and takes precedence over an added ID3v2 tag.
    if (f->hasXiphComment()) found.From(f->xiphComment());
    if (f->hasID3v2Tag()) found.From(f->ID3v2Tag());
  } else if (auto* f = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) {
    found.From(f->tag());
  } else if (auto* f = dynamic_cast<TagLib::Ogg::Opus::File*>(file)) {
    found.From(f->tag());
  } else if (auto* f = dynamic_cast<TagLib::Ogg::FLAC::File*>(file)) {
    found.From(f->tag());
  } else if (auto* f = dynamic_cast<TagLib::MP4::File*>(file)) {
    found.From(f->tag());
  } else if (auto* f = dynamic_cast<TagLib::ASF::File*>(file)) {
    found.From(f->tag());
  } else if (auto* f = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
    if (f->hasID3v2Tag()) found.From(f->ID3v2Tag());
  } else if (auto* f = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
    if (f->hasID3v2Tag()) found.From(f->tag());
  }
  double gain = 0;
  double peak = 0;
  // A peak counts only beside a valid gain; one without a gain is dropped. A bad peak leaves 0,
  // meaning none, and the gain still stands.
  if (ParseReplayGainDb(found.texts[0], &gain)) {
    info->has_track = true;
    info->track_gain_db = gain;
    if (ParseReplayGainPeak(found.texts[1], &peak)) info->track_peak = peak;
  }
  if (ParseReplayGainDb(found.texts[2], &gain)) {
    info->has_album = true;
    info->album_gain_db = gain;
    if (ParseReplayGainPeak(found.texts[3], &peak)) info->album_peak = peak;
  }
}

bool ParseReplayGainDb(std::string_view text, double* db) {
  text = Trim(text);
  // "-6.02 dB" loses its last two characters and then the blank before them. A bare "dB" becomes
  // empty, which ParseNumber refuses.
  if (text.size() >= 2) {
    const std::string_view unit = text.substr(text.size() - 2);
    if ((unit[0] == 'd' || unit[0] == 'D') && (unit[1] == 'b' || unit[1] == 'B'))
      text = Trim(text.substr(0, text.size() - 2));
  }
  double d = 0;
  if (!ParseNumber(text, &d) || d < -kMaxGainDb || d > kMaxGainDb) return false;
  *db = d;
  return true;
}

bool ParseReplayGainPeak(std::string_view text, double* peak) {
  double d = 0;
  if (!ParseNumber(Trim(text), &d) || d < 0 || d > kMaxPeak) return false;
  *peak = d;
  return true;
}

bool ReadReplayGain(const char* path, ReplayGainInfo* info) {
  *info = ReplayGainInfo{};
  if (path == nullptr || path[0] == '\0') return false;
  // true opens the file read-only.
  TagLib::FileStream stream(path, true);
  if (!stream.isOpen()) return false;
  return ReadFrom(&stream, info);
}

bool ReadReplayGain(const char* path, std::span<const unsigned char> bytes, ReplayGainInfo* info) {
  *info = ReplayGainInfo{};
  // path is needed even though the bytes are in memory, since the format is chosen from its
  // extension.
  if (path == nullptr || bytes.empty()) return false;
  SpanStream stream(path, bytes);
  return ReadFrom(&stream, info);
}

ReplayGainSource SongReplayGain(const char* path, std::span<const unsigned char> bytes,
                                ReplayGainInfo* info) {
  ReplayGainInfo tags;
  const bool read = bytes.empty() ? ReadReplayGain(path, &tags) : ReadReplayGain(path, bytes, &tags);
  // A song that could not be read counts as one without tags, so the loudness cache is still
  // asked.
  return SongReplayGainOf(path, read ? tags : ReplayGainInfo{}, info);
}

ReplayGainSource SongReplayGainOf(const char* path, const ReplayGainInfo& tags,
                                  ReplayGainInfo* info) {
  *info = tags;
  // One gain is enough to settle on the tags: a song tagged with a track gain only does not get
  // its album gain from the cache.
  if (info->has_track || info->has_album) return ReplayGainSource::kTags;
  *info = ReplayGainInfo{};
  LoudnessEntry scanned;
  if (path == nullptr || !CachedLoudness(path, &scanned)) return ReplayGainSource::kNone;
  info->has_track = info->has_album = true;
  info->track_gain_db = scanned.trackgain;
  info->track_peak = scanned.trackpeak;
  info->album_gain_db = scanned.albumgain;
  info->album_peak = scanned.albumpeak;
  return ReplayGainSource::kScan;
}

std::string ReplayGainInfoLine(const ReplayGainInfo& info, ReplayGainSource source) {
  // to_chars: the toolkit's locale must not turn the points into commas.
  auto number = [](double v, int digits, bool sign) {
    // A number that does not fit the buffer shows as "?".
    char text[48];
    auto [end, ec] = std::to_chars(text, text + sizeof text, v, std::chars_format::fixed, digits);
    std::string s = ec == std::errc{} ? std::string(text, end) : "?";
    // Zero gets a plus as well: "+0.00 dB".
    return sign && v >= 0 ? "+" + s : s;
  };
  auto part = [&](const char* name, double db, double peak) {
    std::string s = std::string(name) + " " + number(db, 2, true) + " dB";
    if (peak > 0) s += " (peak " + number(peak, 6, false) + ")";
    return s;
  };
  std::string line;
  if (info.has_track) line = part("track", info.track_gain_db, info.track_peak);
  if (info.has_album)
    line += (line.empty() ? "" : ", ") + part("album", info.album_gain_db, info.album_peak);
  // Leaves before the source and the "ReplayGain: " prefix are added, so a song without values
  // gives "".
  if (line.empty()) return line;
  if (source == ReplayGainSource::kTags) line += ", from the tags";
  if (source == ReplayGainSource::kScan) line += ", from the loudness scan";
  return "ReplayGain: " + line;
}

double ReplayGainFactor(const ReplayGainInfo& info, const ReplayGainSettings& settings,
                        bool random) {
  if (settings.mode == kReplayGainOff || (!info.has_track && !info.has_album)) return 1.0;
  bool album = settings.mode == kReplayGainAlbum || (settings.mode == kReplayGainAuto && !random);
  // At least one gain exists here, so these two lines cannot undo each other: when album falls
  // back to track, the track gain is present.
  if (album && !info.has_album) album = false;
  if (!album && !info.has_track) album = true;
  const double gain = album ? info.album_gain_db : info.track_gain_db;
  const double peak = album ? info.album_peak : info.track_peak;
  const double preamp =
      std::clamp(settings.preamp_db, kReplayGainPreampMin, kReplayGainPreampMax);
  // Division by 20, since the factor scales amplitude: -6.02 dB gives about 0.5.
  double factor = std::pow(10.0, (gain + preamp) / 20.0);
  // Can only lower the factor. A gain of +6 dB gives about 1.995; with peak 0.8 the product is
  // 1.596, so the factor becomes 1 / 0.8 = 1.25. A peak of 0 means unknown and leaves the factor
  // alone.
  if (settings.prevent_clipping && peak > 0 && factor * peak > 1.0) factor = 1.0 / peak;
  return factor;
}
