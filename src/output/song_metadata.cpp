/*
 * Writes a song's texts, numbers, ReplayGain values and cover into a finished output file through
 * TagLib. The metadata is first turned into one property map, which each file type then stores in
 * its own kind of tag, with the cover added separately. All the work is done on a copy beside the
 * file, which takes the file's place only after a successful save. One mutex, which other users of
 * TagLib can take as well, is held while the tags are written.
 */
#include "output/song_metadata.h"

#include <taglib/aifffile.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/infotag.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <filesystem>
#include <system_error>

#include "output/file_output.h"
#include "platform/log.h"

namespace {

std::mutex g_taglibmutex;  // HoldTagLibrary

// Without the encoding named, TagLib would read the bytes as Latin-1 and garble everything beyond
// ASCII.
TagLib::String Utf8(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }

TagLib::ByteVector CoverBytes(const SongMetadata& meta) {
  return TagLib::ByteVector(reinterpret_cast<const char*>(meta.cover.data()),
                            static_cast<unsigned int>(meta.cover.size()));
}

// 0 means unknown and gives an empty text, which Properties leaves out.
std::string Number(unsigned n) { return n == 0 ? std::string() : std::to_string(n); }

// "n" or "n/total" (the ID3v2 form); "" without n.
std::string NumberOf(unsigned n, unsigned total) {
  // A total without a number is dropped; 3 of 12 gives "3/12", and 3 without a total gives "3".
  if (n == 0) return {};
  return total == 0 ? std::to_string(n) : std::to_string(n) + "/" + std::to_string(total);
}

// The texts as the Vorbis comment keys name them; totals apart when separate is true,
// else within the numbers as "n/total".
TagLib::PropertyMap Properties(const SongMetadata& meta, bool separate) {
  // Track 3 of 12 becomes TRACKNUMBER 3 and TRACKTOTAL 12 when separate, else TRACKNUMBER "3/12"
  // with an empty TRACKTOTAL.
  const std::pair<const char*, std::string> fields[] = {
      {"TITLE", meta.title},
      {"ARTIST", meta.artist},
      {"ALBUM", meta.album},
      {"ALBUMARTIST", meta.albumartist},
      {"TRACKNUMBER", separate ? Number(meta.track) : NumberOf(meta.track, meta.tracktotal)},
      {"TRACKTOTAL", separate ? Number(meta.tracktotal) : std::string()},
      {"DISCNUMBER", separate ? Number(meta.disc) : NumberOf(meta.disc, meta.disctotal)},
      {"DISCTOTAL", separate ? Number(meta.disctotal) : std::string()},
      {"DATE", meta.date},
      {"GENRE", meta.genre},
      {"COMPOSER", meta.composer},
      {"COMMENT", meta.comment},
      {"REPLAYGAIN_TRACK_GAIN", meta.trackgain},
      {"REPLAYGAIN_TRACK_PEAK", meta.trackpeak},
      {"REPLAYGAIN_ALBUM_GAIN", meta.albumgain},
      {"REPLAYGAIN_ALBUM_PEAK", meta.albumpeak},
  };
  TagLib::PropertyMap map;
  // Empty values are skipped, so the file gets no blank fields.
  for (const auto& [key, value] : fields)
    if (!value.empty()) map.insert(key, TagLib::StringList(Utf8(value)));
  return map;
}

// The caller must hand the picture on to a TagLib addPicture, which takes ownership; nothing here
// frees it.
TagLib::FLAC::Picture* FlacPicture(const SongMetadata& meta) {
  auto* picture = new TagLib::FLAC::Picture;
  picture->setType(TagLib::FLAC::Picture::FrontCover);
  picture->setMimeType(Utf8(meta.covermime));
  picture->setDescription(Utf8(meta.coverdescription));
  picture->setData(CoverBytes(meta));
  return picture;
}

void TagXiph(TagLib::Ogg::XiphComment* tag, const SongMetadata& meta) {
  tag->setProperties(Properties(meta, true));
  if (!meta.cover.empty()) tag->addPicture(FlacPicture(meta));
}

void TagId3v2(TagLib::ID3v2::Tag* tag, const SongMetadata& meta) {
  tag->setProperties(Properties(meta, false));
  if (meta.cover.empty()) return;
  auto* frame = new TagLib::ID3v2::AttachedPictureFrame;
  frame->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
  frame->setMimeType(Utf8(meta.covermime));
  frame->setDescription(Utf8(meta.coverdescription));
  frame->setPicture(CoverBytes(meta));
  // The tag owns the frame from here on and deletes it.
  tag->addFrame(frame);
}

// Tags the file at path; false when TagLib cannot read or save it.
bool Tag(const char* path, int type, const SongMetadata& meta) {
  switch (type) {
    case kOutputFlac: {
      TagLib::FLAC::File f(path, false);
      if (!f.isValid()) return false;
      // The argument true creates the comment when the file has none. The cover goes into a
      // picture block of the FLAC file itself, not into the comment, so TagXiph is not used here.
      f.xiphComment(true)->setProperties(Properties(meta, true));
      if (!meta.cover.empty()) f.addPicture(FlacPicture(meta));
      return f.save();
    }
    case kOutputOgg: {
      TagLib::Ogg::Vorbis::File f(path, false);
      if (!f.isValid() || f.tag() == nullptr) return false;
      TagXiph(f.tag(), meta);
      return f.save();
    }
    case kOutputWav: {
      TagLib::RIFF::WAV::File f(path, false);
      if (!f.isValid()) return false;
      // A WAV file gets its texts twice, for readers that know only the INFO chunk and for those
      // that read ID3v2. The cover goes into the ID3v2 tag alone.
      f.InfoTag()->setProperties(Properties(meta, false));
      TagId3v2(f.ID3v2Tag(), meta);
      return f.save(TagLib::RIFF::WAV::File::AllTags, TagLib::File::StripOthers,
                    TagLib::ID3v2::v4);
    }
    case kOutputAif: {
      TagLib::RIFF::AIFF::File f(path, false);
      if (!f.isValid()) return false;
      TagId3v2(f.tag(), meta);
      return f.save(TagLib::ID3v2::v4);
    }
    // An unknown type counts as a failure, so WriteSongMetadata discards the copy and returns 1.
    default: return false;
  }
}

}  // namespace

