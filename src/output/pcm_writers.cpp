// The WAV and AIFF writers: a header with placeholder sizes, the blocks as they come,
// and the sizes patched when the file is closed. Both formats hold 32-bit sizes, so a
// block that would take the file past 4 GiB is refused and the file stays valid.
#include <cstring>

#include "output/file_output.h"
#include "platform/log.h"

namespace {

// Held in 64 bits, so the sums compared with it in WriteWav and WriteAif cannot wrap round at 32
// bits first.
constexpr uint64_t kMaxChunkSize = 0xFFFFFFFFu;
// Stands in every size field until the close patches it. All four bytes are equal, so it serves
// both byte orders.
constexpr uint8_t kUnknownSize[4] = {0xFF, 0xFF, 0xFF, 0xFF};

void PutLe16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
// PutLe16 keeps only the low 16 bits of what it gets, so v can be passed whole: 0x12345678 becomes
// 78 56 34 12.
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

// A short write counts as a failure, though part of the data may then be in the file.
bool Put(FileOutput& f, const void* data, std::size_t n) {
  return std::fwrite(data, 1, n, f.fp) == n;
}

// Overwrites four bytes at offset, counted from the start of the file, and logs under the name of
// the calling function. A file that is not open fails like a failed seek.
int Patch(FileOutput& f, const char* fn, long offset, uint32_t value, bool bigendian) {
  uint8_t bytes[4];
  if (bigendian)
    PutBe32(bytes, value);
  else
    PutLe32(bytes, value);
  if (f.fp == nullptr || std::fseek(f.fp, offset, SEEK_SET) != 0) {
    svLog("%s fseek '%s'", fn, f.name.c_str());
    return 1;
  }
  if (!Put(f, bytes, 4)) {
    svLog("%s fwrite '%s'", fn, f.name.c_str());
    return 1;
  }
  // Back to the end, so that whatever is written next is appended and does not land behind the
  // patched field.
  if (std::fseek(f.fp, 0, SEEK_END) != 0) {
    svLog("%s fseek '%s'", fn, f.name.c_str());
    return 1;
  }
  return 0;
}

// Writes the zero pad byte a chunk of odd size needs and counts it in the file size.
int PadOddChunk(FileOutput& f, const char* fn, uint64_t chunksize, uint64_t& filesize) {
  if ((chunksize & 1) == 0) return 0;
  if (std::fputc(0, f.fp) == EOF) {
    svLog("%s fputc '%s'", fn, f.name.c_str());
    return 1;
  }
  // The pad byte counts in the enclosing RIFF or FORM size only; the chunk's own size field keeps
  // the odd number.
  filesize += 1;
  return 0;
}

}  // namespace

int patch_int32(FileOutput& f, long offset, uint32_t value) {
  return Patch(f, "patch_int32", offset, value, true);
}

int patch_int32w(FileOutput& f, long offset, uint32_t value) {
  return Patch(f, "patch_int32w", offset, value, false);
}

// Builds the 80-bit extended float AIFF uses for its rate: a 16-bit exponent biased by 16383, then
// a mantissa whose leading one is stored. For 44100 the highest set bit is 15, so the exponent is
// 16398 (0x400E) and the mantissa starts with AC 44 00 00. The last four bytes stay zero, as a
// 32-bit rate never reaches them.
void AiffRateBytes(uint32_t rate, uint8_t out[10]) {
  std::memset(out, 0, 10);
  // Zero is stored as ten zero bytes; the search for the highest set bit below would find none.
  if (rate == 0) return;
  int e = 31;
  while ((rate >> e) == 0) --e;
  PutBe16(out, static_cast<uint32_t>(16383 + e));
  PutBe32(out + 2, rate << (31 - e));
}

// ---- WAV -----------------------------------------------------------------------------

int OpenWriteWav(FileOutput& f) {
  FileOutput::Wav& w = f.wav;
  // Clears the counts of the song before, which the size limit and the close would otherwise
  // include.
  w = FileOutput::Wav{};
  uint8_t riff[12];
  std::memcpy(riff, "RIFF", 4);
  std::memcpy(riff + 4, kUnknownSize, 4);
  std::memcpy(riff + 8, "WAVE", 4);
  uint32_t rate = static_cast<uint32_t>(f.rate);
  uint8_t fmt[24];
  std::memcpy(fmt, "fmt ", 4);
  PutLe32(fmt + 4, 16);
  PutLe16(fmt + 8, 1);   // PCM
  PutLe16(fmt + 10, 2);  // channels
  PutLe32(fmt + 12, rate);
  // Bytes per second: two channels of two bytes each, so 44100 gives 176400.
  PutLe32(fmt + 16, rate * 4);
  PutLe16(fmt + 20, 4);   // block alignment
  PutLe16(fmt + 22, 16);  // bits per sample
  uint8_t data[8];
  std::memcpy(data, "data", 4);
  std::memcpy(data + 4, kUnknownSize, 4);
  bool ok = Put(f, riff, sizeof riff);
  // The RIFF size leaves out the first 8 bytes of the file, so only "WAVE" counts from the first
  // write. With the two chunk headers it reaches 36 for a 44-byte header.
  w.riffsize = 4;
  ok = ok && Put(f, fmt, sizeof fmt);
  w.riffsize += sizeof fmt;
  // Remembered for the close, which patches the data size 4 bytes further on.
  w.dataoffset = std::ftell(f.fp);
  ok = ok && w.dataoffset >= 0 && Put(f, data, sizeof data);
  w.riffsize += sizeof data;
  if (!ok) {
    svLog("OpenWriteWav fwrite '%s'", f.name.c_str());
    return 1;
  }
  return 0;
}

