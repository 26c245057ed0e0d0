// The media information dumps: ID3 lines exact for a tagged song (from disk and from
// the song memory), the comment wrapped, an MPEG file without a frame header, the FLAC
// listing against metaflac's, the Ogg, AAC, MP4 (fragmented too), WAV and AIFF lines,
// refusals, and the song-info lines of a catalog.
#include <id3tag.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "decoder_fixture.h"
#include "decoders/media_info.h"
#include "songlist/song_info.h"

namespace {

using Lines = std::vector<std::string>;

// Fixture for the dump tests. A test picks a file from the media set or writes one under home_,
// sends it through Dump, and compares the lines that come back along with the result code and the
// log. Fields that depend on an encoder or a library version are checked by prefix only, the
// others by their whole text.
class MediaInfoTest : public DecoderTest {
 protected:
  // The lines of the dump of path (read from disk, or from the song memory).
  static Lines Dump(const std::string& path, int fromfile = 1, int* result = nullptr) {
    // The path has to be in the record before LoadedSongBytes looks it up. For fromfile 0 the
    // caller must have added the same path to a SongMemory first.
    InfoSong song;
    std::snprintf(song.rec.path, sizeof song.rec.path, "%s", path.c_str());
    song.rec.fromfile = fromfile;
    if (fromfile == 0) song.rec.memory = LoadedSongBytes(song.rec.path);
    // The size is read from disk in both modes, so the file must exist there even when the song
    // itself comes from memory.
    song.filesize = static_cast<int64_t>(ReadBytes(path).size());
    Lines lines;
    const int r = DumpMediaInfo(song, [&lines](const std::string& l) { lines.push_back(l); });
    if (result != nullptr) *result = r;
    return lines;
  }
  // Matches a part of a message, so callers may leave out the path or the tail of a long log line.
  static bool Logged(const std::string& what) {
    for (const std::string& m : LogMessages())
      if (m.find(what) != std::string::npos) return true;
    return false;
  }
  // Lines from the first one equal to first, up to the end.
  static Lines From(const Lines& lines, const std::string& first) {
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (lines[i] == first) return Lines(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end());
    // A missing heading gives an empty list, which then fails the comparison in the caller instead
    // of reading out of range.
    return {};
  }
};

// An ID3v2 tag rendered by libid3tag: text frames, and a comment without description.
std::string RenderTag(const std::vector<std::pair<const char*, std::string>>& frames,
                      const std::string& comment) {
  struct id3_tag* tag = id3_tag_new();
  // The field index also selects the setter: libid3tag keeps the value of a text frame as a string
  // list in field 1, and the text of a comment frame as a full string in field 3, behind language
  // and description.
  auto add = [tag](const char* id, const std::string& text, unsigned field) {
    struct id3_frame* frame = id3_frame_new(id);
    id3_field_settextencoding(id3_frame_field(frame, 0), ID3_FIELD_TEXTENCODING_UTF_8);
    id3_ucs4_t* ucs4 = id3_utf8_ucs4duplicate(reinterpret_cast<const id3_utf8_t*>(text.c_str()));
    if (field == 1)
      id3_field_setstrings(id3_frame_field(frame, 1), 1, &ucs4);
    else
      id3_field_setfullstring(id3_frame_field(frame, field), ucs4);
    // The setters store their own copy of the text, so the duplicate is ours to free.
    std::free(ucs4);
    // From here the tag owns the frame, and id3_tag_delete releases both.
    id3_tag_attachframe(tag, frame);
  };
  for (const auto& [id, text] : frames) add(id, text, 1);
  if (!comment.empty()) add(ID3_FRAME_COMMENT, comment, 3);
  // The second argument is the mask and the third the new values, so this switches compression and
  // CRC off. It must come before the size is measured, as both options change the rendered bytes.
  id3_tag_options(tag, ID3_TAG_OPTION_COMPRESSION | ID3_TAG_OPTION_CRC, 0);
  // Without a buffer the call only reports the length; the second call writes into a string of
  // that size.
  const id3_length_t size = id3_tag_render(tag, nullptr);
  std::string bytes(size, '\0');
  id3_tag_render(tag, reinterpret_cast<id3_byte_t*>(bytes.data()));
  id3_tag_delete(tag);
  return bytes;
}

TEST_F(MediaInfoTest, Id3TagLinesExactFromDiskAndFromTheSongMemory) {
  // Ten words of nine letters: the first line ends before the space at character 59.
  std::string comment;
  // Ten words and nine spaces make 99 characters. Six words with five spaces fill the first line
  // with 59, one space is dropped at the break, and four words with three spaces leave 39 for the
  // second.
  for (char c = 'a'; c < 'a' + 10; ++c) comment += (comment.empty() ? "" : " ") + std::string(9, c);
  const std::string tag = RenderTag({{"TIT2", "Song"}, {"TPE1", "Bänd"}, {"TCOP", "2026 Sonivar"},
                                     {"TCON", "Rock"}, {"TALB", "Été"}},
                                    comment);
  const std::vector<unsigned char> audio = ReadBytes(Media("sine_44100_2.mp3").path());
  const std::string path = home_ / "tagged.mp3";
  WriteBytes(path, tag + std::string(audio.begin(), audio.end()));
  const Lines expected = {
      "id3 tag:",
      "     Title: Song",
      "          \tCopyright (C) 2026 Sonivar",
      "",
      "    Artist: Bänd",
      "     Album: Été",
      "     Genre: Rock",
      "   Comment: aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee fffffffff",
      "          \tggggggggg hhhhhhhhh iiiiiiiii jjjjjjjjj",
  };
  const Lines disk = Dump(path);
  EXPECT_EQ(From(disk, "id3 tag:"), expected);
  ASSERT_FALSE(disk.empty());
  // rfind with position 0 can match only at the start, so it serves as a prefix test. The last
  // digit of the seconds stays open.
  EXPECT_EQ(disk[0].rfind("Duration : 0:0", 0), 0u) << disk[0];
  EXPECT_NE(std::find(disk.begin(), disk.end(), "Layer : 3"), disk.end());
  EXPECT_NE(std::find(disk.begin(), disk.end(), "Samplerate : 44100"), disk.end());

  SongMemory memory;
  memory.AddFile(path);
  EXPECT_EQ(From(Dump(path, 0), "id3 tag:"), expected);

  // The same song without its tag.
  const std::string bare = home_ / "bare.mp3";
  WriteBytes(bare, std::string(audio.begin(), audio.end()));
  EXPECT_EQ(Dump(bare).back(), "no id3 tag");
}

TEST_F(MediaInfoTest, AnMpegFileWithoutAFrameHeader) {
  const std::string path = home_ / "noise.mp3";
  // Zero bytes can't contain the run of set bits that starts an MPEG frame, so the search for a
  // header goes through the file in vain.
  WriteBytes(path, std::string(3000, '\0'));
  EXPECT_EQ(Dump(path), (Lines{"Duration : 0:00", "Layer : 0", "Mode : single channel",
                               "Bitrate : 0", "Samplerate : 0", "no id3 tag"}));
  EXPECT_TRUE(Logged("DumpSongInfo IDS_WARN_NOHEADER"));
}

// A VBR song whose Xing frame has no encoder's gapless data takes its length from the
// frame count: 9188 frames of 1152 samples at 44100 Hz are 240013 ms, not the 238888 of
// a frame time rounded to 26 ms first.
TEST_F(MediaInfoTest, XingFrameCountGivesTheWholeLength) {
  std::vector<unsigned char> bytes = ReadBytes(Media("vbr_44100_2.mp3").path());
  const std::string text(bytes.begin(), bytes.end());
  const std::size_t xing = text.find("Xing");
  // If "Xing" was not found, the search starts at npos and gives npos as well, so both results can
  // be checked afterwards.
  const std::size_t lame = text.find("LAME", xing);
  ASSERT_NE(xing, std::string::npos);
  ASSERT_NE(lame, std::string::npos);
  // The encoder name has to sit in the Xing frame itself; a "LAME" further on could be padding in
  // the audio data, and overwriting that would leave the gapless data in force.
  ASSERT_LT(lame - xing, 200u);
  ASSERT_EQ(bytes[xing + 7] & 1, 1);  // the frame count is there
  const uint32_t frames = 9188;
  // The count is stored high byte first, after the four letters and four flag bytes: 9188 is
  // 0x23E4, so the bytes become 00 00 23 E4.
  for (int i = 0; i < 4; ++i) bytes[xing + 8 + i] = static_cast<unsigned char>(frames >> (24 - 8 * i));
  // The replacement has the same length, so nothing behind it moves.
  std::copy_n("NONE", 4, bytes.begin() + static_cast<std::ptrdiff_t>(lame));
  const std::string path = home_ / "xing.mp3";
  WriteBytes(path, std::string(bytes.begin(), bytes.end()));

  // The song is built here rather than through Dump because the test also reads the duration the
  // call leaves in the record.
  InfoSong song;
  std::snprintf(song.rec.path, sizeof song.rec.path, "%s", path.c_str());
  song.rec.fromfile = 1;
  song.filesize = static_cast<int64_t>(bytes.size());
  Lines lines;
  EXPECT_EQ(DumpInfoMp3(song, [&lines](const std::string& l) { lines.push_back(l); }), 0);
  // 9188 * 1152 is 10584576 samples; divided by 44100 that is 240.013 seconds.
  EXPECT_EQ(song.rec.duration, 240013);
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "Duration : 4:00");
  EXPECT_EQ(lines[2], "Frames : 9188");
}

