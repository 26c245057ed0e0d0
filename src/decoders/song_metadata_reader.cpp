#include "decoders/song_metadata_reader.h"

#include <taglib/aifffile.h>
#include <taglib/apetag.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v1tag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/oggflacfile.h>
#include <taglib/opusfile.h>
#include <taglib/tfilestream.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/song_types.h"
#include "decoders/cda_tags.h"
#include "decoders/decoder.h"
#include "decoders/memfile.h"
#include "decoders/mp3_scan.h"
#include "decoders/mp4_file.h"
#include "decoders/mp4_reader.h"
#include "decoders/song_file.h"
#include "decoders/replay_gain.h"
#include "output/song_metadata.h"
#include "decoders/taglib_span_stream.h"
#include "platform/log.h"

namespace {

std::string Text(const TagLib::String& s) { return s.to8Bit(true); }

// The first value of key (upper case, as the maps hold the keys), "" when the song has
// none.
std::string First(const TagLib::SimplePropertyMap& map, const char* key) {
  auto it = map.find(key);
  return it == map.end() || it->second.isEmpty() ? std::string() : Text(it->second.front());
}

// The keys ReadFrom takes.
constexpr const char* kKeys[] = {"TITLE",       "ARTIST",      "ALBUM",      "ALBUMARTIST",
                                 "DATE",        "GENRE",       "COMPOSER",   "COMMENT",
                                 "DESCRIPTION", "TRACKNUMBER", "DISCNUMBER", "TRACKTOTAL",
                                 "DISCTOTAL"};

// key is one taken, ignoring the case of ASCII letters (as TagLib's upper() does) and
// making no copy.
bool Taken(const TagLib::String& key) {
  for (const char* k : kKeys) {
    const std::size_t n = std::strlen(k);
    if (key.size() != n) continue;
    std::size_t i = 0;
    for (wchar_t c : key) {
      if (c >= L'a' && c <= L'z') c = static_cast<wchar_t>(c - L'a' + L'A');
      if (c != static_cast<unsigned char>(k[i])) break;
      ++i;
    }
    if (i == n) return true;
  }
  return false;
}

// The ID3v2 text frames whose properties give keys taken: the title, artist, album, album
// artist, date (TDRC, and the older frames TagLib names DATE too), genre, composer, track
// and disc.
constexpr const char* kTextFrames[] = {"TIT2", "TPE1", "TALB", "TPE2", "TDRC",
                                       "TRDA", "TDAT", "TYER", "TIME", "TCON",
                                       "TCOM", "TRCK", "TPOS"};

bool TakenTextFrame(const TagLib::ByteVector& id) {
  for (const char* f : kTextFrames)
    if (id == f) return true;
  return false;
}

// What TagLib's properties() of the tag give for the keys taken, from the frames that
// give them alone (in the tag's order, as properties() merges them): a tag of many other
// frames (thousands of TXXX) builds no map of all.
TagLib::PropertyMap Id3v2Fields(const TagLib::ID3v2::Tag& tag) {
  namespace id3 = TagLib::ID3v2;
  TagLib::PropertyMap map;
  for (const id3::Frame* frame : tag.frameList()) {
    const TagLib::ByteVector id = frame->frameID();
    if (id == "TXXX") {
      // Its key is its description, in upper case (none of the descriptions TagLib
      // renames becomes a key taken).
      const auto* txxx = dynamic_cast<const id3::UserTextIdentificationFrame*>(frame);
      if (txxx != nullptr && Taken(txxx->description())) map.merge(txxx->asProperties());
    } else if (id == "COMM") {
      // "COMMENT", or "COMMENT:<description>" for one with a description.
      if (const auto* comm = dynamic_cast<const id3::CommentsFrame*>(frame))
        map.merge(comm->asProperties());
    } else if (TakenTextFrame(id)) {
      if (const auto* text = dynamic_cast<const id3::TextIdentificationFrame*>(frame))
        map.merge(text->asProperties());
    }
  }
  return map;
}

// The first of tags that is not empty, as TagLib's properties() of a file of several
// tags choose; nullptr for none.
TagLib::Tag* FirstTag(std::initializer_list<TagLib::Tag*> tags) {
  for (TagLib::Tag* tag : tags)
    if (tag != nullptr && !tag->isEmpty()) return tag;
  return nullptr;
}

// The fields of the file, as its properties() give them. Built in *made but for a
// Vorbis comment, whose own map is given; the formats whose tags may hold many fields
// (ID3v2, Vorbis comments) are read without building TagLib's map of all of them.
const TagLib::SimplePropertyMap& Fields(TagLib::File* file, TagLib::PropertyMap* made) {
  TagLib::Tag* tag = nullptr;
  if (auto* f = dynamic_cast<TagLib::MPEG::File*>(file))
    tag = FirstTag({f->ID3v2Tag(), f->APETag(), f->ID3v1Tag()});
  else if (auto* f = dynamic_cast<TagLib::FLAC::File*>(file))
    tag = FirstTag({f->xiphComment(), f->ID3v2Tag(), f->ID3v1Tag()});
  else if (auto* f = dynamic_cast<TagLib::RIFF::AIFF::File*>(file))
    tag = f->tag();
  else if (auto* x = dynamic_cast<TagLib::Ogg::XiphComment*>(file->tag()))
    tag = x;  // Ogg Vorbis, Opus, Ogg FLAC: the comment's properties
  else {
    *made = file->properties();
    return *made;
  }
  if (auto* x = dynamic_cast<TagLib::Ogg::XiphComment*>(tag)) return x->fieldListMap();
  if (auto* t = dynamic_cast<TagLib::ID3v2::Tag*>(tag))
    *made = Id3v2Fields(*t);
  else if (auto* t = dynamic_cast<TagLib::APE::Tag*>(tag))
    *made = t->properties();
  else if (auto* t = dynamic_cast<TagLib::ID3v1::Tag*>(tag))
    *made = t->properties();
  return *made;
}

// The number and the total of a value "n" or "n/total"; 0 for what is not a number.
void NumberPair(const std::string& text, unsigned* n, unsigned* total) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  auto [stop, ec] = std::from_chars(begin, end, *n);
  if (ec != std::errc{}) *n = 0;
  if (ec == std::errc{} && stop < end && *stop == '/' && total != nullptr)
    if (std::from_chars(stop + 1, end, *total).ec != std::errc{}) *total = 0;
}

