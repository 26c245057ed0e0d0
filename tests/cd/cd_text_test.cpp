// CD-Text: the packs of READ TOC format 5 parsed into album and track texts (from packs
// made by hand and from the simulated drive's), the engine reading them once per disc
// with the TOC, and the tags of CD tracks made from them.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "cd/cd_text.h"
#include "cd/cd_tracks.h"
#include "cd_fixture.h"
#include "decoders/cda_tags.h"

namespace {

// One pack with its CRC: type, track, sequence, byte 3, and up to 12 text bytes.
std::vector<uint8_t> Pack(uint8_t type, int track, int seq, uint8_t flags, const std::string& text) {
  std::vector<uint8_t> p(kCdTextPackBytes, 0);
  p[0] = type;
  p[1] = static_cast<uint8_t>(track);
  p[2] = static_cast<uint8_t>(seq);
  p[3] = flags;
  std::copy(text.begin(), text.begin() + static_cast<long>(std::min<size_t>(12, text.size())), p.begin() + 4);
  const uint16_t crc = CdTextCrc(std::span<const uint8_t>(p.data(), 16));
  p[16] = static_cast<uint8_t>(crc >> 8);
  p[17] = static_cast<uint8_t>(crc & 0xFF);
  return p;
}

// The answer to READ TOC format 5: the header before the packs.
std::vector<uint8_t> Answer(const std::vector<std::vector<uint8_t>>& packs) {
  std::vector<uint8_t> a(4, 0);
  for (const auto& p : packs) a.insert(a.end(), p.begin(), p.end());
  a[0] = static_cast<uint8_t>((a.size() - 2) >> 8);
  a[1] = static_cast<uint8_t>((a.size() - 2) & 0xFF);
  return a;
}

std::vector<uint8_t> Answer(const std::vector<uint8_t>& packs) {
  std::vector<uint8_t> a = {static_cast<uint8_t>((packs.size() + 2) >> 8),
                            static_cast<uint8_t>((packs.size() + 2) & 0xFF), 0, 0};
  a.insert(a.end(), packs.begin(), packs.end());
  return a;
}

// Sets byte 3 of every pack (block, double-byte flag) and mends the CRCs.
void SetByte3(std::vector<uint8_t>& packs, uint8_t flags) {
  for (size_t at = 0; at + kCdTextPackBytes <= packs.size(); at += kCdTextPackBytes) {
    packs[at + 3] = static_cast<uint8_t>(flags | (packs[at + 3] & 0x0F));
    const uint16_t crc = CdTextCrc(std::span<const uint8_t>(packs.data() + at, 16));
    packs[at + 16] = static_cast<uint8_t>(crc >> 8);
    packs[at + 17] = static_cast<uint8_t>(crc & 0xFF);
  }
}

TEST(CdTextCrc, IsTheInvertedCcittCrc) {
  const std::string check = "123456789";
  EXPECT_EQ(CdTextCrc(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(check.data()), check.size())), 0xCE3C);
}