TEST_F(MediaInfoTest, FlacListingAsMetaflacListsItAlsoForASongInMemory) {
  const std::string path = Media("sine_s16_44100_2.flac").path();
  Lines reference;
  {
    // Needs metaflac on the search path. The deleter closes the pipe at the end of the block.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(("metaflac --list '" + path + "'").c_str(), "r"),
                                               pclose);
    ASSERT_NE(pipe, nullptr);
    char line[4096];
    while (std::fgets(line, sizeof line, pipe.get()) != nullptr) {
      std::string l(line);
      if (!l.empty() && l.back() == '\n') l.pop_back();
      // Our listing keeps its own spelling of this one label.
      if (l.rfind("  minimum blocksize:", 0) == 0) l.replace(2, 7, "minumum");
      reference.push_back(l);
    }
  }
  // popen succeeds even when the shell can't find the program, so a missing metaflac shows up here
  // as too few lines.
  ASSERT_GT(reference.size(), 10u);
  Lines listing = Dump(path);
  // Guards the begin() + 2 below, which skips the two lines metaflac does not print.
  ASSERT_GE(listing.size(), 2u);
  EXPECT_EQ(listing[0], "Duration : 0:01");
  EXPECT_EQ(listing[1], "flac comments:");
  EXPECT_EQ(Lines(listing.begin() + 2, listing.end()), reference);

  SongMemory memory;
  memory.AddFile(path);
  EXPECT_EQ(Dump(path, 0), listing) << "always listed from the file on disk";

  int result = 0;
  const std::string broken = home_ / "broken.flac";
  WriteBytes(broken, "fLaC but nothing more");
  // The heading is given out before the failure is noticed, so it stands alone, without a duration
  // line.
  EXPECT_EQ(Dump(broken, 1, &result), Lines{"flac comments:"});
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(Logged("DumpTagsFlac do_major_operation_on_file failed on '" + broken + "'"));
}

