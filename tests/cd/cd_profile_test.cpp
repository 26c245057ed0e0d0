// svcda.ini: reading without regard to case, first match, trimming and the 1024 cut,
// integers with range checks, and keys updated where they stand.
#include <gtest/gtest.h>

#include <string>

#include "cd/cd_profile.h"
#include "decoders/decoder_fixture.h"

namespace {

// Writes small ini files into a temporary home, loads them into a Profile and checks lookups,
// integer conversion and saving. The second test saves over the file it loaded and compares the
// whole text, so line order and blank lines count too.
std::string ReadText(const std::string& path) {
  std::vector<unsigned char> b = ReadBytes(path);
  return {b.begin(), b.end()};
}

TEST(CdProfile, ReadsAndConverts) {
  TempHome home;
  const std::string long_value(1500, 'x');
  WriteBytes(home / "a.ini",
             "; comment\n[CD-ROM]\r\n  NACTIVE =  3  \nnActive=9\n[cd-rom]\nnTransportLayer=1\n"
             "[Drive_A]\nneg=-12\nplus=+7\nwords=abc\nbig=99999999999\nempty=\ntail=42abc\n"
             "long=" + long_value + "\n");
  Profile p;
  ASSERT_EQ(p.Load(home / "a.ini"), 0);
  EXPECT_EQ(p.Get("cd-rom", "nactive"), "3");          // trimmed, first match
  EXPECT_EQ(p.Get("CD-ROM", "nTransportLayer"), "");   // only the first section counts
  EXPECT_EQ(p.Get("Drive_A", "long").size(), kProfileValueMax);
  struct Case {
    const char* key;
    int32_t want;
  };
  // The default 5 comes back for a missing key, an empty value or a number beyond int32_t; text
  // with no leading number gives 0, and 42abc gives 42.
  for (Case c : {Case{"neg", -12}, Case{"plus", 7}, Case{"words", 0}, Case{"big", 5},
                 Case{"empty", 5}, Case{"missing", 5}, Case{"tail", 42}})
    EXPECT_EQ(p.GetInt("drive_a", c.key, 5), c.want) << c.key;
  Profile none;
  EXPECT_EQ(none.Load(home / "none.ini"), 0);
  EXPECT_EQ(none.Get("CD-ROM", "nActive"), "");
}

TEST(CdProfile, UpdatesInPlaceOrAppends) {
  TempHome home;
  WriteBytes(home / "a.ini", "[CD-ROM]\nnActive=1\n; note\n\n[Other]\nkey=v\n");
  Profile p;
  ASSERT_EQ(p.Load(home / "a.ini"), 0);
  p.SetInt("cd-rom", "NACTIVE", 2);
  p.SetInt("CD-ROM", "nTransportLayer", -1);
  p.Set("New", "k", "text");
  ASSERT_EQ(p.Save(home / "a.ini"), 0);
  // An updated key takes the caller's spelling, a new key goes after its section's last non-blank
  // line, and a new section goes at the end.
  EXPECT_EQ(ReadText(home / "a.ini"),
            "[CD-ROM]\nNACTIVE=2\n; note\nnTransportLayer=-1\n\n[Other]\nkey=v\n[New]\nk=text\n");
}

}  // namespace
