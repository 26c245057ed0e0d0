// Play with a file output: the list converted on several threads, or by the player one
// song at a time; the progress, the summary and the rules shown beforehand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/file_conversion.h"
#include "engine/transport_settings.h"
#include "engine_fixture.h"
#include "output/file_output.h"
#include "settings/convert_settings.h"

namespace fs = std::filesystem;
using namespace engine_test;

namespace {

constexpr int kOutWindow = WindowOutOfType(kOutputWav);

class FileConversion : public EngineTest {
 protected:
  // count songs in a list, WAV output into the folder "out", jobs songs at once.
  // A list of its own for each name: its marks start unplayed.
  std::vector<std::string> Prepare(int count, int jobs, int64_t frames = 20000,
                                   const std::string& name = "test") {
    std::vector<std::string> songs = MakeSongs(count, frames);
    UseList(songs, name);
    fs::create_directories(Home("out"));
    g_sets.output = kOutputWav;
    std::snprintf(g_sets.outputs[kOutputSlotOfType[kOutputWav]].folder, kRecordPathSize, "%s",
                  Home("out").c_str());
    g_conversion.jobs = jobs;
    headless::SetWindow(kOutWindow, true);
    return songs;
  }

  std::string Out(int i) const { return Home("out/song" + std::to_string(i) + ".wav.wav"); }

  // The files in "out", by name.
  std::vector<std::string> Written() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(Home("out"))) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  // True when the output file of song i holds the song's samples, whole.
  bool Whole(const std::vector<std::string>& songs, int i) const {
    const std::vector<unsigned char> in = ReadFile(songs[i]), out = ReadFile(Out(i));
    return in.size() > 44 && out.size() >= in.size() && std::equal(in.begin() + 44, in.end(), out.end() - (in.size() - 44));
  }

  // The texts of the calls named call since the last Mark.
  std::vector<std::string> Texts(const std::string& call) const {
    std::vector<std::string> texts;
    const std::vector<headless::Call> calls = headless::Calls();
    for (std::size_t i = mark_; i < calls.size(); ++i)
      if (calls[i].name == call) texts.push_back(calls[i].text);
    return texts;
  }
  void Mark() {
    mark_ = headless::Calls().size();
    warningsbefore_ = headless::Warnings().size();
  }
  std::size_t mark_ = 0;
  static bool AnyStartsWith(const std::vector<std::string>& texts, const std::string& head) {
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.rfind(head, 0) == 0; });
  }
};

// One song at a time (the player) and several at once give the same files, every song
// marked played, the title and the bar on the way, one summary box at the end.
TEST_F(FileConversion, EveryFormWritesTheSameFilesAndSumsUp) {
  for (int jobs : {1, 3}) {
    SCOPED_TRACE(jobs);
    std::vector<std::string> songs = Prepare(5, jobs, 20000, "list" + std::to_string(jobs));
    for (const auto& e : fs::directory_iterator(Home("out"))) fs::remove(e.path());
    Mark();
    Session s = Play();
    ASSERT_TRUE(s.finished);
    ASSERT_EQ(Written().size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(Whole(songs, i)) << i;
    EXPECT_EQ(SavedMarks(), (std::vector<uint16_t>{1, 1, 1, 1, 1}));
    const std::vector<std::string> titles = Texts("WindowSetTitle");
    EXPECT_TRUE(AnyStartsWith(titles, "Converting 1 of 5: song0.wav")) << titles.size();
    EXPECT_TRUE(AnyStartsWith(titles, "Converting 5 of 5: song"));
    EXPECT_EQ(headless::ControlValue(kOutWindow, ID_OUTGAUGE), 1000);
    EXPECT_EQ(headless::ControlText(kOutWindow, ID_OUTPROGRESS), "5 of 5 written");
    const std::vector<std::string> boxes = Texts("ShowMessage");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].rfind("5 files written to\n\n'" + Home("out") + "'\n\nin ", 0), 0u) << boxes[0];
    EXPECT_TRUE(NewWarnings().empty());
  }
}