TEST_F(MediaInfoTest, OggLinesWithItsCommentsAsTheyAre) {
  const Lines lines = Dump(Media("sine_44100_2.ogg").path());
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "Duration : 0:01");
  EXPECT_EQ(lines[1], "Channels=2");
  EXPECT_EQ(lines[2], "Samplerate=44100 Hz");
  const Lines tags = From(lines, "ogg tags:");
  ASSERT_FALSE(tags.empty());
  // Only the start is compared, since the rest of the vendor text changes with the library
  // version.
  EXPECT_EQ(tags.back().rfind("Encoded by: Xiph.Org libVorbis", 0), 0u) << tags.back();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      "Decoded length=" + std::to_string(Media("sine_44100_2.ogg").frames) + " samples"),
            lines.end());
}

TEST_F(MediaInfoTest, LengthLinesOfTheOtherFormatsAndRefusals) {
  struct Case {
    std::string file;
    Lines lines;
    int result;
    // Null means the log is not looked at for this case.
    const char* logged;
  };
  const Case cases[] = {
      {"sine_s16_44100_2.wav", {"Duration : 0:01"}, 0, nullptr},
      {"sine_s32_44100_1.aif", {"Duration : 0:00"}, 0, nullptr},
      {"sweep_s16_32000_2.aiff", {}, 0, nullptr},  // ".aiff": the size line only
      {"sine_44100_2.aac", {"Duration : 0:01", "Channels : 2", "Samplerate : 44100"}, 0, nullptr},
      {"sine_f32_8000_2.wav", {}, 1, "DumpInfoWav AifOpenFile failed on '"},
  };
  for (const Case& c : cases) {
    int result = -1;
    Lines lines = Dump(Media(c.file).path(), 1, &result);
    // The AAC bit rate depends on the encoded file, so its line is checked by form, a value in
    // whole thousands, and then removed to let the other three be compared exactly.
    if (c.file.ends_with(".aac")) {
      ASSERT_EQ(lines.size(), 4u);
      EXPECT_EQ(lines.back().rfind("Bitrate : ", 0), 0u);
      EXPECT_TRUE(lines.back().ends_with("000")) << lines.back();
      lines.pop_back();
    }
    EXPECT_EQ(lines, c.lines) << c.file;
    EXPECT_EQ(result, c.result) << c.file;
    if (c.logged != nullptr) {
      EXPECT_TRUE(Logged(c.logged)) << c.file;
    }
  }
}

