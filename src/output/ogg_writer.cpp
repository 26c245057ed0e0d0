// The Ogg Vorbis writer: libvorbisenc in managed mode around a nominal bitrate, with the
// average bitrate management switched off (a variable bitrate), pages written by libogg.
#include <vorbis/vorbisenc.h>

#include <cstdlib>
#include <new>

#include "output/file_output.h"
#include "platform/log.h"

// The codec structs point into one another once set up (vd keeps vi, vb keeps vd), so the record
// lives on the heap and is never copied. While open is false they hold nothing that may be
// cleared.
struct OggWriter {
  vorbis_info vi;
  vorbis_comment vc;
  vorbis_dsp_state vd;
  vorbis_block vb;
  ogg_stream_state os;
  ogg_page og;
  ogg_packet op;
  int channels = 2;
  bool eos = false;   // a page carried the end-of-stream mark
  bool open = false;  // between a successful open and the close
};

namespace {

// A short count from fwrite, as on a full disk, makes this false; the body is not attempted once
// the header has failed.
bool PutPage(FILE* fp, const ogg_page& page) {
  return std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), fp) ==
             static_cast<std::size_t>(page.header_len) &&
         std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), fp) ==
             static_cast<std::size_t>(page.body_len);
}

// Analyses every block the encoder has ready and writes the pages they give. False when
// a page could not be written.
bool Encode(FILE* fp, OggWriter& w) {
  bool ok = true;
  while (vorbis_analysis_blockout(&w.vd, &w.vb) == 1) {
    vorbis_analysis(&w.vb, nullptr);
    vorbis_bitrate_addblock(&w.vb);
    while (vorbis_bitrate_flushpacket(&w.vd, &w.op) == 1) {
      ogg_stream_packetin(&w.os, &w.op);
      while (!w.eos && ogg_stream_pageout(&w.os, &w.og) != 0) {
        // PutPage stands before ok, so a failed page does not stop the later ones from being
        // tried, and the encoder is still drained. The page points into the stream's own memory
        // and must be written before the next libogg call.
        ok = PutPage(fp, w.og) && ok;
        if (ogg_page_eos(&w.og)) w.eos = true;
      }
    }
  }
  return ok;
}

// Releases in the reverse order of the set-up, because the block refers to the dsp state and that
// to vi.
void ClearAll(OggWriter& w) {
  ogg_stream_clear(&w.os);
  vorbis_block_clear(&w.vb);
  vorbis_dsp_clear(&w.vd);
  vorbis_comment_clear(&w.vc);
  vorbis_info_clear(&w.vi);
  w.open = false;
}

}  // namespace

void OggWriterDelete::operator()(OggWriter* w) const {
  if (w->open) ClearAll(*w);
  delete w;
}

int OpenWriteOgg(FileOutput& f) {
  if (!f.ogg) {
    f.ogg.reset(new (std::nothrow) OggWriter);
    if (!f.ogg) {
      svLog("OpenWriteOgg vorbis_encode_init_vbr error=%d '%s'", 1, f.name.c_str());
      return 1;
    }
  }
  OggWriter& w = *f.ogg;
  if (w.open) ClearAll(w);
  w.channels = f.options.oggmono == 0 ? 2 : 1;
  long bitrate = OggNominalBitrate(f.options.oggbitrate);
  long rate = f.rate;
  vorbis_info_init(&w.vi);
  // The -1 limits leave the maximum and minimum bitrate unset. The control call has to come
  // between the managed setup and setup_init, which fixes the encoder's settings.
  if (vorbis_encode_setup_managed(&w.vi, w.channels, rate, -1, bitrate, -1) != 0 ||
      vorbis_encode_ctl(&w.vi, OV_ECTL_RATEMANAGE2_SET, nullptr) != 0 ||
      vorbis_encode_setup_init(&w.vi) != 0) {
    svLog("OpenWriteOgg vorbis_encode_init_vbr error=%d '%s'", 1, f.name.c_str());
    // Only vi is initialised at this point, so ClearAll would touch structs that were never set
    // up.
    vorbis_info_clear(&w.vi);
    return 1;
  }
  vorbis_comment_init(&w.vc);
  vorbis_comment_add_tag(&w.vc, "ENCODER", "Sonivar " SV_VERSION_TEXT " / libVorbis 1.1.2");
  vorbis_analysis_init(&w.vd, &w.vi);
  vorbis_block_init(&w.vd, &w.vb);
  ogg_stream_init(&w.os, std::rand());
  w.open = true;
  w.eos = false;
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&w.vd, &w.vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&w.os, &header);
  ogg_stream_packetin(&w.os, &comments);
  ogg_stream_packetin(&w.os, &codebooks);
  // Flushing forces the three header packets out even on a part-filled page, so the audio starts
  // on a fresh page, as Vorbis requires.
  bool ok = true;
  while (ogg_stream_flush(&w.os, &w.og) != 0) ok = PutPage(f.fp, w.og) && ok;
  if (!ok) {
    svLog("OpenWriteOgg fwrite '%s'", f.name.c_str());
    ClearAll(w);
    return 1;
  }
  return 0;
}

int WriteOgg(FileOutput& f, int16_t* block, int frames, int bytes) {
  (void)frames;
  // Fewer than 4 bytes would make n 0, and vorbis_analysis_wrote takes 0 as the end of the stream.
  if (bytes < 4) {
    svLog("WriteOgg 0 bytes");
    return 1;
  }
  if (!f.ogg || !f.ogg->open) {
    svLog("WriteOgg encoder not open");
    return 1;
  }
  OggWriter& w = *f.ogg;
  int n = bytes / 4;
  float** buffer = vorbis_analysis_buffer(&w.vd, n);
  if (w.channels == 2) {
    for (int i = 0; i < n; ++i) {
      // Scales to -1.0 up to just under 1.0: -32768 gives -1.0, 16384 gives 0.5.
      buffer[0][i] = block[2 * i] / 32768.0f;
      buffer[1][i] = block[2 * i + 1] / 32768.0f;
    }
  } else {
    // Dividing the sum by 65536 takes the mean and scales in one step: 16384 and 0 give 0.25. The
    // sum is an int, so two full-scale samples cannot overflow.
    for (int i = 0; i < n; ++i) buffer[0][i] = (block[2 * i] + block[2 * i + 1]) / 65536.0f;
  }
  vorbis_analysis_wrote(&w.vd, n);
  if (!Encode(f.fp, w)) {
    svLog("WriteOgg fwrite error");
    return 1;
  }
  return 0;
}

int CloseWriteOgg(FileOutput& f) {
  if (!f.ogg || !f.ogg->open) return 0;
  OggWriter& w = *f.ogg;
  vorbis_analysis_wrote(&w.vd, 0);  // end of input
  bool ok = Encode(f.fp, w);
  // Runs whether or not the last pages were written; the record itself stays for the next song.
  ClearAll(w);
  if (!ok) {
    svLog("CloseWriteOgg fwrite '%s'", f.name.c_str());
    return 1;
  }
  return 0;
}
