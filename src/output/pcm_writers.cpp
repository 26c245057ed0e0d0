// The WAV and AIFF writers: a header with placeholder sizes, the blocks as they come,
// and the sizes patched when the file is closed. Both formats hold 32-bit sizes, so a
// block that would take the file past 4 GiB is refused and the file stays valid.
#include <cstring>

#include "core/player_state.h"
#include "output/file_output.h"
#include "platform/log.h"

namespace {

constexpr uint64_t kMaxChunkSize = 0xFFFFFFFFu;
constexpr uint8_t kUnknownSize[4] = {0xFF, 0xFF, 0xFF, 0xFF};

struct WavState {
  uint64_t riffsize = 0;  // file length - 8, the pad byte included
  uint64_t datasize = 0;  // bytes of samples
  long dataoffset = 0;    // file offset of the "data" chunk
} g_wav;

struct AifState {
  uint64_t formsize = 0;  // file length - 8, the pad byte included
  uint64_t ssndsize = 0;  // 8 + bytes of samples
  uint64_t frames = 0;    // sample frames
  long commoffset = 0;    // file offset of the "COMM" chunk
  long ssndoffset = 0;    // file offset of the "SSND" chunk
} g_aif;

void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void PutLe32(uint8_t* p, uint32_t v) {
  PutLe16(p, v);
  PutLe16(p + 2, v >> 16);
}
void PutBe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
void PutBe32(uint8_t* p, uint32_t v) {
  PutBe16(p, v >> 16);
  PutBe16(p + 2, v);
}

bool Put(const void* data, std::size_t n) {
  return std::fwrite(data, 1, n, g_outputfilefp) == n;
}

int Patch(const char* fn, long offset, uint32_t value, bool bigendian) {
  uint8_t bytes[4];
  if (bigendian)
    PutBe32(bytes, value);
  else
    PutLe32(bytes, value);
  if (g_outputfilefp == nullptr || std::fseek(g_outputfilefp, offset, SEEK_SET) != 0) {
    svLog("%s fseek '%s'", fn, g_outputfilename.c_str());
    return 1;
  }
  if (!Put(bytes, 4)) {
    svLog("%s fwrite '%s'", fn, g_outputfilename.c_str());
    return 1;
  }
  if (std::fseek(g_outputfilefp, 0, SEEK_END) != 0) {
    svLog("%s fseek '%s'", fn, g_outputfilename.c_str());
    return 1;
  }
  return 0;
}

// Writes the zero pad byte a chunk of odd size needs and counts it in the file size.
int PadOddChunk(const char* fn, uint64_t chunksize, uint64_t& filesize) {
  if ((chunksize & 1) == 0) return 0;
  if (std::fputc(0, g_outputfilefp) == EOF) {
    svLog("%s fputc '%s'", fn, g_outputfilename.c_str());
    return 1;
  }
  filesize += 1;
  return 0;
}

}  // namespace

int patch_int32(long offset, uint32_t value) { return Patch("patch_int32", offset, value, true); }

int patch_int32w(long offset, uint32_t value) {
  return Patch("patch_int32w", offset, value, false);
}

void AiffRateBytes(uint32_t rate, uint8_t out[10]) {
  std::memset(out, 0, 10);
  if (rate == 0) return;
  int e = 31;
  while ((rate >> e) == 0) --e;
  PutBe16(out, static_cast<uint32_t>(16383 + e));
  PutBe32(out + 2, rate << (31 - e));
}

// ---- WAV -----------------------------------------------------------------------------

int OpenWriteWav() {
  g_wav = WavState{};
  uint8_t riff[12];
  std::memcpy(riff, "RIFF", 4);
  std::memcpy(riff + 4, kUnknownSize, 4);
  std::memcpy(riff + 8, "WAVE", 4);
  uint32_t rate = static_cast<uint32_t>(g_state.samplerate.load());
  uint8_t fmt[24];
  std::memcpy(fmt, "fmt ", 4);
  PutLe32(fmt + 4, 16);
  PutLe16(fmt + 8, 1);   // PCM
  PutLe16(fmt + 10, 2);  // channels
  PutLe32(fmt + 12, rate);
  PutLe32(fmt + 16, rate * 4);
  PutLe16(fmt + 20, 4);   // block alignment
  PutLe16(fmt + 22, 16);  // bits per sample
  uint8_t data[8];
  std::memcpy(data, "data", 4);
  std::memcpy(data + 4, kUnknownSize, 4);
  bool ok = Put(riff, sizeof riff);
  g_wav.riffsize = 4;
  ok = ok && Put(fmt, sizeof fmt);
  g_wav.riffsize += sizeof fmt;
  g_wav.dataoffset = std::ftell(g_outputfilefp);
  ok = ok && g_wav.dataoffset >= 0 && Put(data, sizeof data);
  g_wav.riffsize += sizeof data;
  if (!ok) {
    svLog("OpenWriteWav fwrite '%s'", g_outputfilename.c_str());
    return 1;
  }
  return 0;
}