// The channels of the stream itself, not those the decoder gives out (mono is sent to
// both sides, more than two are mixed down to two).
TEST_F(MediaInfoTest, AacAndMp4ShowTheStreamsChannels) {
  struct Case {
    const char* file;
    const char* line;
  };
  // Raw AAC writes the label with a capital and MP4 without; in both it is the second line, after
  // the duration.
  const Case cases[] = {
      {"sine_44100_1.aac", "Channels : 1"},   {"sine_44100_2.aac", "Channels : 2"},
      {"tones_48000_6.aac", "Channels : 6"},  {"adif_44100_2.aac", "Channels : 2"},
      {"sweep60_44100_1.m4a", "channels : 1"},
      {"tagged_44100_1.m4a", "channels : 1"}, {"sine_44100_2.m4a", "channels : 2"},
      {"tones_48000_6.mp4", "channels : 6"},
  };
  for (const Case& c : cases) {
    const Lines lines = Dump(Media(c.file).path());
    ASSERT_GE(lines.size(), 2u) << c.file;
    EXPECT_EQ(lines[1], c.line) << c.file;
  }
}

// A raw AAC song the decoder cannot start on still gets its four lines, with 0.
TEST_F(MediaInfoTest, AacTheDecoderCannotStartShowsZeros) {
  const std::string path = home_ / "empty.aac";
  WriteBytes(path, std::string());
  int result = -1;
  EXPECT_EQ(Dump(path, 1, &result),
            (Lines{"Duration : 0:00", "Channels : 0", "Samplerate : 0", "Bitrate : 0"}));
  // Unlike the refused WAV, which gives 1, a failed AAC open still counts as a finished dump; only
  // the log tells of it.
  EXPECT_EQ(result, 0);
  EXPECT_TRUE(Logged("AacOpenFile error initializing decoder library."));
  EXPECT_TRUE(Logged("DumpInfoAac AacOpenFile failed on '" + path + "'"));
}

TEST_F(MediaInfoTest, SongInfoLinesOfACatalogFollowTheSizeLine) {
  const std::string path = Media("sine_s16_44100_2.wav").path();
  const std::string catalog = home_ / "catalog.txt";
  {
    // The inner block closes the stream, which flushes it, before the catalog is read back.
    std::unique_ptr<FILE, int (*)(FILE*)> out(std::fopen(catalog.c_str(), "w"), std::fclose);
    EXPECT_EQ(DumpSongInfo(path.c_str(), out.get(), 1),
              static_cast<int64_t>(ReadBytes(path).size()));
  }
  const std::vector<unsigned char> bytes = ReadBytes(catalog);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()),
            "Size : " + FormatThousands(static_cast<int64_t>(ReadBytes(path).size())) +
                " bytes\nDuration : 0:01\n");
}

// A file made by ffmpeg for the case at hand, in the test's home folder.
std::string Ffmpeg(const std::string& out, const std::string& args) {
  // The quotes keep a path with spaces in one piece, and -nostdin stops ffmpeg from taking the
  // input of the test run.
  const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y " + args + " '" + out + "'";
  // EXPECT rather than ASSERT, because ASSERT can't be used in a function that returns a value.
  // After a failure the test therefore carries on with the path.
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  return out;
}

