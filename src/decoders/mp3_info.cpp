// The information of an MPEG audio song: its first frame header (with Xing data) and
// its ID3 tags, read with libid3tag and given as UTF-8.
#include <id3tag.h>
#include <mad.h>

#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "decoders/media_info.h"
#include "decoders/memfile.h"
#include "decoders/mp3_scan.h"
#include "platform/log.h"

namespace {

const char* const kPad = "          ";  // ten spaces: the column of the tag texts

// The frames shown, in order, with their labels (null: shown without one).
struct Id3Label {
  const char* id;
  const char* label;
};
const Id3Label kId3Frames[] = {
    {"TIT2", "Title"},     {"TIT3", nullptr},      {"TCOP", nullptr},       {"TPRO", nullptr},
    {"TCOM", "Composer"},  {"TPE1", "Artist"},     {"TPE2", "Orchestra"},   {"TPE3", "Conductor"},
    {"TEXT", "Lyricist"},  {"TALB", "Album"},      {"TRCK", "Track"},       {"TDRC", "Year"},
    {"TPUB", "Publisher"}, {"TCON", "Genre"},      {"TRSN", "Station"},     {"TENC", "Encoder"},
};

constexpr std::size_t kCommentWidth = 66;  // a comment line is cut at a space before this

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

// A libid3tag text as UTF-8; false when it could not be converted (no memory).
bool Utf8(const id3_ucs4_t* text, std::string* out) {
  std::unique_ptr<id3_utf8_t, FreeDeleter> utf8(id3_ucs4_utf8duplicate(text));
  if (!utf8) return false;
  *out = reinterpret_cast<const char*>(utf8.get());
  return true;
}

// The comment's text split into lines: at each newline, and a line longer than
// kCommentWidth characters at its last space at or before that character.
std::vector<std::vector<id3_ucs4_t>> WrapComment(const id3_ucs4_t* text) {
  std::vector<std::vector<id3_ucs4_t>> lines(1);
  for (const id3_ucs4_t* c = text; *c != 0; ++c) {
    if (*c == '\n') {
      lines.emplace_back();
      continue;
    }
    lines.back().push_back(*c);
  }
  std::vector<std::vector<id3_ucs4_t>> wrapped;
  for (std::vector<id3_ucs4_t>& line : lines) {
    while (line.size() > kCommentWidth) {
      std::size_t cut = kCommentWidth;
      while (cut > 0 && line[cut] != ' ') --cut;
      if (line[cut] != ' ') break;  // no space: the line stays whole
      wrapped.emplace_back(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(cut));
      line.erase(line.begin(), line.begin() + static_cast<std::ptrdiff_t>(cut) + 1);
    }
    wrapped.push_back(std::move(line));
  }
  return wrapped;
}

// Writes the tag's frames of kId3Frames, then its first comment without a description.
void show_id3(const struct id3_tag* tag, const InfoOut& out) {
  const std::string pad = kPad;
  for (const Id3Label& f : kId3Frames) {
    const struct id3_frame* frame = id3_tag_findframe(tag, f.id, 0);
    if (frame == nullptr || frame->nfields < 2) continue;
    const union id3_field* field = id3_frame_field(frame, 1);
    const unsigned int n = id3_field_getnstrings(field);
    const bool tcop = std::string(f.id) == "TCOP", tpro = std::string(f.id) == "TPRO";
    for (unsigned int i = 0; i < n; ++i) {
      const id3_ucs4_t* s = id3_field_getstrings(field, i);
      if (s == nullptr) continue;
      if (std::string(f.id) == "TCON") s = id3_genre_name(s);
      std::string text;
      if (!Utf8(s, &text)) {
        svLog("show_id3 not enough memory to display tag");
        return;
      }
      if (i == 0 && f.label != nullptr) {
        out(TagLabel(f.label) + text);
      } else if (tcop || tpro) {
        out(pad + "\t" + (tcop ? "Copyright (C)" : "Produced (P)") + " " + text);
        out("");
      } else {
        out(pad + "\t" + text);
      }
    }
  }
  for (unsigned int index = 0;; ++index) {
    const struct id3_frame* frame = id3_tag_findframe(tag, ID3_FRAME_COMMENT, index);
    if (frame == nullptr) return;
    if (frame->nfields < 4) continue;
    const id3_ucs4_t* description = id3_field_getstring(id3_frame_field(frame, 2));
    if (description != nullptr && *description != 0) continue;
    const id3_ucs4_t* full = id3_field_getfullstring(id3_frame_field(frame, 3));
    if (full == nullptr) return;
    bool first = true;
    for (std::vector<id3_ucs4_t>& line : WrapComment(full)) {
      line.push_back(0);
      std::string text;
      if (!Utf8(line.data(), &text)) {
        svLog("show_id3 not enough memory to display tag");
        return;
      }
      out(first ? TagLabel("Comment") + text : pad + "\t" + text);
      first = false;
    }
    return;
  }
}

// The tag of a song in the song memory (its bytes song, named path): an ID3v2 tag at
// its start, else an ID3v1 tag at its end. Null when it has neither.
struct id3_tag* MemoryTag(const char* path, std::span<const unsigned char> song) {
  MemFileHandle h(memfopen(path, song));
  if (!h) return nullptr;
  id3_byte_t head[ID3_TAG_QUERYSIZE];
  if (memfread(head, 1, sizeof head, h.get()) == sizeof head) {
    const signed long size = id3_tag_query(head, sizeof head);
    if (size > 0) {
      std::vector<id3_byte_t> bytes(static_cast<std::size_t>(size));
      memfseek(h.get(), 0, SEEK_SET);
      if (memfread(bytes.data(), 1, bytes.size(), h.get()) == bytes.size())
        return id3_tag_parse(bytes.data(), bytes.size());
    }
  }
  id3_byte_t v1[128];
  if (memfseek(h.get(), -128, SEEK_END) == 0 && memfread(v1, 1, sizeof v1, h.get()) == sizeof v1 &&
      id3_tag_query(v1, sizeof v1) > 0)
    return id3_tag_parse(v1, sizeof v1);
  return nullptr;
}

const char* ModeText(int mode) {
  switch (mode) {
    case MAD_MODE_SINGLE_CHANNEL:
      return "single channel";
    case MAD_MODE_DUAL_CHANNEL:
      return "dual channel";
    case MAD_MODE_JOINT_STEREO:
      return "joint (MS/intensity) stereo";
    case MAD_MODE_STEREO:
      return "normal LR stereo";
    default:
      return nullptr;
  }
}

}  // namespace

