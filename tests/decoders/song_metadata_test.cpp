// The tags of a song carried over into the file it is converted to: copies of the test
// songs are tagged (texts, numbers, ReplayGain values and a front cover, in each format's
// own tag form), read back as the player reads them (from disk and from memory), and
// converted through a file stage to FLAC, Ogg Vorbis, WAV and AIFF; each file must carry
// every field and the cover's bytes, a song without tags must give a file without tags,
// and the tags must not change the sound.
#include <taglib/aifffile.h>
#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/commentsframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/apetag.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/textidentificationframe.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/xiphcomment.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <latch>
#include <string>
#include <thread>
#include <vector>

#include "decoders/replay_gain.h"
#include "decoders/song_metadata_reader.h"
#include "output/output_stage.h"
#include "play_thread_fixture.h"
#include "support/neutral_playback.h"
#include "support/neutral_settings.h"
#include "support/wav_sound.h"

namespace {

// A whole 1x1 PNG picture (the WMA decoder's demuxer looks inside a cover).
std::vector<unsigned char> CoverPicture() {
  return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
          0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
          0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00, 0x0A, 0x49, 0x44, 0x41, 0x54, 0x78,
          0x9C, 0x63, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00,
          0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
}

SongMetadata Tagged() {
  SongMetadata m;
  m.title = "Sine Über Alles";
  m.artist = "Test Artist";
  m.album = "Test Album";
  m.albumartist = "Various";
  m.track = 3;
  m.tracktotal = 12;
  m.disc = 1;
  m.disctotal = 2;
  m.date = "2024";
  m.genre = "Ambient";
  m.composer = "A. Composer";
  m.comment = "converted for the tests";
  m.trackgain = "-6.02 dB";
  m.trackpeak = "0.500000";
  m.albumgain = "-3.00 dB";
  m.albumpeak = "0.700000";
  m.cover = CoverPicture();
  m.covermime = "image/png";
  m.coverdescription = "front";
  return m;
}

TagLib::String U(const std::string& s) { return TagLib::String(s, TagLib::String::UTF8); }

TagLib::ByteVector Bytes(const std::vector<unsigned char>& v) {
  return TagLib::ByteVector(reinterpret_cast<const char*>(v.data()),
                            static_cast<unsigned int>(v.size()));
}

TagLib::PropertyMap Texts(const SongMetadata& m, bool totals) {
  TagLib::PropertyMap p;
  p.insert("TITLE", U(m.title));
  p.insert("ARTIST", U(m.artist));
  p.insert("ALBUM", U(m.album));
  p.insert("ALBUMARTIST", U(m.albumartist));
  p.insert("DATE", U(m.date));
  p.insert("GENRE", U(m.genre));
  p.insert("COMPOSER", U(m.composer));
  p.insert("COMMENT", U(m.comment));
  p.insert("REPLAYGAIN_TRACK_GAIN", U(m.trackgain));
  p.insert("REPLAYGAIN_TRACK_PEAK", U(m.trackpeak));
  p.insert("REPLAYGAIN_ALBUM_GAIN", U(m.albumgain));
  p.insert("REPLAYGAIN_ALBUM_PEAK", U(m.albumpeak));
  if (totals) {
    p.insert("TRACKNUMBER", U(std::to_string(m.track)));
    p.insert("TRACKTOTAL", U(std::to_string(m.tracktotal)));
    p.insert("DISCNUMBER", U(std::to_string(m.disc)));
    p.insert("DISCTOTAL", U(std::to_string(m.disctotal)));
  } else {
    p.insert("TRACKNUMBER", U(std::to_string(m.track) + "/" + std::to_string(m.tracktotal)));
    p.insert("DISCNUMBER", U(std::to_string(m.disc) + "/" + std::to_string(m.disctotal)));
  }
  return p;
}

TagLib::FLAC::Picture* XiphPicture(const SongMetadata& m) {
  auto* p = new TagLib::FLAC::Picture;
  p->setType(TagLib::FLAC::Picture::FrontCover);
  p->setMimeType(U(m.covermime));
  p->setDescription(U(m.coverdescription));
  p->setData(Bytes(m.cover));
  return p;
}

// Tags the song file at path with m in its format's own tag form, as other programs
// write them. True when TagLib saved it.
bool TagSong(const std::string& path, const SongMetadata& m) {
  const std::string ext = std::filesystem::path(path).extension();
  if (ext == ".flac") {
    TagLib::FLAC::File f(path.c_str());
    f.xiphComment(true)->setProperties(Texts(m, true));
    f.addPicture(XiphPicture(m));
    return f.save();
  }
  if (ext == ".ogg") {
    TagLib::Ogg::Vorbis::File f(path.c_str());
    f.tag()->setProperties(Texts(m, true));
    f.tag()->addPicture(XiphPicture(m));
    return f.save();
  }
  if (ext == ".mp3") {
    TagLib::MPEG::File f(path.c_str());
    TagLib::ID3v2::Tag* tag = f.ID3v2Tag(true);
    tag->setProperties(Texts(m, false));
    auto* apic = new TagLib::ID3v2::AttachedPictureFrame;
    apic->setType(TagLib::ID3v2::AttachedPictureFrame::FrontCover);
    apic->setMimeType(U(m.covermime));
    apic->setDescription(U(m.coverdescription));
    apic->setPicture(Bytes(m.cover));
    tag->addFrame(apic);
    return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
  }
  if (ext == ".m4a") {
    TagLib::MP4::File f(path.c_str());
    f.tag()->setProperties(Texts(m, false));
    TagLib::MP4::CoverArtList covers;
    covers.append(TagLib::MP4::CoverArt(TagLib::MP4::CoverArt::PNG, Bytes(m.cover)));
    f.tag()->setItem("covr", covers);
    // ReplayGain values as the freeform items the taggers write.
    const std::pair<const char*, std::string> gains[] = {
        {"replaygain_track_gain", m.trackgain}, {"replaygain_track_peak", m.trackpeak},
        {"replaygain_album_gain", m.albumgain}, {"replaygain_album_peak", m.albumpeak}};
    for (const auto& [key, value] : gains)
      f.tag()->setItem(TagLib::String("----:com.apple.iTunes:") + key,
                       TagLib::StringList(U(value)));
    return f.save();
  }
  if (ext == ".wma") {
    TagLib::ASF::File f(path.c_str());
    f.tag()->setProperties(Texts(m, false));
    TagLib::ASF::Picture picture;
    picture.setType(TagLib::ASF::Picture::FrontCover);
    picture.setMimeType(U(m.covermime));
    picture.setDescription(U(m.coverdescription));
    picture.setPicture(Bytes(m.cover));
    f.tag()->setAttribute("WM/Picture", TagLib::ASF::Attribute(picture));
    const std::pair<const char*, std::string> gains[] = {
        {"REPLAYGAIN_TRACK_GAIN", m.trackgain}, {"REPLAYGAIN_TRACK_PEAK", m.trackpeak},
        {"REPLAYGAIN_ALBUM_GAIN", m.albumgain}, {"REPLAYGAIN_ALBUM_PEAK", m.albumpeak}};
    for (const auto& [key, value] : gains)
      f.tag()->setAttribute(key, TagLib::ASF::Attribute(U(value)));
    return f.save();
  }
  return false;
}

// What a tagged song of m gives where a form cannot hold all of it: MP4 covers have no
// description.
SongMetadata AsRead(SongMetadata m, const std::string& file) {
  if (file.ends_with(".m4a")) m.coverdescription.clear();
  return m;
}

// The picture type of the first cover of the converted file at path (its format's own
// form: a FLAC PICTURE block, an Ogg METADATA_BLOCK_PICTURE, an ID3v2 APIC frame); -1
// without one.
int CoverType(const std::string& path, int type) {
  auto first_apic = [](TagLib::ID3v2::Tag* tag) {
    const TagLib::ID3v2::FrameList frames = tag->frameList("APIC");
    const auto* apic = frames.isEmpty() ? nullptr
        : dynamic_cast<const TagLib::ID3v2::AttachedPictureFrame*>(frames.front());
    return apic == nullptr ? -1 : static_cast<int>(apic->type());
  };
  switch (type) {
    case kOutputFlac: {
      TagLib::FLAC::File f(path.c_str());
      const auto list = f.pictureList();
      return list.isEmpty() ? -1 : static_cast<int>(list.front()->type());
    }
    case kOutputOgg: {
      TagLib::Ogg::Vorbis::File f(path.c_str());
      const auto list = f.tag()->pictureList();
      return list.isEmpty() ? -1 : static_cast<int>(list.front()->type());
    }
    case kOutputWav: {
      TagLib::RIFF::WAV::File f(path.c_str());
      return f.hasID3v2Tag() ? first_apic(f.ID3v2Tag()) : -1;
    }
    case kOutputAif: {
      TagLib::RIFF::AIFF::File f(path.c_str());
      return f.hasID3v2Tag() ? first_apic(f.tag()) : -1;
    }
    default: return -1;
  }
}

class SongMetadataTest : public DecoderTest {
 protected:
  void SetUp() override {
    NeutralSettings();
    SetNeutralPlayback(&g_sets);
    DecoderTest::SetUp();
  }