TEST_F(MediaInfoTest, WmaWithOnlyATitleShowsNoTagLines) {
  const std::string wav = Media("sine_s16_44100_2.wav").path();
  const std::string path =
      Ffmpeg(home_ / "titled.wma", "-i '" + wav + "' -metadata title=Only -c:a wmav2 -b:a 128k");
  const Lines lines = Dump(path);
  // Exactly four lines means that the title added none.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "Duration : 0:01");
  EXPECT_EQ(lines[1], "Samplerate : 44100");
  EXPECT_EQ(lines[2].rfind("Bitrate : ", 0), 0u);
  EXPECT_EQ(lines[3], "Channels : 2");
  const std::string tagged = Ffmpeg(home_ / "tagged.wma", "-i '" + wav +
                                    "' -metadata artist=Band -metadata album=Disc -c:a wmav2");
  const Lines more = Dump(tagged);
  // The tag lines start after the four stream lines, and the artist is shown under the label
  // "Author".
  EXPECT_EQ(Lines(more.begin() + 4, more.end()), (Lines{"Author : Band", "Album : Disc"}));
}

TEST_F(MediaInfoTest, Mp4WithTwoTracksGivesTheSevenLinesTwice) {
  const std::string wav = Media("sine_s16_44100_2.wav").path();
  // The same WAV is given twice and each input mapped to a track of its own, so both blocks
  // describe equal audio.
  const std::string path = Ffmpeg(home_ / "two.m4a", "-i '" + wav + "' -i '" + wav +
                                  "' -map 0:a -map 1:a -c:a aac -b:a 96k -metadata title=Twice");
  const Lines lines = Dump(path);
  ASSERT_GE(lines.size(), 14u);
  for (int block = 0; block < 2; ++block) {
    const std::size_t b = static_cast<std::size_t>(block) * 7;
    EXPECT_EQ(lines[b], lines[0]);
    EXPECT_EQ(lines[b].rfind("Duration : 0:0", 0), 0u) << lines[b];
    EXPECT_EQ(lines[b + 1], "channels : 2");
    EXPECT_EQ(lines[b + 2], "samplerate : 44100");
    EXPECT_EQ(lines[b + 3].rfind("avgbitrate : ", 0), 0u);
    EXPECT_EQ(lines[b + 4].rfind("maxbitrate : ", 0), 0u);
    EXPECT_EQ(lines[b + 5], "tracktype : 1");
    EXPECT_EQ(lines[b + 6], "audiotype : 64");
  }
  EXPECT_NE(std::find(lines.begin(), lines.end(), "title : Twice"), lines.end());
}

// A fragmented song's lines are those of the same packets in moov, but for the bit
// rates a streaming writer cannot know when it writes moov.
TEST_F(MediaInfoTest, FragmentedMp4GivesTheLinesOfItsPackets) {
  const Lines moov = Dump(Media("sine_44100_2.m4a").path());
  const Lines frag = Dump(Media("frags_44100_2.m4a").path());
  ASSERT_EQ(moov.size(), 7u);
  ASSERT_EQ(frag.size(), moov.size());
  for (std::size_t i : {0u, 1u, 2u, 5u, 6u}) EXPECT_EQ(frag[i], moov[i]);
  EXPECT_EQ(frag[0], "Duration : 0:01");
  // Neither dump may log anything, so reading the fragments must not pass through a reported
  // error.
  EXPECT_EQ(LogMessages(), Lines{});
}

TEST(MediaInfoText, UtfEightIsCutOnCharacterBoundaries) {
  EXPECT_EQ(CutUtf8("abcdef", 3), "abc");
  // The limit counts characters, not bytes: "Été" is three characters but five bytes in UTF-8.
  EXPECT_EQ(CutUtf8("Été à", 3), "Été");
  EXPECT_EQ(CutUtf8("Été", 10), "Été");
  // The label is padded on the left to ten characters before the colon, so the values line up.
  EXPECT_EQ(TagLabel("Title"), "     Title: ");
  // A negative length is shown as zero.
  EXPECT_EQ(DurationLine(-1), "Duration : 0:00");
  // 3725000 ms are 3725 s, which is 3600 + 2 * 60 + 5. The hours appear only when there are some,
  // and the minutes then get two digits.
  EXPECT_EQ(DurationLine(3725000), "Duration : 1:02:05");
}

}  // namespace
