/*
 * Owns the player's one output stage and works out the file a song is written to. The short
 * functions forward to PlayerOutput, whose stage needs svAllocBuffers before a song can use its
 * buffers. For file output, MakeOutputFileName finds the folder by type, checks that it exists,
 * builds the path with OutputFilePath, gives it to the stage and clears away an old file once the
 * user agrees.
 */
#include "engine/player_output.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "core/player_state.h"
#include "core/text_format.h"
#include "engine/effects_settings.h"
#include "output/file_output.h"
#include "output/output_buffers.h"
#include "output/output_stage.h"
#include "output/sound_channel.h"
#include "platform/app_paths.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "platform/paths_limits.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"
#include "songlist/list_file.h"

namespace {

constexpr std::size_t kNameMax = 255;     // bytes of a file name on Linux
// Leaves 5 bytes for the extension within kNameMax.
constexpr std::size_t kNameCut = 250;     // a longer name is cut to this many bytes

// The longest prefix of name of at most max bytes that ends on a UTF-8 character boundary.
std::size_t Utf8Cut(const std::string& name, std::size_t max) {
  if (name.size() <= max) return name.size();
  // name[n] is the first byte dropped. While it is a continuation byte the cut moves back, so a
  // three-byte character at bytes 249 to 251 with max 250 is dropped whole and 249 bytes stay.
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return n;
}

}  // namespace

OutputStage& PlayerOutput() {
  // Never destroyed: the sound device's thread may still report a block while the
  // process ends.
  static OutputStage& stage = *new OutputStage(
      OutputTarget::Player(), StageOwnerWords{&g_stopall, &g_sndpaused, &g_fxchanged});
  return stage;
}

int svAllocBuffers() {
  // g_state.output is set only once the stage has its buffers.
  if (PlayerOutput().SetUp() != 0) return 1;
  g_state.output = &PlayerOutput();
  return 0;
}

void svFreeBuffers() {
  PlayerOutput().TearDown();
}

void svOutputClose(int wait) { PlayerOutput().Close(wait); }

void svOutputHold() { PlayerOutput().Hold(); }

void svOutputFinish() { PlayerOutput().Finish(); }

int svOutputFileTakeFailure(std::string* file) { return PlayerOutput().TakeFileFailure(file); }

bool svOutputDeviceTakeFailure(std::string* text) {
  return PlayerOutput().TakeDeviceFailure(text);
}

bool svOutputFileIsOpen() { return PlayerOutput().FileIsOpen(); }

void FileOutResetFormats() { PlayerOutput().ResetFile(); }

bool OutputFolderExists(const std::string& folder) {
  if (svDirExists(folder.c_str())) return true;
  ShowWarning(StrFormat("File output folder does not exist:\n\n '%s'", folder.c_str()).c_str());
  return false;
}

std::string OutputFolderOfType(int type) {
  const char* slotfolder = g_sets.outputs[kOutputSlotOfType[type]].folder;
  // The bounded length copes with a folder that fills its whole field without a terminating zero.
  std::string folder(slotfolder, strnlen(slotfolder, kRecordPathSize));
  if (folder.empty()) folder = g_fileoutdir;
  return folder;
}

int OutputFilePath(const std::string& folder, std::string name, int type, std::string* path) {
  // Characters that would make a folder out of the name, or are not wanted in one.
  for (char& c : name)
    if (c == ':' || c == '\\' || c == '/') c = '_';
  std::string ext = OutputExtension(type);
  // With a 4-byte extension, a 251-byte name just fits and a 252-byte one is cut to at most 250.
  if (name.size() + ext.size() > kNameMax) name.resize(Utf8Cut(name, kNameCut));
  *path = folder;
  if (path->empty() || path->back() != kPathSep) *path += kPathSep;
  *path += name;
  *path += ext;
  // The path must stay below kPathCapacity to leave room for the terminating zero in buffers of
  // that size.
  if (path->size() >= static_cast<std::size_t>(kPathCapacity)) {
    svLog("MakeOutputFileName output path too long '%s'", path->c_str());
    return 1;
  }
  return 0;
}

SongMetadata FileSongMetadata(SongMetadata meta, double gain) {
  // PlayerSongGainOf and FileOutputSongGain return exactly 1.0 when no gain applies, so the plain
  // comparison is enough. The peaks go too, as they describe the samples before the gain.
  if (gain != 1.0) meta.trackgain = meta.trackpeak = meta.albumgain = meta.albumpeak = "";
  return meta;
}

void svOutputSongMetadata(SongMetadata meta, double gain, bool tofile) {
  PlayerOutput().SetSongMetadata(tofile ? FileSongMetadata(std::move(meta), gain) : SongMetadata{});
}

int MakeOutputFileName() {
  int type = svSetLoad(g_sets.output);
  // The range check must come before OutputFolderOfType, which uses the type as a table index
  // unchecked.
  if (type < kOutputOgg || type > kOutputAif) {
    svLog("MakeOutputFileName bad output type %d", type);
    return 1;
  }
  const std::string folder = OutputFolderOfType(type);
  if (!OutputFolderExists(folder)) return 1;
  if (g_curloaded < 0 || g_curloaded >= kMaxLoaded) {
    svLog("MakeOutputFileName bad loaded song index %d", g_curloaded);
    return 1;
  }
  const char* display = g_loadednames[g_curloaded];
  std::string path;
  if (OutputFilePath(folder, std::string(display, strnlen(display, kPathCapacity)), type, &path) != 0)
    return 1;
  PlayerOutput().SetOutputFile(path);
  if (svFileExists(path.c_str())) {
    // This must come before the question and the delete: the path can lead to the song being
    // played, and deleting it would destroy the source.
    if (SameFile(path.c_str(), g_loadedpaths[g_curloaded])) {
      svLog("MakeOutputFileName output file is the song itself '%s'", path.c_str());
      return 1;
    }
    std::string question =
        StrFormat("Output file already exists and will be overwritten\n\n'%s'", path.c_str());
    // Any answer but yes skips the song and leaves the old file as it is.
    if (ShowMessage(question.c_str(), "CONTINUE ?", SV_YES_NO | SV_ICON_QUESTION) != SV_YES)
      return 1;
    if (svunlink(path.c_str()) != 0) {
      svLog("MakeOutputFileName failed to delete '%s'", path.c_str());
      return 1;
    }
  }
  return 0;
}