// Packs made by hand: a string carried over into the next pack (its track and the
// characters before it in byte 3), the tab for "as the track before", ISO-8859-1.
TEST(CdTextParse, PacksMadeByHand) {
  const std::vector<std::vector<uint8_t>> packs = {
      Pack(0x80, 0, 0, 0, std::string("Album\0Long t", 12)),
      Pack(0x80, 1, 1, 6, std::string("itle\0\t\0Caf\xE9\0", 12)),
      Pack(0x81, 0, 2, 0, std::string("Band\0\0\0\0", 8)),
      Pack(0x8F, 0, 3, 0, std::string(1, '\0')),
  };
  CdText t;
  int bad = -1;
  ASSERT_TRUE(ParseCdText(Answer(packs), &t, &bad));
  EXPECT_EQ(bad, 0);
  EXPECT_EQ(t.tracks[0].title, "Album");
  EXPECT_EQ(t.tracks[1].title, "Long title");
  EXPECT_EQ(t.tracks[2].title, "Long title");
  EXPECT_EQ(t.tracks[3].title, "Caf\xC3\xA9");
  EXPECT_EQ(t.tracks[0].performer, "Band");
  EXPECT_EQ(t.tracks[1].performer, "");
  EXPECT_EQ(t.tracks[4], CdTextEntry{});

  // The first pack lost: the album title with it, and the title it began, which the
  // second pack ends; the strings after it are whole again.
  std::vector<std::vector<uint8_t>> lost = packs;
  lost[0][17] ^= 1;
  ASSERT_TRUE(ParseCdText(Answer(lost), &t, &bad));
  EXPECT_EQ(bad, 1);
  EXPECT_EQ(t.tracks[0].title, "");
  EXPECT_EQ(t.tracks[1].title, "");
  EXPECT_EQ(t.tracks[2].title, "");  // as the track before, which was lost
  EXPECT_EQ(t.tracks[3].title, "Caf\xC3\xA9");
  EXPECT_EQ(t.tracks[0].performer, "Band");
}

// The simulated drive's packs (the bytes a drive sends) parse back to its texts: long
// strings over many packs, repeated ones, empty ones, every text kind and the genre.
TEST(CdTextParse, SimulatedDiscsReadBack) {
  const std::string longtitle = "A title longer than fifteen characters, over four packs";
  struct Case {
    const char* what;
    std::vector<SimCdText> texts;
    int lasttrack;
    std::string genre;
  };
  const std::vector<Case> cases = {
      {"album only", {{0, 0x80, "Album Title"}, {0, 0x81, "Band"}}, 3, ""},
      {"every track",
       {{0, 0x80, "X"}, {1, 0x80, longtitle}, {2, 0x80, "Twelve chars"}, {3, 0x80, ""}, {4, 0x80, "Last"}},
       4, ""},
      {"repeated performer", {{1, 0x81, "Same"}, {2, 0x81, "Same"}, {3, 0x81, "Same"}, {4, 0x81, "Other"}}, 4, ""},
      {"other kinds",
       {{1, 0x82, "Writer"}, {2, 0x83, "Composer"}, {3, 0x84, "Arranger"}, {0, 0x85, "Message \xFC"}},
       3, ""},
      {"genre by code", {{0, 0x87, "", 14}, {1, 0x80, "T"}}, 1, "Jazz"},
      {"genre with its text", {{0, 0x87, "Cool Jazz from the fifties", 14}}, 1, "Cool Jazz from the fifties"},
      {"tracks beyond the disc left out", {{5, 0x80, "Gone"}, {1, 0x80, "Here"}}, 2, ""},
  };
  for (const Case& c : cases) {
    CdText want;
    for (const SimCdText& s : c.texts) {
      if (s.track > c.lasttrack || s.type == 0x87) continue;
      CdTextEntry& e = want.tracks[static_cast<size_t>(s.track)];
      std::string* field[] = {&e.title, &e.performer, &e.songwriter, &e.composer, &e.arranger, &e.message};
      std::string utf8;
      for (char ch : s.text) {
        const auto u = static_cast<uint8_t>(ch);
        if (u < 0x80) utf8 += ch;
        else utf8 += {static_cast<char>(0xC0 | (u >> 6)), static_cast<char>(0x80 | (u & 0x3F))};
      }
      *field[s.type - 0x80] = utf8;
    }
    want.genre = c.genre;
    CdText got;
    EXPECT_EQ(ParseCdText(Answer(SimCdTextPacks(c.texts, c.lasttrack)), &got), true) << c.what;
    EXPECT_TRUE(got == want) << c.what << ": track 1 title '" << got.tracks[1].title << "'";
  }
}

