#include "output/file_output.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/app_paths.h"
#include "core/player_state.h"
#include "platform/file_utils.h"
#include "platform/log.h"
#include "platform/paths_limits.h"
#include "screen/widget_access.h"
#include "settings/settings_record.h"

std::string g_outputfilename;
FILE* g_outputfilefp = nullptr;

namespace {

// The address of this byte, never dereferenced, marks a file owned by the FLAC encoder.
char g_flacmarker;
// The output type of the open file (its writer), 0 when none is open.
int g_outputfiletype = 0;
// Error number of the first failure writing the open file, 0 while none; and of the
// failed file last closed, with its name, until the engine takes it.
int g_outputfileerror = 0;
std::atomic<int> g_failederror{0};
std::string g_failedfile;

// Notes the first failure of the open file that the system reported (errno of the
// failed call). A writer's own limit (the 4 GiB of WAV and AIFF) leaves errno 0: that
// file is whole, only ended.
void NoteWriteFailure() {
  if (g_outputfileerror == 0) g_outputfileerror = errno;
}

constexpr std::size_t kNameMax = 255;     // bytes of a file name on Linux
constexpr std::size_t kNameCut = 250;     // a longer name is cut to this many bytes

// The longest prefix of name of at most max bytes that ends on a UTF-8 character boundary.
std::size_t Utf8Cut(const std::string& name, std::size_t max) {
  if (name.size() <= max) return name.size();
  std::size_t n = max;
  while (n > 0 && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  return n;
}

bool SameFile(const char* a, const char* b) {
  struct stat sa, sb;
  return stat(a, &sa) == 0 && stat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

std::string FormatText(const char* fmt, const std::string& arg) {
  int n = std::snprintf(nullptr, 0, fmt, arg.c_str());
  std::string text(static_cast<std::size_t>(n > 0 ? n : 0), '\0');
  std::snprintf(text.data(), text.size() + 1, fmt, arg.c_str());
  return text;
}

}  // namespace

FILE* const kFlacFileMarker = reinterpret_cast<FILE*>(&g_flacmarker);

const char* OutputExtension(int type) {
  switch (type) {
    case kOutputOgg: return ".ogg";
    case kOutputFlac: return ".flac";
    case kOutputWav: return ".wav";
    case kOutputAif: return ".aif";
    default: return "";
  }
}

int OggNominalBitrate(int index) {
  static constexpr int kRates[14] = {32000,  40000,  48000,  56000,  64000,  80000,  96000,
                                     112000, 128000, 160000, 192000, 224000, 256000, 320000};
  return index >= 0 && index < 14 ? kRates[index] : 128000;
}

int MakeOutputFileName() {
  int type = svSetLoad(g_sets.output);
  if (type < kOutputOgg || type > kOutputAif) {
    svLog("MakeOutputFileName bad output type %d", type);
    return 1;
  }
  const char* slotfolder = g_sets.outputs[kOutputSlotOfType[type]].folder;
  std::string folder(slotfolder, strnlen(slotfolder, kRecordPathSize));
  if (folder.empty()) folder = g_fileoutdir;
  if (!svDirExists(folder.c_str())) {
    ShowWarning(FormatText("File output folder does not exist:\n\n '%s'", folder).c_str());
    return 1;
  }
  if (g_curloaded < 0 || g_curloaded >= kMaxLoaded) {
    svLog("MakeOutputFileName bad loaded song index %d", g_curloaded);
    return 1;
  }
  const char* display = g_loadednames[g_curloaded];
  std::string name(display, strnlen(display, kPathCapacity));
  // Characters that would make a folder out of the name, or are not wanted in one.
  for (char& c : name)
    if (c == ':' || c == '\\' || c == '/') c = '_';
  std::string ext = OutputExtension(type);
  if (name.size() + ext.size() > kNameMax) name.resize(Utf8Cut(name, kNameCut));
  std::string path = folder;
  if (path.empty() || path.back() != kPathSep) path += kPathSep;
  path += name;
  path += ext;
  if (path.size() >= static_cast<std::size_t>(kPathCapacity)) {
    svLog("MakeOutputFileName output path too long '%s'", path.c_str());
    return 1;
  }
  g_outputfilename = path;
  if (svFileExists(path.c_str())) {
    if (SameFile(path.c_str(), g_loadedpaths[g_curloaded])) {
      svLog("MakeOutputFileName output file is the song itself '%s'", path.c_str());
      return 1;
    }
    std::string question =
        FormatText("Output file already exists and will be overwritten\n\n'%s'", path);
    if (ShowMessage(question.c_str(), "CONTINUE ?", SV_YES_NO | SV_ICON_QUESTION) != SV_YES)
      return 1;
    if (svunlink(path.c_str()) != 0) {
      svLog("MakeOutputFileName failed to delete '%s'", path.c_str());
      return 1;
    }
  }
  return 0;
}

int svOpenOutputFile() {
  int type = svSetLoad(g_sets.output);
  if (type < kOutputOgg || type > kOutputAif) {
    svLog("svOpenOutputFile bad output type %d", type);
    return 1;
  }
  if (type == kOutputFlac) {
    g_outputfilefp = kFlacFileMarker;  // the encoder opens the file itself
  } else {
    g_outputfilefp = svfopen(g_outputfilename.c_str(), "w+b");
    if (g_outputfilefp == nullptr) {
      svLog("svOpenOutputFile svfopen '%s'", g_outputfilename.c_str());
      return 1;
    }
  }
  g_outputfiletype = type;
  g_outputfileerror = 0;
  errno = 0;
  int r = 1;
  switch (type) {
    case kOutputOgg: r = OpenWriteOgg(); break;
    case kOutputFlac: r = OpenWriteFlac(); break;
    case kOutputWav: r = OpenWriteWav(); break;
    case kOutputAif: r = OpenWriteAif(); break;
  }
  if (r != 0) {
    if (errno == 0) errno = EIO;  // a file that did not open is no file: it goes
    NoteWriteFailure();
    svCloseOutputFile();
    return 1;
  }
  return 0;
}

int svOutputToFile(int16_t* block, int frames, int bytes, int index) {
  (void)index;
  if (g_outputfilefp == nullptr) {
    svLog("svOutputToFile error null g_outputfilefp");
    return 1;
  }
  errno = 0;
  int r = 1;
  switch (g_outputfiletype) {
    case kOutputOgg: r = WriteOgg(block, frames, bytes); break;
    case kOutputFlac: r = WriteFlac(block, frames, bytes); break;
    case kOutputWav: r = WriteWav(block, frames, bytes); break;
    case kOutputAif: r = WriteAif(block, frames, bytes); break;
  }
  if (r != 0) NoteWriteFailure();
  return r;
}

int svCloseOutputWriter() {
  errno = 0;
  int r = 0;
  switch (g_outputfiletype) {
    case kOutputOgg: r = CloseWriteOgg(); break;
    case kOutputFlac: r = CloseWriteFlac(); break;
    case kOutputWav: r = CloseWriteWav(); break;
    case kOutputAif: r = CloseWriteAif(); break;
  }
  if (r != 0) NoteWriteFailure();
  return r;
}

int svCloseOutputFile() {
  if (g_outputfilefp == nullptr) {
    svLog("svCloseOutputFile file not open '%s'", g_outputfilename.c_str());
    return 1;
  }
  FILE* fp = g_outputfilefp;
  g_outputfilefp = nullptr;
  g_outputfiletype = 0;
  int r = 0;
  if (fp != kFlacFileMarker && std::fclose(fp) != 0) {
    svLog("svCloseOutputFile fclose errno=%d on '%s'", errno, g_outputfilename.c_str());
    NoteWriteFailure();
    r = 1;
  }
  if (g_outputfileerror != 0) {
    // A file that could not be written whole is no conversion of the song: it goes.
    if (svunlink(g_outputfilename.c_str()) != 0 && errno != ENOENT)
      svLog("svCloseOutputFile svunlink errno=%d on '%s'", errno, g_outputfilename.c_str());
    svLog("svCloseOutputFile write failed errno=%d, partial file removed '%s'",
          g_outputfileerror, g_outputfilename.c_str());
    g_failedfile = g_outputfilename;
    g_failederror.store(g_outputfileerror);
    g_outputfileerror = 0;
    r = 1;
  }
  return r;
}

int svOutputFileTakeFailure(std::string* file) {
  int error = g_failederror.exchange(0);
  if (error != 0 && file != nullptr) *file = g_failedfile;
  return error;
}

bool svOutputFileIsOpen() { return g_outputfilefp != nullptr; }

void FileOutResetFormats() {
  g_outputfilename.clear();
  g_outputfilefp = nullptr;
  g_outputfiletype = 0;
  g_outputfileerror = 0;
  g_failederror = 0;
}
