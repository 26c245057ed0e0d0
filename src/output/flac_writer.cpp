// The FLAC writer: libFLAC's stream encoder writes the file itself, with the library's
// defaults (2 channels, 16 bits) at the song's rate.
#include <FLAC/stream_encoder.h>

#include <new>
#include <vector>

#include "output/file_output.h"
#include "platform/log.h"

struct FlacWriter {
  FLAC__StreamEncoder* encoder = nullptr;  // exists only between open and close
  int state = 0;                           // the encoder's last state number
  // Samples widened to 32 bits; kept from block to block so writing allocates nothing.
  std::vector<FLAC__int32> wide;

  void DeleteEncoder() {
    FLAC__stream_encoder_delete(encoder);
    encoder = nullptr;
  }
};

void FlacWriterDelete::operator()(FlacWriter* w) const {
  if (w->encoder != nullptr) w->DeleteEncoder();
  delete w;
}

bool FileOutput::FlacEncoderExists() const { return flac && flac->encoder != nullptr; }

int OpenWriteFlac(FileOutput& f) {
  if (!f.flac) {
    f.flac.reset(new (std::nothrow) FlacWriter);
    if (!f.flac) {
      svLog("OpenWriteFlac FLAC__stream_encoder_new failed");
      return 1;
    }
  }
  FlacWriter& w = *f.flac;
  if (w.encoder != nullptr) {
    svLog("OpenWriteFlac l_flacencoder already opened");
    return 1;
  }
  w.encoder = FLAC__stream_encoder_new();
  if (w.encoder == nullptr) {
    svLog("OpenWriteFlac FLAC__stream_encoder_new failed");
    return 1;
  }
  // A failed open releases the encoder, so the next song can open one.
  if (!FLAC__stream_encoder_set_sample_rate(w.encoder, static_cast<uint32_t>(f.rate))) {
    svLog("OpenWriteFlac FLAC__stream_encoder_set_sample_rate failed");
    w.DeleteEncoder();
    return 1;
  }
  FLAC__StreamEncoderInitStatus status =
      FLAC__stream_encoder_init_file(w.encoder, f.path.c_str(), nullptr, nullptr);
  w.state = static_cast<int>(FLAC__stream_encoder_get_state(w.encoder));
  if (status != FLAC__STREAM_ENCODER_INIT_STATUS_OK) {
    svLog("OpenWriteFlac FLAC__stream_encoder_init_file failed, state=%d '%s'",
          static_cast<int>(status), f.name.c_str());
    w.DeleteEncoder();
    return 1;
  }
  return 0;
}

int WriteFlac(FileOutput& f, int16_t* block, int frames, int bytes) {
  (void)frames;
  if (!f.FlacEncoderExists()) {
    svLog("WriteFlac no encoder");
    return 1;
  }
  FlacWriter& w = *f.flac;
  std::size_t samples = static_cast<std::size_t>(bytes / 4) * 2;
  if (w.wide.size() < samples) {
    try {
      w.wide.resize(samples);
    } catch (const std::bad_alloc&) {
      w.state = static_cast<int>(FLAC__stream_encoder_get_state(w.encoder));
      svLog("WriteFlac SVMALLOC failed for %d bytes", bytes * 2);
      return 1;
    }
  }
  for (std::size_t s = 0; s < samples; ++s) w.wide[s] = block[s];
  if (!FLAC__stream_encoder_process_interleaved(w.encoder, w.wide.data(),
                                                static_cast<uint32_t>(bytes / 4))) {
    w.state = static_cast<int>(FLAC__stream_encoder_get_state(w.encoder));
    svLog("WriteFlac FLAC__stream_encoder_process_interleaved failed state=%d", w.state);
    return 1;
  }
  return 0;
}

int CloseWriteFlac(FileOutput& f) {
  if (!f.FlacEncoderExists()) return 0;
  FlacWriter& w = *f.flac;
  int r = 0;
  // Writes the last frames and the stream information, and closes the file.
  if (!FLAC__stream_encoder_finish(w.encoder)) {
    w.state = static_cast<int>(FLAC__stream_encoder_get_state(w.encoder));
    svLog("CloseWriteFlac FLAC__stream_encoder_finish failed state=%d '%s'", w.state,
          f.name.c_str());
    r = 1;
  }
  w.DeleteEncoder();
  return r;
}
