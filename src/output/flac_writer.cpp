// The FLAC writer: libFLAC's stream encoder writes the file itself, with the library's
// defaults (2 channels, 16 bits) at the song's rate.
#include <FLAC/stream_encoder.h>

#include <new>
#include <vector>

#include "core/player_state.h"
#include "output/file_output.h"
#include "platform/log.h"

namespace {

FLAC__StreamEncoder* l_flacencoder = nullptr;  // exists only between open and close
int l_flacstate = 0;                           // the encoder's last state number
// Samples widened to 32 bits; kept from block to block so writing allocates nothing.
std::vector<FLAC__int32> g_flacwide;

void DeleteEncoder() {
  FLAC__stream_encoder_delete(l_flacencoder);
  l_flacencoder = nullptr;
}

}  // namespace

bool FlacEncoderExists() { return l_flacencoder != nullptr; }

int OpenWriteFlac() {
  if (l_flacencoder != nullptr) {
    svLog("OpenWriteFlac l_flacencoder already opened");
    return 1;
  }
  l_flacencoder = FLAC__stream_encoder_new();
  if (l_flacencoder == nullptr) {
    svLog("OpenWriteFlac FLAC__stream_encoder_new failed");
    return 1;
  }
  // A failed open releases the encoder, so the next song can open one.
  if (!FLAC__stream_encoder_set_sample_rate(
          l_flacencoder, static_cast<uint32_t>(g_state.samplerate.load()))) {
    svLog("OpenWriteFlac FLAC__stream_encoder_set_sample_rate failed");
    DeleteEncoder();
    return 1;
  }
  FLAC__StreamEncoderInitStatus status =
      FLAC__stream_encoder_init_file(l_flacencoder, g_outputfilename.c_str(), nullptr, nullptr);
  l_flacstate = static_cast<int>(FLAC__stream_encoder_get_state(l_flacencoder));
  if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    svLog("OpenWriteFlac FLAC__stream_encoder_init_file failed, state=%d '%s'",
          static_cast<int>(status), g_outputfilename.c_str());
    DeleteEncoder();
    return 1;
  }
  return 0;
}

int WriteFlac(int16_t* block, int frames, int bytes) {
  (void)frames;
  if (l_flacencoder == nullptr) {
    svLog("WriteFlac no encoder");
    return 1;
  }
  std::size_t samples = static_cast<std::size_t>(bytes / 4) * 2;
  if (g_flacwide.size() < samples) {
    try {
      g_flacwide.resize(samples);
    } catch (const std::bad_alloc&) {
      l_flacstate = static_cast<int>(FLAC__stream_encoder_get_state(l_flacencoder));
      svLog("WriteFlac SVMALLOC failed for %d bytes", bytes * 2);
      return 1;
    }
  }
  for (std::size_t s = 0; s < samples; ++s) g_flacwide[s] = block[s];
  if (!FLAC__stream_encoder_process_interleaved(l_flacencoder, g_flacwide.data(),
                                                static_cast<uint32_t>(bytes / 4))) {
    l_flacstate = static_cast<int>(FLAC__stream_encoder_get_state(l_flacencoder));
    svLog("WriteFlac FLAC__stream_encoder_process_interleaved failed state=%d", l_flacstate);
    return 1;
  }
  return 0;
}

int CloseWriteFlac() {
  if (l_flacencoder == nullptr) return 0;
  int r = 0;
  // Writes the last frames and the stream information, and closes the file.
  if (!FLAC__stream_encoder_finish(l_flacencoder)) {
    l_flacstate = static_cast<int>(FLAC__stream_encoder_get_state(l_flacencoder));
    svLog("CloseWriteFlac FLAC__stream_encoder_finish failed state=%d '%s'", l_flacstate,
          g_outputfilename.c_str());
    r = 1;
  }
  DeleteEncoder();
  return r;
}