// What gives no text, or only part of it.
TEST(CdTextParse, AnswersWithoutText) {
  const std::vector<uint8_t> packs =
      SimCdTextPacks({{0, 0x80, "Album"}, {1, 0x80, "One"}, {2, 0x80, "Two"}, {0, 0x81, "Band"}}, 2);
  CdText t;
  EXPECT_FALSE(ParseCdText({}, &t));
  EXPECT_FALSE(ParseCdText(Answer(std::vector<uint8_t>{}), &t)) << "no packs";
  EXPECT_FALSE(ParseCdText(Answer(SimCdTextPacks({}, 3)), &t)) << "size information only";
  std::vector<uint8_t> other = packs;
  SetByte3(other, 0x80);
  EXPECT_FALSE(ParseCdText(Answer(other), &t)) << "double-byte characters";
  EXPECT_TRUE(t.Empty());
  SetByte3(other, 0x10);
  EXPECT_FALSE(ParseCdText(Answer(other), &t)) << "the second block only";
  // The second block after the first: only the first one's texts.
  std::vector<uint8_t> both = packs;
  std::vector<uint8_t> second = SimCdTextPacks({{0, 0x80, "Zweites"}}, 2);
  SetByte3(second, 0x10);
  both.insert(both.end(), second.begin(), second.end());
  ASSERT_TRUE(ParseCdText(Answer(both), &t));
  EXPECT_EQ(t.tracks[0].title, "Album");
  // An answer cut short keeps the packs that came whole; a length beyond the answer
  // reads no further than it.
  std::vector<uint8_t> cut = Answer(packs);
  cut.resize(4 + kCdTextPackBytes + 7);
  ASSERT_TRUE(ParseCdText(cut, &t));
  EXPECT_EQ(t.tracks[0].title, "Album");
  EXPECT_EQ(t.tracks[2].title, "");
}

// Tags with only the track number and total.
SongMetadata Numbers(unsigned track, unsigned total) {
  SongMetadata m;
  m.track = track;
  m.tracktotal = total;
  return m;
}

class CdTextDrive : public CdTest {
 protected:
  // Format-5 READ TOC commands sent so far.
  int TextQuestions() const {
    int n = 0;
    for (const SimCommand& c : sim_.log) n += c.cdb[0] == 0x43 && (c.cdb[2] & 0x0F) == 5 ? 1 : 0;
    return n;
  }
};

// The engine asks once per disc, along with the TOC, and keeps the text with it: a
// second scan of the same disc asks nothing; after the tray was open, or with another
// disc, the text is asked for again; a disc without it gives none and no log line.
TEST_F(CdTextDrive, ReadOncePerDisc) {
  SimDrive d = SimDisc("TEXT", {0, 150, 300}, 450);
  d.cdtext = {{0, 0x80, "Album"}, {0, 0x81, "Band"}, {2, 0x80, "Second"}};
  sim_.drives = {d, SimDisc("PLAIN", {0, 150}, 300)};
  ASSERT_EQ(CdaInitCDRom(), 0);
  const int asked = TextQuestions();
  EXPECT_EQ(asked, 2 + 1) << "the length, then the whole answer, of the first drive; the second refuses";
  CdText t;
  ASSERT_TRUE(CdaDiscText(1, &t));
  EXPECT_EQ(t.tracks[0].title, "Album");
  EXPECT_EQ(t.tracks[2].title, "Second");
  EXPECT_FALSE(CdaDiscText(2, &t));
  EXPECT_TRUE(t.Empty());
  EXPECT_FALSE(CdaDiscText(3, &t));
  EXPECT_TRUE(LogMessages().empty());

  ASSERT_EQ(CdaInitCDRom(), 0);
  ASSERT_EQ(CdaSetActiveDriveLetter('D'), 0);
  int first = 0, last = 0;
  ASSERT_EQ(CdaGetCdInfo(1, &first, &last), 0);
  EXPECT_EQ(TextQuestions(), asked) << "the same disc is not asked again";

  sim_.drives[0].trayopen = true;
  CdaInitCDRom();
  EXPECT_FALSE(CdaDiscText(1, &t)) << "no disc, no text";
  sim_.drives[0].trayopen = false;
  ASSERT_EQ(CdaInitCDRom(), 0);
  EXPECT_EQ(TextQuestions(), asked + 2) << "the first drive's disc is asked again, the second's is the same";
  ASSERT_TRUE(CdaDiscText(1, &t));

  // Another disc: a TOC of its own, and its own text.
  sim_.drives[0].tracks = {0, 200, 300};
  sim_.drives[0].cdtext = {{2, 0x80, "Other"}};
  ASSERT_EQ(CdaInitCDRom(), 0);
  ASSERT_TRUE(CdaDiscText(1, &t));
  EXPECT_EQ(t.tracks[0].title, "");
  EXPECT_EQ(t.tracks[2].title, "Other");
}

