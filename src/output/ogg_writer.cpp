// The Ogg Vorbis writer: libvorbisenc in managed mode around a nominal bitrate, with the
// average bitrate management switched off (a variable bitrate), pages written by libogg.
#include <vorbis/vorbisenc.h>

#include <cstdlib>

#include "core/player_state.h"
#include "output/file_output.h"
#include "platform/log.h"
#include "settings/settings_record.h"

namespace {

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
} g_ogg;

bool PutPage(const ogg_page& page) {
  FILE* fp = g_outputfilefp;
  return std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), fp) ==
             static_cast<std::size_t>(page.header_len) &&
         std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), fp) ==
             static_cast<std::size_t>(page.body_len);
}

// Analyses every block the encoder has ready and writes the pages they give. False when
// a page could not be written.
bool Encode() {
  bool ok = true;
  while (vorbis_analysis_blockout(&g_ogg.vd, &g_ogg.vb) == 1) {
    vorbis_analysis(&g_ogg.vb, nullptr);
    vorbis_bitrate_addblock(&g_ogg.vb);
    while (vorbis_bitrate_flushpacket(&g_ogg.vd, &g_ogg.op) == 1) {
      ogg_stream_packetin(&g_ogg.os, &g_ogg.op);
      while (!g_ogg.eos && ogg_stream_pageout(&g_ogg.os, &g_ogg.og) != 0) {
        ok = PutPage(g_ogg.og) && ok;
        if (ogg_page_eos(&g_ogg.og)) g_ogg.eos = true;
      }
    }
  }
  return ok;
}

void ClearAll() {
  ogg_stream_clear(&g_ogg.os);
  vorbis_block_clear(&g_ogg.vb);
  vorbis_dsp_clear(&g_ogg.vd);
  vorbis_comment_clear(&g_ogg.vc);
  vorbis_info_clear(&g_ogg.vi);
  g_ogg.open = false;
}

}  // namespace

int OpenWriteOgg() {
  if (g_ogg.open) ClearAll();
  const OutputSlot& slot = g_sets.outputs[kOutputSlotOfType[kOutputOgg]];
  g_ogg.channels = svSetLoad(slot.flags) == 0 ? 2 : 1;
  long bitrate = OggNominalBitrate(svSetLoad(slot.param1));
  long rate = g_state.samplerate.load();
  vorbis_info_init(&g_ogg.vi);
  if (vorbis_encode_setup_managed(&g_ogg.vi, g_ogg.channels, rate, -1, bitrate, -1) != 0 ||
      vorbis_encode_ctl(&g_ogg.vi, OV_ECTL_RATEMANAGE2_SET, nullptr) != 0 ||
      vorbis_encode_setup_init(&g_ogg.vi) != 0) {
    svLog("OpenWriteOgg vorbis_encode_init_vbr error=%d '%s'", 1, g_outputfilename.c_str());
    vorbis_info_clear(&g_ogg.vi);
    return 1;
  }
  vorbis_comment_init(&g_ogg.vc);
  vorbis_comment_add_tag(&g_ogg.vc, "ENCODER", "Sonivar " SV_VERSION_TEXT " / libVorbis 1.1.2");
  vorbis_analysis_init(&g_ogg.vd, &g_ogg.vi);
  vorbis_block_init(&g_ogg.vd, &g_ogg.vb);
  ogg_stream_init(&g_ogg.os, std::rand());
  g_ogg.open = true;
  g_ogg.eos = false;
  ogg_packet header, comments, codebooks;
  vorbis_analysis_headerout(&g_ogg.vd, &g_ogg.vc, &header, &comments, &codebooks);
  ogg_stream_packetin(&g_ogg.os, &header);
  ogg_stream_packetin(&g_ogg.os, &comments);
  ogg_stream_packetin(&g_ogg.os, &codebooks);
  bool ok = true;
  while (ogg_stream_flush(&g_ogg.os, &g_ogg.og) != 0) ok = PutPage(g_ogg.og) && ok;
  if (!ok) {
    svLog("OpenWriteOgg fwrite '%s'", g_outputfilename.c_str());
    ClearAll();
    return 1;
  }
  return 0;
}

int WriteOgg(int16_t* block, int frames, int bytes) {
  (void)frames;
  if (bytes < 4) {
    svLog("WriteOgg 0 bytes");
    return 1;
  }
  if (!g_ogg.open) {
    svLog("WriteOgg encoder not open");
    return 1;
  }
  int n = bytes / 4;
  float** buffer = vorbis_analysis_buffer(&g_ogg.vd, n);
  if (g_ogg.channels == 2) {
    for (int f = 0; f < n; ++f) {
      buffer[0][f] = block[2 * f] / 32768.0f;
      buffer[1][f] = block[2 * f + 1] / 32768.0f;
    }
  } else {
    for (int f = 0; f < n; ++f) buffer[0][f] = (block[2 * f] + block[2 * f + 1]) / 65536.0f;
  }
  vorbis_analysis_wrote(&g_ogg.vd, n);
  if (!Encode()) {
    svLog("WriteOgg fwrite error");
    return 1;
  }
  return 0;
}

int CloseWriteOgg() {
  if (!g_ogg.open) return 0;
  vorbis_analysis_wrote(&g_ogg.vd, 0);  // end of input
  bool ok = Encode();
  ClearAll();
  if (!ok) {
    svLog("CloseWriteOgg fwrite '%s'", g_outputfilename.c_str());
    return 1;
  }
  return 0;
}