void Cover(SongMetadata* m, const TagLib::ByteVector& data, const TagLib::String& mime,
           const TagLib::String& description) {
  m->cover.assign(data.begin(), data.end());
  m->covermime = Text(mime);
  m->coverdescription = Text(description);
}

// The front cover of a list of pictures, else the first.
template <typename Picture, typename IsFront>
const Picture* Front(const std::vector<const Picture*>& pictures, IsFront front) {
  for (const Picture* p : pictures)
    if (front(*p)) return p;
  return pictures.empty() ? nullptr : pictures.front();
}

void FromFlacPictures(SongMetadata* m, const TagLib::List<TagLib::FLAC::Picture*>& list) {
  std::vector<const TagLib::FLAC::Picture*> pictures(list.begin(), list.end());
  if (const auto* p = Front(pictures, [](const TagLib::FLAC::Picture& p) {
        return p.type() == TagLib::FLAC::Picture::FrontCover;
      }))
    Cover(m, p->data(), p->mimeType(), p->description());
}

void FromId3v2(SongMetadata* m, const TagLib::ID3v2::Tag* tag) {
  if (tag == nullptr) return;
  std::vector<const TagLib::ID3v2::AttachedPictureFrame*> pictures;
  for (const TagLib::ID3v2::Frame* frame : tag->frameList("APIC"))
    if (const auto* apic = dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frame))
      pictures.push_back(apic);
  if (const auto* p = Front(pictures, [](const TagLib::ID3v2::AttachedPictureFrame& p) {
        return p.type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover;
      }))
    Cover(m, p->picture(), p->mimeType(), p->description());
}