int WriteWav(int16_t* block, int frames, int bytes) {
  (void)frames;
  uint64_t n = static_cast<uint64_t>(bytes);
  uint64_t data = g_wav.datasize + n;
  if (g_wav.riffsize + n + (data & 1) > kMaxChunkSize) {
    svLog("WriteWav 4 GiB size limit reached '%s'", g_outputfilename.c_str());
    return 1;
  }
  if (!Put(block, n)) {
    svLog("WriteWav fwrite error");
    return 1;
  }
  g_wav.datasize = data;
  g_wav.riffsize += n;
  return 0;
}

int CloseWriteWav() {
  if (PadOddChunk("CloseWriteWav", g_wav.datasize, g_wav.riffsize) != 0) return 1;
  int r = patch_int32w(g_wav.dataoffset + 4, static_cast<uint32_t>(g_wav.datasize));
  r |= patch_int32w(4, static_cast<uint32_t>(g_wav.riffsize));
  return r;
}

// ---- AIFF ----------------------------------------------------------------------------

int OpenWriteAif() {
  g_aif = AifState{};
  uint8_t form[12];
  std::memcpy(form, "FORM", 4);
  std::memcpy(form + 4, kUnknownSize, 4);
  std::memcpy(form + 8, "AIFF", 4);
  uint8_t comm[26];
  std::memcpy(comm, "COMM", 4);
  PutBe32(comm + 4, 18);
  PutBe16(comm + 8, 2);  // channels
  std::memcpy(comm + 10, kUnknownSize, 4);
  PutBe16(comm + 14, 16);  // bits per sample
  AiffRateBytes(static_cast<uint32_t>(g_state.samplerate.load()), comm + 16);
  uint8_t ssnd[16] = {};
  std::memcpy(ssnd, "SSND", 4);
  std::memcpy(ssnd + 4, kUnknownSize, 4);
  bool ok = Put(form, sizeof form);
  g_aif.formsize = 4;
  g_aif.commoffset = std::ftell(g_outputfilefp);
  ok = ok && g_aif.commoffset >= 0 && Put(comm, sizeof comm);
  g_aif.formsize += sizeof comm;
  g_aif.ssndoffset = std::ftell(g_outputfilefp);
  ok = ok && g_aif.ssndoffset >= 0 && Put(ssnd, sizeof ssnd);
  g_aif.formsize += sizeof ssnd;
  g_aif.ssndsize = 8;
  if (!ok) {
    svLog("OpenWriteAif fwrite '%s'", g_outputfilename.c_str());
    return 1;
  }
  return 0;
}

int WriteAif(int16_t* block, int frames, int bytes) {
  uint64_t n = static_cast<uint64_t>(bytes);
  uint64_t ssnd = g_aif.ssndsize + n;
  if (g_aif.formsize + n + (ssnd & 1) > kMaxChunkSize) {
    svLog("WriteAif 4 GiB size limit reached '%s'", g_outputfilename.c_str());
    return 1;
  }
  for (int s = 0; s < bytes / 2; ++s) {
    auto v = static_cast<uint16_t>(block[s]);
    block[s] = static_cast<int16_t>(static_cast<uint16_t>((v >> 8) | (v << 8)));
  }
  if (!Put(block, n)) {
    svLog("WriteAif fwrite error");
    return 1;
  }
  g_aif.frames += static_cast<uint64_t>(frames);
  g_aif.formsize += n;
  g_aif.ssndsize = ssnd;
  return 0;
}

int CloseWriteAif() {
  if (PadOddChunk("CloseWriteAif", g_aif.ssndsize, g_aif.formsize) != 0) return 1;
  int r = patch_int32(g_aif.commoffset + 10, static_cast<uint32_t>(g_aif.frames));
  r |= patch_int32(g_aif.ssndoffset + 4, static_cast<uint32_t>(g_aif.ssndsize));
  r |= patch_int32(4, static_cast<uint32_t>(g_aif.formsize));
  return r;
}

void FileOutPretendWrittenForTest(uint64_t databytes) {
  g_wav.datasize += databytes;
  g_wav.riffsize += databytes;
  g_aif.ssndsize += databytes;
  g_aif.formsize += databytes;
  g_aif.frames += databytes / 4;
}
