/*
 * Checks the rule that picks the program's home folder. The choice depends only on a
 * HomeFolderFacts value, so each kind of start is tried by editing facts instead of installing
 * anything. Every case starts from BuildTree, changes what differs, and puts the same facts to
 * ChooseHomeFolder and HomeIsUserDataFolder, whose answers must agree. The last test reads the
 * real facts of the running process.
 */
#include "platform/home_folder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A build tree: a writable folder of the program that is no install's bin folder.
HomeFolderFacts BuildTree() {
  HomeFolderFacts f;
  f.programdir = "/work/sonivar/build/release";
  f.programdirwritable = true;
  f.installbindir = "/usr/local/bin";
  f.userhome = "/home/ann";
  return f;
}

TEST(HomeFolder, ChoiceForEachKindOfStart) {
  struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*change)(HomeFolderFacts&);
    const char* home;
    bool userdata;
  };
  // SONIVAR_HOME comes first. After it, any one sign of an install is enough for the user's data
  // folder: an installed tree, the install's bin folder or a folder that cannot be written.
  const Case cases[] = {
      {"build tree", [](HomeFolderFacts&) {}, "/work/sonivar/build/release", false},
      {"SONIVAR_HOME wins, trailing separators cut",
       [](HomeFolderFacts& f) { f.sonivarhome = "/tmp/h//"; }, "/tmp/h", false},
      {"SONIVAR_HOME wins over an installed program",
       [](HomeFolderFacts& f) {
         f.sonivarhome = "/tmp/h";
         f.installedtree = true;
       },
       "/tmp/h", false},
      {"installed tree (share/sonivar/README beside bin)",
       [](HomeFolderFacts& f) { f.installedtree = true; }, "/home/ann/.local/share/sonivar", true},
      {"the install's bin folder",
       [](HomeFolderFacts& f) { f.programdir = "/usr/local/bin"; },
       "/home/ann/.local/share/sonivar", true},
      {"the install's bin folder with a trailing separator",
       [](HomeFolderFacts& f) { f.installbindir = "/work/sonivar/build/release/"; },
       "/home/ann/.local/share/sonivar", true},
      {"a folder the user cannot write",
       [](HomeFolderFacts& f) { f.programdirwritable = false; },
       "/home/ann/.local/share/sonivar", true},
      {"XDG_DATA_HOME",
       [](HomeFolderFacts& f) {
         f.installedtree = true;
         f.xdgdatahome = "/data/ann/";
       },
       "/data/ann/sonivar", true},
      {"a relative XDG_DATA_HOME is ignored",
       [](HomeFolderFacts& f) {
         f.installedtree = true;
         f.xdgdatahome = "data";
       },
       "/home/ann/.local/share/sonivar", true},
      {"installed, neither XDG_DATA_HOME nor HOME",
       [](HomeFolderFacts& f) {
         f.installedtree = true;
         // With no base folder left the home is empty, yet it still counts as user data, so the
         // empty text must be checked separately.
         f.userhome.clear();
       },
       "", true},
      {"no install prefix known: a writable folder is ours",
       [](HomeFolderFacts& f) { f.installbindir.clear(); }, "/work/sonivar/build/release", false},
  };
  for (const Case& c : cases) {
    // Fresh facts for each case keep one change from reaching the next.
    HomeFolderFacts f = BuildTree();
    c.change(f);
    EXPECT_EQ(ChooseHomeFolder(f), c.home) << c.what;
    EXPECT_EQ(HomeIsUserDataFolder(f), c.userdata) << c.what;
  }
}

TEST(HomeFolder, FactsOfThisProcess) {
  HomeFolderFacts f;
  ASSERT_TRUE(ReadHomeFolderFacts(f));
  EXPECT_FALSE(f.programdir.empty());
  EXPECT_TRUE(f.programdirwritable);  // the test runs from its build tree
  // These expectations hold only while the test runs from a writable build folder, not from an
  // installed copy.
  EXPECT_FALSE(f.installedtree);
}

}  // namespace