// An APE cover item: the description, a zero byte, then the picture.
void FromApe(SongMetadata* m, const TagLib::APE::Tag* tag) {
  if (tag == nullptr) return;
  const auto& items = tag->itemListMap();
  auto it = items.find("COVER ART (FRONT)");
  if (it == items.end()) return;
  const TagLib::ByteVector data = it->second.binaryData();
  const int zero = data.find('\0');
  if (zero < 0) return;
  const TagLib::ByteVector picture = data.mid(static_cast<unsigned>(zero) + 1);
  const bool png = picture.startsWith("\x89PNG");
  Cover(m, picture, png ? "image/png" : "image/jpeg",
        TagLib::String(data.mid(0, static_cast<unsigned>(zero)), TagLib::String::UTF8));
}

void FromMp4(SongMetadata* m, const TagLib::MP4::Tag* tag) {
  if (tag == nullptr || !tag->contains("covr")) return;
  const TagLib::MP4::CoverArtList list = tag->item("covr").toCoverArtList();
  if (list.isEmpty()) return;
  const TagLib::MP4::CoverArt& art = list.front();
  const char* mime = art.format() == TagLib::MP4::CoverArt::PNG    ? "image/png"
                     : art.format() == TagLib::MP4::CoverArt::BMP  ? "image/bmp"
                     : art.format() == TagLib::MP4::CoverArt::GIF  ? "image/gif"
                                                                   : "image/jpeg";
  Cover(m, art.data(), mime, "");
}

void FromAsf(SongMetadata* m, const TagLib::ASF::Tag* tag) {
  if (tag == nullptr || !tag->contains("WM/Picture")) return;
  std::vector<TagLib::ASF::Picture> all;
  for (const TagLib::ASF::Attribute& a : tag->attribute("WM/Picture")) all.push_back(a.toPicture());
  std::vector<const TagLib::ASF::Picture*> pictures;
  for (const TagLib::ASF::Picture& p : all)
    if (p.isValid()) pictures.push_back(&p);
  if (const auto* p = Front(pictures, [](const TagLib::ASF::Picture& p) {
        return p.type() == TagLib::ASF::Picture::FrontCover;
      }))
    Cover(m, p->picture(), p->mimeType(), p->description());
}

void FromCover(SongMetadata* m, TagLib::File* file) {
  if (auto* f = dynamic_cast<TagLib::MPEG::File*>(file)) {
    if (f->hasID3v2Tag()) FromId3v2(m, f->ID3v2Tag());
    if (m->cover.empty() && f->hasAPETag()) FromApe(m, f->APETag());
  } else if (auto* f = dynamic_cast<TagLib::FLAC::File*>(file)) {
    FromFlacPictures(m, f->pictureList());
    if (m->cover.empty() && f->hasID3v2Tag()) FromId3v2(m, f->ID3v2Tag());
  } else if (auto* f = dynamic_cast<TagLib::Ogg::Vorbis::File*>(file)) {
    if (f->tag() != nullptr) FromFlacPictures(m, f->tag()->pictureList());
  } else if (auto* f = dynamic_cast<TagLib::Ogg::Opus::File*>(file)) {
    if (f->tag() != nullptr) FromFlacPictures(m, f->tag()->pictureList());
  } else if (auto* f = dynamic_cast<TagLib::Ogg::FLAC::File*>(file)) {
    if (f->tag() != nullptr) FromFlacPictures(m, f->tag()->pictureList());
  } else if (auto* f = dynamic_cast<TagLib::MP4::File*>(file)) {
    FromMp4(m, f->tag());
  } else if (auto* f = dynamic_cast<TagLib::ASF::File*>(file)) {
    FromAsf(m, f->tag());
  } else if (auto* f = dynamic_cast<TagLib::RIFF::WAV::File*>(file)) {
    if (f->hasID3v2Tag()) FromId3v2(m, f->ID3v2Tag());
  } else if (auto* f = dynamic_cast<TagLib::RIFF::AIFF::File*>(file)) {
    if (f->hasID3v2Tag()) FromId3v2(m, f->tag());
  }
}

// The ReplayGain values in the tags' own form, as ReadReplayGain found them.
std::string Gain(double db) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f dB", db);
  return text;
}
std::string Peak(double peak) {
  if (peak <= 0) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%.6f", peak);
  return text;
}

void AddReplayGain(SongMetadata* m, const ReplayGainInfo& info) {
  if (info.has_track) {
    m->trackgain = Gain(info.track_gain_db);
    m->trackpeak = Peak(info.track_peak);
  }
  if (info.has_album) {
    m->albumgain = Gain(info.album_gain_db);
    m->albumpeak = Peak(info.album_peak);
  }
}