// Songs marked played are skipped, as the File Output window says before Play; with
// Loop List on the conversion still ends at the list's end, and a song that cannot be
// converted is counted in the summary while the others are written.
TEST_F(FileConversion, TheRulesShownBeforePlayAreTheOnesApplied) {
  for (int jobs : {1, 4}) {
    SCOPED_TRACE(jobs);
    std::vector<std::string> songs = Prepare(6, jobs, 20000, "list" + std::to_string(jobs));
    for (const auto& e : fs::directory_iterator(Home("out"))) fs::remove(e.path());
    std::ofstream(songs[4], std::ios::trunc) << "RIFF";  // no WAV any more
    l_songrec = {1, 0, 1, 0, 0, 0};
    g_nplayed = 2;
    Mark();
    SetLoopList(1);
    EXPECT_EQ(headless::ControlText(kOutWindow, ID_OUTPLAN),
              "Play writes the 4 songs of the list not yet played; 2 marked played are skipped "
              "(Zero List includes them). It stops at the list's end.");
    Session s = Play();
    ASSERT_TRUE(s.finished);
    EXPECT_EQ(Written(), (std::vector<std::string>{"song1.wav.wav", "song3.wav.wav", "song5.wav.wav"}));
    for (int i : {1, 3, 5}) EXPECT_TRUE(Whole(songs, i)) << i;
    EXPECT_EQ(SavedMarks(), (std::vector<uint16_t>{1, 1, 1, 1, jobs == 1 ? uint16_t{1} : uint16_t{0}, 1}));
    const std::vector<std::string> boxes = Texts("ShowMessage");
    ASSERT_EQ(boxes.size(), 1u) << "no question to overwrite, one summary";
    EXPECT_NE(boxes[0].find("3 files written"), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find("1 song failed (see the log)."), std::string::npos) << boxes[0];
    EXPECT_TRUE(NewWarnings().empty());
  }
  SetSinglePlay(1);
  EXPECT_EQ(headless::ControlText(kOutWindow, ID_OUTPLAN),
            "Single Play is on: Play writes only the current song. Turn it off to write the list.");
}

// Files already there are replaced only after one question; No writes nothing.
TEST_F(FileConversion, ExistingFilesAreReplacedAfterOneQuestion) {
  std::vector<std::string> songs = Prepare(3, 3);
  for (int i : {0, 2}) std::ofstream(Out(i)) << "old";
  headless::ScriptMessageAnswer(SV_NO);
  Mark();
  Session s = Play();
  ASSERT_TRUE(s.finished);
  std::vector<std::string> boxes = Texts("ShowMessage");
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "2 output files already exist and will be overwritten, among them\n\n'" + Out(0) + "'");
  EXPECT_EQ(Written().size(), 2u);
  EXPECT_EQ(fs::file_size(Out(0)), 3u);

  headless::ScriptMessageAnswer(SV_YES);
  s = Play();
  ASSERT_TRUE(s.finished);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Whole(songs, i)) << i;
}

// Stop while songs convert: every file left is whole and its song marked, the others
// have no file and no mark, and no summary box comes.
TEST_F(FileConversion, StopLeavesOnlyWholeFiles) {
  std::vector<std::string> songs = Prepare(8, 3, 400000);
  Mark();
  Session s = Play([](Session&) {
    if (g_playstate == kPlayConverting && g_stopall == 0) StopCommand();
  });
  ASSERT_TRUE(s.finished);
  EXPECT_FALSE(ConversionRuns());
  const std::vector<uint16_t> marks = SavedMarks();
  ASSERT_EQ(marks.size(), 8u);
  int written = 0;
  for (int i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(fs::exists(Out(i)), marks[i] != 0);
    if (marks[i] != 0) {
      EXPECT_TRUE(Whole(songs, i));
      ++written;
    }
  }
  EXPECT_LT(written, 8);
  EXPECT_TRUE(Texts("ShowMessage").empty());
  EXPECT_NE(LogText().find("Conversion stopped: " + std::to_string(written) + " files written"),
            std::string::npos);
}

}  // namespace
