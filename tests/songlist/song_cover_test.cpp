// The front cover of a song: the picture its tags embed in each format's own form (the
// front cover among others, else the first), written into the cover folder with the
// picture's bytes; else a picture file beside the song, used where it is; else none.
// The cover folder keeps the files used last.
#include "songlist/song_cover.h"

#include <gtest/gtest.h>

#include <taglib/asffile.h>
#include <taglib/asfpicture.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4coverart.h>
#include <taglib/mp4file.h>
#include <taglib/mpegfile.h>
#include <taglib/vorbisfile.h>
#include <taglib/xiphcomment.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "decoders/song_metadata_reader.h"
#include "lists_fixture.h"
#include "output/song_metadata.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

// A whole 1x1 PNG picture.
const Bytes kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                    0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01,
                    0x08, 0x06, 0x00, 0x00, 0x00, 0x1F, 0x15, 0xC4, 0x89, 0x00, 0x00, 0x00,
                    0x0A, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x00, 0x01, 0x00, 0x00,
                    0x05, 0x00, 0x01, 0x0D, 0x0A, 0x2D, 0xB4, 0x00, 0x00, 0x00, 0x00, 0x49,
                    0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
// The start of a JPEG file (its type is all the cover folder looks at).
Bytes Jpeg(unsigned char tail) { return {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', tail}; }

TagLib::ByteVector Vector(const Bytes& b) {
  return TagLib::ByteVector(reinterpret_cast<const char*>(b.data()), static_cast<unsigned>(b.size()));
}
const char* Mime(const Bytes& b) { return b[0] == 0x89 ? "image/png" : "image/jpeg"; }

// A picture of a song's tags: the front cover or another.
struct Picture {
  bool front;
  Bytes bytes;
};

TagLib::FLAC::Picture* XiphPicture(const Picture& p) {
  auto* x = new TagLib::FLAC::Picture;
  x->setType(p.front ? TagLib::FLAC::Picture::FrontCover : TagLib::FLAC::Picture::BackCover);
  x->setMimeType(Mime(p.bytes));
  x->setData(Vector(p.bytes));
  return x;
}

// Gives the song file at path the pictures, in order, in its format's own form (an MP4
// cover list has no types). True when TagLib saved it.
bool AddPictures(const std::string& path, const std::vector<Picture>& pictures) {
  const auto hold = HoldTagLibrary();
  const std::string ext = fs::path(path).extension();
  if (ext == ".flac") {
    TagLib::FLAC::File f(path.c_str());
    for (const Picture& p : pictures) f.addPicture(XiphPicture(p));
    return f.save();
  }
  if (ext == ".ogg") {
    TagLib::Ogg::Vorbis::File f(path.c_str());
    for (const Picture& p : pictures) f.tag()->addPicture(XiphPicture(p));
    return f.save();
  }
  if (ext == ".mp3") {
    TagLib::MPEG::File f(path.c_str());
    for (const Picture& p : pictures) {
      auto* apic = new TagLib::ID3v2::AttachedPictureFrame;
      apic->setType(p.front ? TagLib::ID3v2::AttachedPictureFrame::FrontCover
                            : TagLib::ID3v2::AttachedPictureFrame::BackCover);
      apic->setMimeType(Mime(p.bytes));
      apic->setPicture(Vector(p.bytes));
      f.ID3v2Tag(true)->addFrame(apic);
    }
    return f.save(TagLib::MPEG::File::ID3v2, TagLib::File::StripOthers);
  }
  if (ext == ".m4a") {
    TagLib::MP4::File f(path.c_str());
    TagLib::MP4::CoverArtList covers;
    for (const Picture& p : pictures)
      covers.append(TagLib::MP4::CoverArt(
          p.bytes[0] == 0x89 ? TagLib::MP4::CoverArt::PNG : TagLib::MP4::CoverArt::JPEG,
          Vector(p.bytes)));
    f.tag()->setItem("covr", covers);
    return f.save();
  }
  if (ext == ".wma") {
    TagLib::ASF::File f(path.c_str());
    for (const Picture& p : pictures) {
      TagLib::ASF::Picture a;
      a.setType(p.front ? TagLib::ASF::Picture::FrontCover : TagLib::ASF::Picture::BackCover);
      a.setMimeType(Mime(p.bytes));
      a.setPicture(Vector(p.bytes));
      f.tag()->addAttribute("WM/Picture", TagLib::ASF::Attribute(a));
    }
    return f.save();
  }
  return false;
}

class SongCoverTest : public ListsTest {
 protected:
  // A copy of the media file in the folder dir of the home folder.
  std::string Copy(const std::string& file, const std::string& dir) {
    const std::string to = Home(dir + "/" + file);
    fs::create_directories(fs::path(to).parent_path());
    fs::copy_file(std::string(SV_MEDIA_DIR) + "/" + file, to, fs::copy_options::overwrite_existing);
    return to;
  }
  static std::string Bytes(const ::Bytes& b) { return std::string(b.begin(), b.end()); }
  std::vector<std::string> CacheFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(CoverCacheFolder(), ec))
      names.push_back(e.path().filename());
    return names;
  }
};