// lengthms: when given, the audio properties are read too (quickly: from the headers)
// and the song's length set there (0 when TagLib gives none), and *kind to the player
// of the form TagLib found for the formats whose length our own scans tell (PlayKind::
// Mp3, PlayKind::Mp4), else PlayKind::None; both are left as they were for a song
// TagLib cannot read.
SongMetadata ReadFrom(TagLib::IOStream* stream, ReplayGainInfo* info,
                      int64_t* lengthms = nullptr, PlayKind* kind = nullptr) {
  SongMetadata m;
  TagLib::FileRef ref(stream, lengthms != nullptr, TagLib::AudioProperties::Fast);
  TagLib::File* file = ref.file();
  if (file == nullptr || !file->isValid()) return m;
  if (lengthms != nullptr) {
    *lengthms = file->audioProperties() != nullptr
                    ? file->audioProperties()->lengthInMilliseconds()
                    : 0;
    *kind = dynamic_cast<TagLib::MPEG::File*>(file) != nullptr  ? PlayKind::Mp3
            : dynamic_cast<TagLib::MP4::File*>(file) != nullptr ? PlayKind::Mp4
                                                                 : PlayKind::None;
  }
  TagLib::PropertyMap made;
  const TagLib::SimplePropertyMap& map = Fields(file, &made);
  m.title = First(map, "TITLE");
  m.artist = First(map, "ARTIST");
  m.album = First(map, "ALBUM");
  m.albumartist = First(map, "ALBUMARTIST");
  m.date = First(map, "DATE");
  m.genre = First(map, "GENRE");
  m.composer = First(map, "COMPOSER");
  m.comment = First(map, "COMMENT");
  // Vorbis comments of some taggers (ffmpeg among them) name the comment DESCRIPTION.
  if (m.comment.empty()) m.comment = First(map, "DESCRIPTION");
  NumberPair(First(map, "TRACKNUMBER"), &m.track, &m.tracktotal);
  NumberPair(First(map, "DISCNUMBER"), &m.disc, &m.disctotal);
  if (const std::string total = First(map, "TRACKTOTAL"); !total.empty())
    NumberPair(total, &m.tracktotal, nullptr);
  if (const std::string total = First(map, "DISCTOTAL"); !total.empty())
    NumberPair(total, &m.disctotal, nullptr);
  FromCover(&m, file);
  ReplayGainOfFile(*file, info);
  AddReplayGain(&m, *info);
  return m;
}

}  // namespace