int DumpTagsID3(InfoSong& song, const InfoOut& out) {
  if (song.rec.fromfile != 0) {
    struct id3_file* file = id3_file_open(song.rec.path, ID3_FILE_MODE_READONLY);
    if (file == nullptr) {
      out("DumpTagsID3 id3_file_open failed");
      return 0;
    }
    const struct id3_tag* tag = id3_file_tag(file);
    if (tag == nullptr || tag->nframes == 0) {
      out("no id3 tag");
    } else {
      out("id3 tag:");
      show_id3(tag, out);
    }
    id3_file_close(file);
    return 0;
  }
  struct id3_tag* tag = MemoryTag(song.rec.path, song.rec.memory);
  if (tag == nullptr || tag->nframes == 0) {
    out("no id3 tag");
  } else {
    out("id3 tag:");
    show_id3(tag, out);
  }
  if (tag != nullptr) id3_tag_delete(tag);
  return 0;
}

int DumpInfoMp3(InfoSong& song, const InfoOut& out) {
  SvFile file = svCreateFile(song.rec);
  if (!file) {
    svLog("DumpInfoMp3 svCreateFile failed on '%s'", song.rec.path);
    return 1;
  }
  struct mad_header header;
  mad_header_init(&header);
  XingHeader xing;
  int64_t duration = -1;
  svSetFilePointer(file, 0, 0);
  if (madscanheader(file, &header, &xing, song.rec.path) != 0) {
    svLog("DumpSongInfo IDS_WARN_NOHEADER");
    mad_header_init(&header);  // the lines then read layer 0, single channel, 0 bit/s
    header.layer = static_cast<enum mad_layer>(0);
    header.mode = MAD_MODE_SINGLE_CHANNEL;
    header.bitrate = 0;
    header.samplerate = 0;
  } else if (const int64_t original = Mp3OriginalSamples(xing.lame, header); original > 0) {
    duration = original * 1000 / header.samplerate;  // as the song plays
  } else if ((xing.flags & kXingFrames) != 0) {
    duration = Mp3FramesMs(header, xing.frames);  // as the song plays
  } else if (header.bitrate / 1000 != 0) {
    duration = song.filesize * 8 / (header.bitrate / 1000);
  }
  svCloseFile(file);
  song.rec.duration = duration > INT32_MAX ? INT32_MAX : static_cast<int32_t>(duration);
  song.rec.samplerate = static_cast<int32_t>(header.samplerate);

  out(DurationLine(duration));
  if ((xing.flags & kXingFrames) != 0) {
    out("Xing:");
    out("Frames : " + std::to_string(xing.frames));
    out("Bytes : " + std::to_string(xing.bytes));
  }
  out("Layer : " + std::to_string(static_cast<int>(header.layer)));
  const char* mode = ModeText(header.mode);
  out(mode != nullptr ? std::string("Mode : ") + mode
                      : "Mode : unknown " + std::to_string(static_cast<int>(header.mode)));
  out("Bitrate : " + std::to_string(header.bitrate));
  out("Samplerate : " + std::to_string(header.samplerate));
  return DumpTagsID3(song, out);
}