TEST_F(SongCoverTest, EachFormatsFrontCoverIsWrittenToTheCoverFolder) {
  const struct Case {
    const char* file;
    std::vector<Picture> pictures;
    ::Bytes want;  // the cover's bytes
    const char* ext;
  } cases[] = {
      {"sine_s16_44100_2.flac", {{false, Jpeg(1)}, {true, kPng}}, kPng, ".png"},
      {"sine_44100_1.ogg", {{false, Jpeg(2)}, {true, kPng}}, kPng, ".png"},
      {"sine_44100_1.mp3", {{false, kPng}, {true, Jpeg(3)}}, Jpeg(3), ".jpg"},
      {"sine_44100_2.m4a", {{true, Jpeg(4)}, {true, kPng}}, Jpeg(4), ".jpg"},  // the first
      {"sine_44100_2.wma", {{false, Jpeg(5)}, {true, kPng}}, kPng, ".png"},
      // No front cover among them: the first.
      {"sine_s16_44100_1.flac", {{false, Jpeg(6)}, {false, kPng}}, Jpeg(6), ".jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string song = Copy(c.file, c.file);  // a folder each
    // A picture file beside it is not the cover while the song has its own.
    Write(Home(std::string(c.file) + "/cover.jpg"), "beside");
    ASSERT_TRUE(AddPictures(song, c.pictures));
    const std::string text = Read(song);
    const std::vector<unsigned char> bytes(text.begin(), text.end());
    for (const bool frommemory : {false, true}) {
      const SongMetadata m = ReadSongCover(
          song.c_str(), frommemory ? std::span(bytes) : std::span<const unsigned char>());
      EXPECT_EQ(Bytes(m.cover), Bytes(c.want)) << (frommemory ? "from memory" : "from the file");
    }
    const std::string cover = SongCoverFile(song.c_str(), {}, nullptr);
    EXPECT_EQ(fs::path(cover).parent_path(), fs::path(CoverCacheFolder()));
    EXPECT_EQ(fs::path(cover).extension(), c.ext);
    EXPECT_EQ(Read(cover), Bytes(c.want));
    // Read with the song's tags, the same file.
    const SongMetadata meta = ReadSongMetadata(song.c_str());
    EXPECT_EQ(SongCoverFile(song.c_str(), {}, &meta), cover);
  }
  EXPECT_EQ(CacheFiles().size(), 4u) << "one file per picture (three songs have the PNG)";
  // A song given another picture since has that cover.
  const std::string flac = Home("sine_s16_44100_2.flac/sine_s16_44100_2.flac");
  {
    const auto hold = HoldTagLibrary();
    TagLib::FLAC::File f(flac.c_str());
    f.removePictures();
    ASSERT_TRUE(f.save());
  }
  ASSERT_TRUE(AddPictures(flac, {{true, Jpeg(9)}}));
  EXPECT_EQ(Read(SongCoverFile(flac.c_str(), {}, nullptr)), Bytes(Jpeg(9)));
}

TEST_F(SongCoverTest, APictureBesideTheSongElseNone) {
  const struct Case {
    const char* song;                 // under the home folder
    std::vector<std::string> beside;  // files beside it
    const char* want;                 // "" none
  } cases[] = {
      {"a/song.wav", {"cover.jpg", "folder.jpg"}, "a/cover.jpg"},
      {"b/song.wav", {"Folder.JPG", "notes.txt"}, "b/Folder.JPG"},
      {"c/song.wav", {"cover.png", "FOLDER.jpg"}, "c/FOLDER.jpg"},  // a .jpg before a .png
      {"d/song.wav", {"Cover.PNG"}, "d/Cover.PNG"},
      {"e/song.wav", {"front.jpg", "cover.gif", "cover.jpg.bak"}, ""},
      {"f/sine_s16_44100_2.flac", {}, ""},  // a song without pictures
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.song);
    const std::string song = Home(c.song);
    if (fs::path(song).extension() == ".flac")
      Copy("sine_s16_44100_2.flac", "f");
    else
      Write(song, "not read");
    for (const std::string& name : c.beside) Write(fs::path(song).parent_path() / name, "picture");
    EXPECT_EQ(SongCoverFile(song.c_str(), {}, nullptr), *c.want == '\0' ? "" : Home(c.want));
  }
  // A folder named cover.jpg is no picture.
  fs::create_directories(Home("g/cover.jpg"));
  Write(Home("g/song.wav"), "not read");
  EXPECT_EQ(SongCoverFile(Home("g/song.wav").c_str(), {}, nullptr), "");
  EXPECT_EQ(SongCoverFile("D:/Track01.cda", {}, nullptr), "") << "an Audio CD track";
  EXPECT_TRUE(CacheFiles().empty());
}