int WriteWav(FileOutput& f, int16_t* block, int frames, int bytes) {
  (void)frames;
  FileOutput::Wav& w = f.wav;
  uint64_t n = static_cast<uint64_t>(bytes);
  uint64_t data = w.datasize + n;
  // Checked before anything is written, so a refused block leaves file and counts in step. The
  // last term reserves room for the pad byte an odd data size will need. As riffsize is larger
  // than datasize, this one test covers both fields.
  if (w.riffsize + n + (data & 1) > kMaxChunkSize) {
    svLog("WriteWav 4 GiB size limit reached '%s'", f.name.c_str());
    return 1;
  }
  if (!Put(f, block, n)) {
    svLog("WriteWav fwrite error");
    return 1;
  }
  // Counted only after a complete write, so after a failure the sizes still describe the blocks
  // before it.
  w.datasize = data;
  w.riffsize += n;
  return 0;
}

int CloseWriteWav(FileOutput& f) {
  FileOutput::Wav& w = f.wav;
  // Must come before the patches: it appends at the current position, the end of the file, and may
  // raise the RIFF size patched below.
  if (PadOddChunk(f, "CloseWriteWav", w.datasize, w.riffsize) != 0) return 1;
  int r = patch_int32w(f, w.dataoffset + 4, static_cast<uint32_t>(w.datasize));
  // The second patch is tried even when the first one failed; either failure makes the result 1.
  r |= patch_int32w(f, 4, static_cast<uint32_t>(w.riffsize));
  return r;
}

// ---- AIFF ----------------------------------------------------------------------------

int OpenWriteAif(FileOutput& f) {
  FileOutput::Aif& a = f.aif;
  a = FileOutput::Aif{};
  uint8_t form[12];
  std::memcpy(form, "FORM", 4);
  std::memcpy(form + 4, kUnknownSize, 4);
  std::memcpy(form + 8, "AIFF", 4);
  uint8_t comm[26];
  std::memcpy(comm, "COMM", 4);
  // 2 bytes of channels, 4 of frame count, 2 of sample size and 10 of rate.
  PutBe32(comm + 4, 18);
  PutBe16(comm + 8, 2);  // channels
  std::memcpy(comm + 10, kUnknownSize, 4);
  PutBe16(comm + 14, 16);  // bits per sample
  AiffRateBytes(static_cast<uint32_t>(f.rate), comm + 16);
  // The zeros also fill the two 4-byte fields after the size, SSND's offset and block size.
  uint8_t ssnd[16] = {};
  std::memcpy(ssnd, "SSND", 4);
  std::memcpy(ssnd + 4, kUnknownSize, 4);
  bool ok = Put(f, form, sizeof form);
  a.formsize = 4;
  a.commoffset = std::ftell(f.fp);
  ok = ok && a.commoffset >= 0 && Put(f, comm, sizeof comm);
  a.formsize += sizeof comm;
  a.ssndoffset = std::ftell(f.fp);
  ok = ok && a.ssndoffset >= 0 && Put(f, ssnd, sizeof ssnd);
  a.formsize += sizeof ssnd;
  // The SSND size includes those two fields, so it starts at 8 before any sound is written.
  a.ssndsize = 8;
  if (!ok) {
    svLog("OpenWriteAif fwrite '%s'", f.name.c_str());
    return 1;
  }
  return 0;
}

int WriteAif(FileOutput& f, int16_t* block, int frames, int bytes) {
  FileOutput::Aif& a = f.aif;
  uint64_t n = static_cast<uint64_t>(bytes);
  uint64_t ssnd = a.ssndsize + n;
  if (a.formsize + n + (ssnd & 1) > kMaxChunkSize) {
    svLog("WriteAif 4 GiB size limit reached '%s'", f.name.c_str());
    return 1;
  }
  // AIFF samples are big-endian, so each one is swapped in place: 0x1234 becomes 0x3412. The
  // caller's block stays swapped afterwards and no longer holds playable samples for the host.
  for (int s = 0; s < bytes / 2; ++s) {
    auto v = static_cast<uint16_t>(block[s]);
    block[s] = static_cast<int16_t>(static_cast<uint16_t>((v >> 8) | (v << 8)));
  }
  if (!Put(f, block, n)) {
    svLog("WriteAif fwrite error");
    return 1;
  }
  a.frames += static_cast<uint64_t>(frames);
  a.formsize += n;
  a.ssndsize = ssnd;
  return 0;
}

int CloseWriteAif(FileOutput& f) {
  FileOutput::Aif& a = f.aif;
  if (PadOddChunk(f, "CloseWriteAif", a.ssndsize, a.formsize) != 0) return 1;
  // The frame count lies behind the 8-byte chunk header and the 2 bytes of channels.
  int r = patch_int32(f, a.commoffset + 10, static_cast<uint32_t>(a.frames));
  r |= patch_int32(f, a.ssndoffset + 4, static_cast<uint32_t>(a.ssndsize));
  r |= patch_int32(f, 4, static_cast<uint32_t>(a.formsize));
  return r;
}

// Raises the counts of both formats without writing anything, so the size limit can be reached
// without a 4 GiB file. Four bytes make one frame of 16-bit stereo.
void FileOutput::PretendWrittenForTest(uint64_t databytes) {
  wav.datasize += databytes;
  wav.riffsize += databytes;
  aif.ssndsize += databytes;
  aif.formsize += databytes;
  aif.frames += databytes / 4;
}