// A pack with a bad CRC is left out, once logged.
TEST_F(CdTextDrive, BadPacksAreSkipped) {
  SimDrive d = SimDisc("BAD", {0, 150, 300}, 450);
  d.cdtext = {{0, 0x80, "Album"}, {1, 0x80, "One"}, {0, 0x81, "Band"}};
  d.cdtextbadcrc = {0};  // the titles' only pack
  sim_.drives = {d};
  ASSERT_EQ(CdaInitCDRom(), 0);
  ASSERT_EQ(CdaInitCDRom(), 0);
  CdText t;
  ASSERT_TRUE(CdaDiscText(1, &t));
  EXPECT_EQ(t.tracks[0].title, "");
  EXPECT_EQ(t.tracks[1].title, "");
  EXPECT_EQ(t.tracks[0].performer, "Band");
  EXPECT_EQ(LogMessages(), std::vector<std::string>{"CR_ReadToc CD-Text 1 bad packs skipped 'SONIVAR BAD             '"});
}

// The tags and names of CD tracks: the texts of the track and the album, the number and
// the count of audio tracks; without CD-Text only the numbers.
TEST_F(CdTextDrive, TagsOfTracks) {
  SimDrive d = SimDisc("TAGS", {0, 150, 300, 450}, 600);
  d.cdtext = {{0, 0x80, "Album"}, {0, 0x81, "Band"}, {2, 0x80, "Second"}, {2, 0x81, "Guest"},
              {3, 0x80, "Third"}, {0, 0x83, "Writer"}, {0, 0x87, "", 8}};
  d.datatracks = {4};
  sim_.drives = {d, SimDisc("PLAIN", {0, 150}, 300)};
  ASSERT_EQ(CdaInitCDRom(), 0);

  // The tags of tracks of the first disc.
  const auto tags = [](const char* title, const char* artist, unsigned track) {
    SongMetadata m = Numbers(track, 3);
    std::tie(m.title, m.artist, m.album, m.albumartist, m.composer, m.genre) =
        std::make_tuple(title, artist, "Album", "Band", "Writer", "Dance");
    return m;
  };
  EXPECT_EQ(CdaSongMetadata("D:/Track02.cda"), tags("Second", "Guest", 2));
  EXPECT_EQ(CdaSongMetadata("D:/Track03.cda"), tags("Third", "Band", 3)) << "the album's performer";
  EXPECT_EQ(CdaSongMetadata("E:/Track02.cda"), Numbers(2, 2)) << "no CD-Text";
  for (const char* none : {"D:/Track05.cda", "D:/Track00.cda", "F:/Track01.cda", ""})
    EXPECT_TRUE(CdaSongMetadata(none).Empty()) << none;

  CdaTrackNames names;
  ASSERT_TRUE(CdaTrackText("D:/Track03.cda", &names));
  EXPECT_EQ(names.title, "Third");
  EXPECT_EQ(names.performer, "Band");
  ASSERT_TRUE(CdaTrackText("D:/Track01.cda", &names));
  EXPECT_EQ(names.title, "");
  EXPECT_EQ(names.performer, "Band");
  EXPECT_FALSE(CdaTrackText("E:/Track01.cda", &names));
  EXPECT_EQ(names.title, "");
}

}  // namespace