// The folder keeps the kCoverCacheFiles files used last: a new picture removes the
// oldest, and a picture used again counts as new.
TEST_F(SongCoverTest, TheCoverFolderKeepsTheNewestFiles) {
  std::vector<std::string> files;
  for (std::size_t i = 0; i < kCoverCacheFiles; ++i) {
    files.push_back(CoverCacheFile(Jpeg(static_cast<unsigned char>(i)), "image/jpeg"));
    ASSERT_FALSE(files.back().empty());
    // Older the lower i, a second apart.
    fs::last_write_time(files.back(), fs::file_time_type::clock::now() -
                                          std::chrono::seconds(1000 - static_cast<int>(i)));
  }
  EXPECT_EQ(CacheFiles().size(), kCoverCacheFiles);
  EXPECT_EQ(CoverCacheFile(Jpeg(0), "image/jpeg"), files[0]) << "the same picture, the same file";
  const std::string png = CoverCacheFile(kPng, "image/png");
  const std::string other = CoverCacheFile(Jpeg(200), "");
  EXPECT_EQ(CacheFiles().size(), kCoverCacheFiles);
  EXPECT_TRUE(Exists(files[0])) << "used again";
  EXPECT_FALSE(Exists(files[1]));
  EXPECT_FALSE(Exists(files[2]));
  for (std::size_t i = 3; i < files.size(); ++i) EXPECT_TRUE(Exists(files[i])) << i;
  EXPECT_EQ(Read(png), Bytes(kPng));
  EXPECT_EQ(Read(other), Bytes(Jpeg(200)));
  // A file cut short (another instance's write) is written again.
  Write(png, "cut");
  EXPECT_EQ(CoverCacheFile(kPng, "image/png"), png);
  EXPECT_EQ(Read(png), Bytes(kPng));
  EXPECT_EQ(CoverCacheFile({}, "image/png"), "") << "no picture";
}

}  // namespace