  // A copy of the test song file in the home folder.
  std::string Copy(const std::string& file, const std::string& name) {
    const std::string to = home_ / name;
    std::filesystem::copy_file(Media(file).path(), to,
                               std::filesystem::copy_options::overwrite_existing);
    return to;
  }

  // Converts the song at path through a file stage of type into out, its file given
  // meta; true when the file was written whole.
  bool Convert(const std::string& path, int type, const std::string& out,
               const SongMetadata& meta) {
    DecodeSession s;
    std::vector<unsigned char> bytes;
    ReadySession(s, path, 1, bytes);
    OutputStage stage(OutputTarget::File(type, out), StageOwnerWords{});
    if (stage.SetUp() != 0) return false;
    stage.SetSongMetadata(meta);
    s.output = &stage;
    std::thread decode([&] { DecoderForType(s.type).thread(s); });
    decode.join();
    stage.Close(1);
    std::string failed;
    const int error = stage.TakeFileFailure(&failed);
    stage.TearDown();
    for (const std::string& line : LogMessages()) ADD_FAILURE() << line;
    return error == 0 && std::filesystem::exists(out);
  }
};

constexpr struct Target {
  int type;
  const char* ext;
} kTargets[] = {{kOutputFlac, ".flac"}, {kOutputOgg, ".ogg"}, {kOutputWav, ".wav"},
                {kOutputAif, ".aif"}};

TEST_F(SongMetadataTest, TaggedSongsGiveFilesWithTheirTagsAndCover) {
  const char* const sources[] = {"sine_s16_44100_2.flac", "sine_44100_1.ogg", "sine_44100_1.mp3",
                                 "sine_44100_2.m4a", "sine_44100_2.wma"};
  const SongMetadata tags = Tagged();
  for (const char* file : sources) {
    SCOPED_TRACE(file);
    const std::string song = Copy(file, std::string("tagged-") + file);
    ASSERT_TRUE(TagSong(song, tags));
    const SongMetadata expected = AsRead(tags, file);
    const SongMetadata fromdisk = ReadSongMetadata(song.c_str());
    EXPECT_TRUE(fromdisk == expected) << fromdisk.title << " / " << fromdisk.track << "/"
                                      << fromdisk.tracktotal << " cover "
                                      << fromdisk.cover.size() << " " << fromdisk.covermime;
    const std::vector<unsigned char> bytes = ReadBytes(song);
    EXPECT_TRUE(ReadSongMetadata(song.c_str(), bytes) == expected) << "from memory";
    for (const Target& t : kTargets) {
      SCOPED_TRACE(t.ext);
      const std::string out = home_ / (std::string("out-") + file + t.ext);
      ASSERT_TRUE(Convert(song, t.type, out, fromdisk));
      const SongMetadata got = ReadSongMetadata(out.c_str());
      EXPECT_EQ(got.title, expected.title);
      EXPECT_EQ(got.artist, expected.artist);
      EXPECT_EQ(got.album, expected.album);
      EXPECT_EQ(got.albumartist, expected.albumartist);
      EXPECT_EQ(got.track, expected.track);
      EXPECT_EQ(got.tracktotal, expected.tracktotal);
      EXPECT_EQ(got.disc, expected.disc);
      EXPECT_EQ(got.disctotal, expected.disctotal);
      EXPECT_EQ(got.date, expected.date);
      EXPECT_EQ(got.genre, expected.genre);
      EXPECT_EQ(got.composer, expected.composer);
      EXPECT_EQ(got.comment, expected.comment);
      EXPECT_EQ(got.trackgain, expected.trackgain);
      EXPECT_EQ(got.trackpeak, expected.trackpeak);
      EXPECT_EQ(got.albumgain, expected.albumgain);
      EXPECT_EQ(got.albumpeak, expected.albumpeak);
      EXPECT_TRUE(got.cover == expected.cover) << got.cover.size() << " bytes of cover";
      EXPECT_EQ(got.covermime, expected.covermime);
      EXPECT_EQ(got.coverdescription, expected.coverdescription);
      EXPECT_EQ(CoverType(out, t.type), 3) << "the front cover";
      if (t.type == kOutputWav) {
        TagLib::RIFF::WAV::File wav(out.c_str());
        ASSERT_TRUE(wav.hasInfoTag()) << "a LIST/INFO chunk as well";
        EXPECT_EQ(wav.InfoTag()->title().to8Bit(true), expected.title);
        EXPECT_EQ(wav.InfoTag()->artist().to8Bit(true), expected.artist);
      }
    }
    EXPECT_TRUE(ReadBytes(song) == bytes) << "the song's own file is never written";
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// Songs another program tagged (ffmpeg, tests/media/make_replaygain_fixtures.sh): what
// it wrote is read, and reaches the converted file.
TEST_F(SongMetadataTest, SongsTaggedElsewhereGiveTheirTags) {
  const std::string dir = std::string(SV_MEDIA_DIR) + "/replaygain/";
  const std::vector<unsigned char> cover = ReadBytes(dir + "cover.png");
  ASSERT_EQ(cover.size(), 67u);
  for (const char* file : {"tags.flac", "tags.mp3"}) {
    SCOPED_TRACE(file);
    const SongMetadata m = ReadSongMetadata((dir + file).c_str());
    const std::string out = home_ / (std::string("elsewhere-") + file + ".flac");
    ASSERT_TRUE(Convert(dir + file, kOutputFlac, out, m));
    for (const SongMetadata& got : {m, ReadSongMetadata(out.c_str())}) {
      EXPECT_EQ(got.title, "Tagged Sine");
      EXPECT_EQ(got.artist, "Artist");
      EXPECT_EQ(got.album, "Album");
      EXPECT_EQ(got.albumartist, "Various");
      EXPECT_EQ(got.track, 3u);
      EXPECT_EQ(got.tracktotal, 12u);
      EXPECT_EQ(got.disc, 1u);
      EXPECT_EQ(got.disctotal, 2u);
      EXPECT_EQ(got.date, "2024");
      EXPECT_EQ(got.genre, "Ambient");
      EXPECT_EQ(got.composer, "Composer");
      EXPECT_EQ(got.comment, "Comment");
      EXPECT_TRUE(got.cover == cover) << got.cover.size() << " bytes of cover";
      EXPECT_EQ(got.covermime, "image/png");
    }
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// Frames of an ID3v2 tag, for the huge tags below.
constexpr int kNotes = 20000;
void AddText(TagLib::ID3v2::Tag* tag, const char* id, const char* value) {
  auto* frame = new TagLib::ID3v2::TextIdentificationFrame(id, TagLib::String::UTF8);
  frame->setText(value);
  tag->addFrame(frame);
}
void AddTxxx(TagLib::ID3v2::Tag* tag, const TagLib::String& description, const char* value) {
  auto* frame = new TagLib::ID3v2::UserTextIdentificationFrame(TagLib::String::UTF8);
  frame->setDescription(description);
  frame->setText(value);
  tag->addFrame(frame);
}
void AddComment(TagLib::ID3v2::Tag* tag, const char* description, const char* text) {
  auto* comm = new TagLib::ID3v2::CommentsFrame(TagLib::String::UTF8);
  comm->setDescription(description);
  comm->setText(text);
  tag->addFrame(comm);
}
// A tagger's notes: kNotes TXXX frames of their own.
void AddNotes(TagLib::ID3v2::Tag* tag) {
  for (int i = 0; i < kNotes; ++i) AddTxxx(tag, "note" + TagLib::String::number(i), "value");
}

// Tags of many frames or comments besides the few read (a tagger's notes by the
// thousand) give the fields as TagLib's mapping of each form names them: the frames of
// an ID3v2 tag in their order (a comment with a description is not the comment, a genre
// number is its name, a TXXX of a field's name is that field, an ID3v2.3 year is the
// date), an MP3's APE tag when its ID3v2 tag is empty, a FLAC comment named DESCRIPTION.
TEST_F(SongMetadataTest, HugeTagsGiveTheFieldsTheirFormsName) {
  namespace id3 = TagLib::ID3v2;
  struct Case {
    const char* name;
    const char* source;
    bool (*tag)(const std::string& path);
    SongMetadata want;
  };
  SongMetadata id3v24;
  id3v24.title = "Title";
  id3v24.artist = "Artist";
  id3v24.albumartist = "Various";
  id3v24.genre = "Rock";
  id3v24.comment = "Comment";
  id3v24.track = 4;
  id3v24.tracktotal = 9;
  id3v24.trackgain = "-6.00 dB";
  SongMetadata id3v23;
  id3v23.title = "Old";
  id3v23.date = "2001";
  SongMetadata ape;
  ape.title = "Ape Title";
  ape.artist = "Ape Artist";
  SongMetadata flac;
  flac.title = "Title";
  flac.comment = "Described";
  flac.albumgain = "-3.00 dB";
  const Case cases[] = {
      {"id3v24.mp3", "sine_44100_1.mp3",
       [](const std::string& path) {
         TagLib::MPEG::File f(path.c_str());
         id3::Tag* tag = f.ID3v2Tag(true);
         AddText(tag, "TIT2", "Title");
         AddNotes(tag);
         AddText(tag, "TPE1", "Artist");
         AddComment(tag, "note", "Not the comment");
         AddComment(tag, "", "Comment");
         AddText(tag, "TCON", "17");
         AddTxxx(tag, "AlbumArtist", "Various");
         AddTxxx(tag, "replaygain_track_gain", "-6 dB");
         AddText(tag, "TRCK", "4/9");
         return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
       },
       id3v24},
      {"id3v23.mp3", "sine_44100_1.mp3",
       [](const std::string& path) {
         TagLib::MPEG::File f(path.c_str());
         id3::Tag* tag = f.ID3v2Tag(true);
         AddText(tag, "TIT2", "Old");
         AddText(tag, "TDRC", "2001");
         AddNotes(tag);
         return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers, id3::v3);
       },
       id3v23},
      {"ape.mp3", "sine_44100_1.mp3",
       [](const std::string& path) {
         TagLib::MPEG::File f(path.c_str());
         f.APETag(true)->setTitle("Ape Title");
         f.APETag()->setArtist("Ape Artist");
         return f.save(TagLib::MPEG::File::APE, TagLib::File::StripOthers);
       },
       ape},
      {"comments.flac", "sine_s16_44100_2.flac",
       [](const std::string& path) {
         TagLib::FLAC::File f(path.c_str());
         TagLib::Ogg::XiphComment* x = f.xiphComment(true);
         x->addField("TITLE", "Title");
         for (int i = 0; i < 5 * kNotes; ++i) x->addField("NOTE" + TagLib::String::number(i), "value");
         x->addField("DESCRIPTION", "Described");
         x->addField("replaygain_album_gain", "-3 dB");
         return f.save();
       },
       flac},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string song = Copy(c.source, c.name);
    ASSERT_TRUE(c.tag(song));
    const std::vector<unsigned char> bytes = ReadBytes(song);
    for (const SongMetadata& got : {ReadSongMetadata(song.c_str()), ReadSongMetadata(song.c_str(), bytes)}) {
      EXPECT_EQ(got.title, c.want.title);
      EXPECT_EQ(got.artist, c.want.artist);
      EXPECT_EQ(got.albumartist, c.want.albumartist);
      EXPECT_EQ(got.date, c.want.date);
      EXPECT_EQ(got.genre, c.want.genre);
      EXPECT_EQ(got.comment, c.want.comment);
      EXPECT_EQ(got.track, c.want.track);
      EXPECT_EQ(got.tracktotal, c.want.tracktotal);
      EXPECT_EQ(got.trackgain, c.want.trackgain);
      EXPECT_EQ(got.albumgain, c.want.albumgain);
    }
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

// A song in the song memory gets the length of its own samples from its bytes: the
// length scans read no file (here the song's file is gone once its bytes are read).
TEST_F(SongMetadataTest, LengthOfASongInMemoryIsReadFromItsBytes) {
  const struct Case {
    const char* file;
    int64_t samples;  // of the sound the song was made of
    int rate;
  } cases[] = {
      {"gapless_32000_2.mp3", 192000, 32000},  // the encoder's gapless data
      {"sine_44100_2.m4a", 44100, 44100},      // the edit list
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string song = Copy(c.file, c.file);
    const std::vector<unsigned char> bytes = ReadBytes(song);
    std::filesystem::remove(song);
    ReplayGainInfo gain;
    int64_t lengthms = 0;
    ReadSongMetadata(song.c_str(), bytes, &gain, &lengthms);
    EXPECT_EQ(lengthms, c.samples * 1000 / c.rate);
  }
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

TEST_F(SongMetadataTest, SongWithoutTagsGivesFilesWithoutTags) {
  for (const char* file : {"sine_s16_44100_2.wav", "sine_s16_44100_2.flac"}) {
    SCOPED_TRACE(file);
    const SongMetadata none = ReadSongMetadata(Media(file).path().c_str());
    EXPECT_TRUE(none.Empty()) << none.title;
    for (const Target& t : kTargets) {
      SCOPED_TRACE(t.ext);
      const std::string out = home_ / (std::string("bare-") + file + t.ext);
      ASSERT_TRUE(Convert(Media(file).path(), t.type, out, none));
      EXPECT_TRUE(ReadSongMetadata(out.c_str()).Empty());
      EXPECT_EQ(CoverType(out, t.type), -1);
    }
  }
  EXPECT_TRUE(ReadSongMetadata("D:/Track01.cda").Empty()) << "CD tracks carry no tags";
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

TEST_F(SongMetadataTest, TaggedFlacConvertedToFlacKeepsItsSamples) {
  const MediaFixture f = Media("sine_s16_44100_2.flac");
  const std::string song = Copy(f.file, "exact.flac");
  ASSERT_TRUE(TagSong(song, Tagged()));
  const std::string flac = home_ / "exact-out.flac";
  ASSERT_TRUE(Convert(song, kOutputFlac, flac, ReadSongMetadata(song.c_str())));
  EXPECT_FALSE(ReadSongMetadata(flac.c_str()).cover.empty());
  // The tagged FLAC file converted once more, to WAV: the source's samples.
  const std::string wav = home_ / "exact-out.wav";
  ASSERT_TRUE(Convert(flac, kOutputWav, wav, SongMetadata{}));
  const std::vector<uint8_t> sound = WavSound(ReadBytes(wav), f.rate);
  const std::vector<uint8_t> source = StereoBytesOf(Expected16(f), f.channels);
  EXPECT_TRUE(sound == source) << sound.size() << " bytes, the source " << source.size();
  EXPECT_EQ(LogMessages(), std::vector<std::string>{});
}

TEST_F(SongMetadataTest, FileThatCannotBeTaggedKeepsItsSound) {
  // A FLAC file that is not one: TagLib cannot read it, and nothing of it changes.
  const std::string path = home_ / "notflac.flac";
  WriteBytes(path, std::string(100, 'x'));
  EXPECT_EQ(WriteSongMetadata(path, kOutputFlac, Tagged()), 1);
  EXPECT_EQ(ReadBytes(path), std::vector<unsigned char>(100, 'x'));
  EXPECT_FALSE(std::filesystem::exists(path + ".tagging"));
  EXPECT_EQ(LogMessages(), std::vector<std::string>{"WriteSongMetadata failed to tag '" + path + "'"});
}

// Runs children child processes, one after the other, each with kThreads threads that
// start work(child, thread) together; every work must give true and every child must
// end in order (LeakSanitizer looks at each child's heap as it exits). Each child starts
// with TagLib's tables as this process has them: unfilled, when nothing here has used
// TagLib before (ctest runs each test in a process of its own).
void OnManyThreadsInFreshProcesses(const std::function<bool(int child, int thread)>& work,
                                   int children = 32) {
  constexpr int kThreads = 8;
  for (int c = 0; c < children; ++c) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      std::latch start(kThreads);
      std::atomic<int> failed{0};
      std::vector<std::thread> threads;
      for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
          start.arrive_and_wait();
          if (!work(c, t)) ++failed;
        });
      for (std::thread& t : threads) t.join();
      std::exit(failed.load() == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "child " << c << ", wait status " << status;
  }
}

// TagLib fills its tables shared by all files (the ID3v2 TIPL and TMCL role names among
// them) on their first use, without a lock. Converter threads that tagged their first
// files at once filled one together (LeakSanitizer saw the lost nodes; a torn table could
// give wrong tags or a crash): eight threads tag a WAV copy of a song each and read it
// back.
TEST_F(SongMetadataTest, FilesTaggedOnManyThreadsAtOnce) {
  const std::string wav = Media("sine_s16_44100_2.wav").path();
  const SongMetadata tags = Tagged();
  OnManyThreadsInFreshProcesses([&](int c, int t) {
    const std::string out =
        home_ / ("threads-" + std::to_string(c) + "-" + std::to_string(t) + ".wav");
    std::error_code ec;
    std::filesystem::copy_file(wav, out, std::filesystem::copy_options::overwrite_existing, ec);
    return !ec && WriteSongMetadata(out, kOutputWav, tags) == 0 &&
           ReadSongMetadata(out.c_str()).title == tags.title;
  });
}

// Reads take no lock: eight threads read their first songs at once, WAV files whose
// ID3v2 tag holds a TIPL frame (the frame of the role table) beside the title, and each
// gets its own title.
TEST_F(SongMetadataTest, FilesReadOnManyThreadsAtOnce) {
  // The songs are tagged in a child of their own, so that this process keeps the table
  // unfilled for the readers' children.
  OnManyThreadsInFreshProcesses([&](int, int t) {
    if (t > 0) return true;
    for (int i = 0; i < 8; ++i) {
      const std::string out = home_ / ("roles-" + std::to_string(i) + ".wav");
      std::filesystem::copy_file(Media("sine_s16_44100_2.wav").path(), out,
                                 std::filesystem::copy_options::overwrite_existing);
      TagLib::RIFF::WAV::File f(out.c_str(), false);
      auto* roles = new TagLib::ID3v2::TextIdentificationFrame("TIPL", TagLib::String::UTF8);
      roles->setText(TagLib::StringList(U("producer")).append(U("Someone")));
      f.ID3v2Tag()->addFrame(roles);
      f.ID3v2Tag()->setTitle(U("Roles " + std::to_string(i)));
      if (!f.save()) return false;
    }
    return true;
  }, 1);
  OnManyThreadsInFreshProcesses([&](int, int t) {
    const std::string song = home_ / ("roles-" + std::to_string(t) + ".wav");
    return ReadSongMetadata(song.c_str()).title == "Roles " + std::to_string(t);
  });
}

}  // namespace