namespace {
std::atomic<SongMetadataReadWatch> g_readwatch{nullptr};

// The scans read the song's bytes when they are in memory (bytes not empty), else its
// file.
int FromFile(std::span<const unsigned char> bytes) { return bytes.empty() ? 1 : 0; }

// An MP3's length as it plays: the samples of its encoder's gapless data (delay and
// padding removed), from the scan of its first frames; -1 without such data.
int64_t Mp3ExactMs(const char* path, std::span<const unsigned char> bytes) {
  SvFile file = svCreateFile(path, FromFile(bytes), bytes);
  if (!file) return -1;
  struct mad_header header;
  mad_header_init(&header);
  XingHeader xing;
  int64_t ms = -1;
  if (madscanheader(file, &header, &xing, path) == 0)
    if (const int64_t original = Mp3OriginalSamples(xing.lame, header); original > 0)
      ms = ScaleTime(original, 1000, header.samplerate);
  svCloseFile(file);
  return ms;
}

// An MP4 song's length from the edit of its AAC track that shows the sound (the
// encoder's priming before it and its padding after it left out), from the file's
// structure alone; without an edit, all its samples' time (a fragmented file's
// included, of which TagLib tells no length). -1 when the track has no samples.
int64_t Mp4ExactMs(const char* path, std::span<const unsigned char> bytes) {
  SongFile file;
  if (file.Open(path, FromFile(bytes), bytes) != SongFile::kOpened) return -1;
  const Mp4Io io{&file, [](void* f, void* dst, size_t n) { return static_cast<SongFile*>(f)->Read(dst, n); },
                 [](void* f, int64_t pos) { return static_cast<SongFile*>(f)->Seek(pos); },
                 file.Size()};
  Mp4Reader reader;
  if (reader.Open(io) != 0) return -1;
  const int t = GetAACTrack(reader);
  if (t < 0) return -1;
  const Mp4Track& track = reader.Track(t);
  if (track.timescale == 0 || track.samples == 0) return -1;
  uint64_t length = track.editlength;
  if (track.editstart < 0 || length == 0) {  // to the end of the samples
    const int64_t last = reader.SampleTime(t, track.samples - 1);
    const int64_t lastlength = reader.SampleDuration(t, track.samples - 1);
    const int64_t start = std::max<int64_t>(track.editstart, 0);
    if (last < 0 || lastlength < 0 || last + lastlength <= start) return -1;
    length = static_cast<uint64_t>(last + lastlength - start);
  }
  return length > INT64_MAX ? -1 : ScaleTime(static_cast<int64_t>(length), 1000, track.timescale);
}
// *lengthms from our own scans, of a song TagLib read as such (no scan then logs the
// refusal of what is no song; a fragmented MP4 has no length for TagLib).
void ExactLength(const char* path, std::span<const unsigned char> bytes, PlayKind kind,
                 int64_t* lengthms) {
  // A song the scans refuse keeps TagLib's length; its play says what is wrong with it
  // (a fill over a folder of broken songs must not log, nor stop the player).
  const LogSilence quiet;
  const int64_t exact = kind == PlayKind::Mp3   ? Mp3ExactMs(path, bytes)
                        : kind == PlayKind::Mp4 ? Mp4ExactMs(path, bytes)
                                                : -1;
  if (exact > 0) *lengthms = exact;
}

// The read of ReadSongMetadata and ReadSongTagsAndLength; cdtags: a CD track's tags
// from its disc, else none.
SongMetadata ReadTags(const char* path, std::span<const unsigned char> bytes,
                      ReplayGainInfo* gain, int64_t* lengthms, bool cdtags) {
  *gain = ReplayGainInfo{};
  if (lengthms != nullptr) *lengthms = 0;
  if (const SongMetadataReadWatch watch = g_readwatch.load()) watch(path);
  if (path == nullptr || path[0] == '\0') return {};
  if (GetSongType(path) == kSongTypeCda) return cdtags ? CdaSongMetadata(path) : SongMetadata{};
  PlayKind kind = PlayKind::None;
  SongMetadata m;
  if (bytes.empty()) {
    TagLib::FileStream stream(path, true);
    if (!stream.isOpen()) return {};
    m = ReadFrom(&stream, gain, lengthms, &kind);
  } else {
    SpanStream stream(path, bytes);
    m = ReadFrom(&stream, gain, lengthms, &kind);
  }
  if (lengthms != nullptr) ExactLength(path, bytes, kind, lengthms);
  return m;
}
}  // namespace

void WatchSongMetadataReads(SongMetadataReadWatch watch) { g_readwatch.store(watch); }

SongMetadata ReadSongMetadata(const char* path, std::span<const unsigned char> bytes) {
  ReplayGainInfo gain;
  return ReadSongMetadata(path, bytes, &gain);
}

SongMetadata ReadSongMetadata(const char* path, std::span<const unsigned char> bytes,
                              ReplayGainInfo* gain, int64_t* lengthms) {
  return ReadTags(path, bytes, gain, lengthms, true);
}

SongMetadata ReadSongCover(const char* path, std::span<const unsigned char> bytes) {
  SongMetadata m;
  if (path == nullptr || path[0] == '\0' || GetSongType(path) == kSongTypeCda) return m;
  auto read = [&m](TagLib::IOStream* stream) {
    TagLib::FileRef ref(stream, false);
    if (ref.file() != nullptr && ref.file()->isValid()) FromCover(&m, ref.file());
  };
  if (bytes.empty()) {
    TagLib::FileStream stream(path, true);
    if (stream.isOpen()) read(&stream);
  } else {
    SpanStream stream(path, bytes);
    read(&stream);
  }
  return m;
}

SongMetadata ReadSongTagsAndLength(const char* path, int64_t* lengthms) {
  ReplayGainInfo gain;
  return ReadTags(path, {}, &gain, lengthms, false);
}