// The library stays held for as long as the returned lock lives, so the caller has to keep it in a
// variable. The mutex is not recursive: a thread that holds it must not call WriteSongMetadata,
// which takes it too.
std::unique_lock<std::mutex> HoldTagLibrary() { return std::unique_lock<std::mutex>(g_taglibmutex); }

// Returns 0 when the file was tagged or there was nothing to tag, else 1. The file at path must be
// closed and complete, since it is copied as it stands.
int WriteSongMetadata(const std::string& path, int type, const SongMetadata& meta) {
  if (meta.Empty()) return 0;
  // The tags go into a copy, which replaces the file only once it is whole: a failed
  // write leaves the converted sound as it was.
  const std::string work = path + ".tagging";
  std::error_code ec;
  // Overwriting lets a copy left behind by an interrupted run be replaced instead of blocking the
  // tagging.
  bool done = std::filesystem::copy_file(path, work,
                                         std::filesystem::copy_options::overwrite_existing, ec);
  if (done) {
    // Held for the tagging only; the copying and the renaming do not use TagLib.
    const auto hold = HoldTagLibrary();
    done = Tag(work.c_str(), type, meta);
  }
  // Tag has closed its file object by now, so the saved copy is complete when it replaces the
  // original in one step.
  if (done) std::filesystem::rename(work, path, ec);
  if (!done || ec) {
    // Reached after a failed copy, tagging or rename alike. The removal may overwrite ec, which no
    // longer matters as the result is already 1.
    std::filesystem::remove(work, ec);
    svLog("WriteSongMetadata failed to tag '%s'", path.c_str());
    return 1;
  }
  return 0;
}
