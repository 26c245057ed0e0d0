// The information of a FLAC song: every block of its metadata chain, read with
// libFLAC's metadata interface from the file on disk (also for a song in the song
// memory: the chain reader takes a path).
#include <FLAC/metadata.h>

#include <cinttypes>
#include <cstdio>
#include <string>

#include "decoders/media_info.h"
#include "core/text_format.h"
#include "platform/log.h"

namespace {

// The names stand in the order of libFLAC's type numbers, so the number is the index. A picture
// block, type 6, lies past the table and gives "UNKNOWN".
const char* TypeName(unsigned type) {
  static const char* const kNames[] = {"STREAMINFO", "PADDING", "APPLICATION", "SEEKTABLE",
                                       "VORBIS_COMMENT", "CUESHEET"};
  return type < std::size(kNames) ? kNames[type] : "UNKNOWN";
}

const char* TrueFalse(bool b) { return b ? "true" : "false"; }

std::string Entry(const FLAC__StreamMetadata_VorbisComment_Entry& e) {
  // The length decides where the text ends, not a terminating zero. An entry without data becomes
  // an empty string, since building a string from a null pointer is not allowed.
  return e.entry != nullptr ? std::string(reinterpret_cast<const char*>(e.entry), e.length)
                            : std::string();
}

void PrintCuesheet(const FLAC__StreamMetadata_CueSheet& cs, const InfoOut& out) {
  out(StrFormat("  media catalog number: %s", cs.media_catalog_number));
  out(StrFormat("  lead-in: %" PRIu64, static_cast<uint64_t>(cs.lead_in)));
  out(StrFormat("  is CD: %s", TrueFalse(cs.is_cd)));
  out(StrFormat("  number of tracks: %u", cs.num_tracks));
  for (unsigned t = 0; t < cs.num_tracks; ++t) {
    const FLAC__StreamMetadata_CueSheet_Track& track = cs.tracks[t];
    const bool last = t + 1 == cs.num_tracks;
    // A cue sheet closes with a lead-out track that has no index points. A last track that does
    // have some is labelled INVALID below, yet its details and index points are still printed.
    const bool leadout = last && track.num_indices == 0;
    out(StrFormat("    track[%u]", t));
    out(StrFormat("      offset: %" PRIu64, static_cast<uint64_t>(track.offset)));
    if (last)
      out(StrFormat("      number: %u (%s)", track.number, leadout ? "LEAD-OUT" : "INVALID"));
    else
      out(StrFormat("      number: %u", track.number));
    // The lead-out has only an offset and a number to show. Being the last track, it also ends the
    // loop.
    if (leadout) continue;
    out(StrFormat("      ISRC: %s", track.isrc));
    out(StrFormat("      type: %s", track.type == 1 ? "DATA" : "AUDIO"));
    out(StrFormat("      pre-emphasis: %s", TrueFalse(track.pre_emphasis)));
    out(StrFormat("      number of index points: %u", track.num_indices));
    for (unsigned i = 0; i < track.num_indices; ++i) {
      out(StrFormat("        index[%u]", i));
      // This offset counts from the start of the track, whereas the track's own offset counts from
      // the start of the stream.
      out(StrFormat("          offset: %" PRIu64, static_cast<uint64_t>(track.indices[i].offset)));
      out(StrFormat("          number: %u", track.indices[i].number));
    }
  }
}

// Prints one block: a common header of number, type, last flag and length, then the details for
// its type. The data member is a union, so each case may read only the part that belongs to its
// type.
void PrintBlock(const FLAC__StreamMetadata& block, unsigned number, const InfoOut& out) {
  if (block.type == FLAC__METADATA_TYPE_STREAMINFO) {
    const FLAC__StreamMetadata_StreamInfo& si = block.data.stream_info;
    // The division drops the fraction of a second before scaling: 475000 samples at 44100 Hz give
    // 10 and so 10000 ms, while the open context's duration keeps the milliseconds. A sample rate
    // of 0 gives 0 instead of a division by zero.
    const int64_t ms = si.sample_rate != 0
                           ? static_cast<int64_t>(si.total_samples / si.sample_rate) * 1000
                           : 0;
    // STREAMINFO is the first block of a FLAC stream, so these two lines come out ahead of all the
    // block listings.
    out(DurationLine(ms));
    out("flac comments:");
  }
  out(StrFormat("METADATA block #%u", number));
  out(StrFormat("  type: %u (%s)", static_cast<unsigned>(block.type), TypeName(block.type)));
  out(StrFormat("  is last: %s", TrueFalse(block.is_last)));
  out(StrFormat("  length: %u", block.length));
  switch (block.type) {
    case FLAC__METADATA_TYPE_STREAMINFO: {
      const FLAC__StreamMetadata_StreamInfo& si = block.data.stream_info;
      out(StrFormat("  minumum blocksize: %u samples", si.min_blocksize));
      out(StrFormat("  maximum blocksize: %u samples", si.max_blocksize));
      out(StrFormat("  minimum framesize: %u bytes", si.min_framesize));
      out(StrFormat("  maximum framesize: %u bytes", si.max_framesize));
      out(StrFormat("  sample_rate: %u Hz", si.sample_rate));
      out(StrFormat("  channels: %u", si.channels));
      out(StrFormat("  bits-per-sample: %u", si.bits_per_sample));
      out(StrFormat("  total samples: %" PRIu64, static_cast<uint64_t>(si.total_samples)));
      std::string md5 = "  MD5 signature: ";
      // Two digits per byte keep leading zeros, so the 16 bytes always make 32 digits.
      for (FLAC__byte b : si.md5sum) md5 += StrFormat("%02x", b);
      out(md5);
      break;
    }
    case FLAC__METADATA_TYPE_PADDING:
      break;
    case FLAC__METADATA_TYPE_APPLICATION: {
      out("  application ID: ");
      std::string id;
      for (FLAC__byte b : block.data.application.id) id += StrFormat("%02x ", b);
      out(id);
      out("  data contents:");
      // The block length includes the 4 bytes of the ID, so a length of 20 means 16 bytes of data.
      // Testing for more than 4 also keeps the unsigned subtraction from wrapping. The data itself
      // is not printed, only its size.
      if (block.data.application.data != nullptr && block.length > 4)
        out(StrFormat("  application data length : %u", block.length - 4));
      break;
    }
    case FLAC__METADATA_TYPE_SEEKTABLE: {
      const FLAC__StreamMetadata_SeekTable& st = block.data.seek_table;
      out(StrFormat("  seek points: %u", st.num_points));
      for (unsigned i = 0; i < st.num_points; ++i) {
        const FLAC__StreamMetadata_SeekPoint& p = st.points[i];
        // A placeholder only reserves room in the table, so its offset and frame count mean
        // nothing and are left out.
        if (p.sample_number == FLAC__STREAM_METADATA_SEEKPOINT_PLACEHOLDER)
          out(StrFormat("    point %u: PLACEHOLDER", i));
        else
          out(StrFormat("    point %u: sample_number=%" PRIu64 ", stream_offset=%" PRIu64
                        ", frame_samples=%u",
                        i, static_cast<uint64_t>(p.sample_number),
                        static_cast<uint64_t>(p.stream_offset), p.frame_samples));
      }
      break;
    }
    case FLAC__METADATA_TYPE_VORBIS_COMMENT: {
      const FLAC__StreamMetadata_VorbisComment& vc = block.data.vorbis_comment;
      out("  vendor string: " + Entry(vc.vendor_string));
      out(StrFormat("  comments: %u", vc.num_comments));
      for (unsigned i = 0; i < vc.num_comments; ++i)
        out(StrFormat("    comment[%u]: ", i) + Entry(vc.comments[i]));
      break;
    }
    case FLAC__METADATA_TYPE_CUESHEET:
      PrintCuesheet(block.data.cue_sheet, out);
      break;
    // Pictures and types unknown to libFLAC end up here, with their length as the only detail.
    default:
      out(StrFormat("  data contents length = %u:", block.length));
      break;
  }
}

// Walks the chain's blocks from the first, printing each. False when a block cannot be
// fetched (logged) or no iterator can be made.
bool do_major_operation__list(const InfoOut& out, FLAC__Metadata_Chain* chain, const char* path) {
  FLAC__Metadata_Iterator* it = FLAC__metadata_iterator_new();
  if (it == nullptr) {
    svLog("Flac do_major_operation__list out of memory allocating iterator");
    return false;
  }
  // This places the iterator on the first block, which is why the loop below prints before it
  // advances. Calling next first would skip STREAMINFO.
  FLAC__metadata_iterator_init(it, chain);
  bool ok = true;
  unsigned number = 0;
  do {
    // The block still belongs to the chain, so it is only read here and not deleted.
    const FLAC__StreamMetadata* block = FLAC__metadata_iterator_get_block(it);
    if (block == nullptr) {
      svLog("Flac do_major_operation__list couldn't get block from chain for '%s'", path);
      ok = false;
      break;
    }
    // Numbering starts at 0, so STREAMINFO is listed as block #0.
    PrintBlock(*block, number++, out);
  } while (FLAC__metadata_iterator_next(it));
  // Reached after a failed fetch too, because the loop is left with break and not with a return.
  // Lines printed before the failure stay in the output.
  FLAC__metadata_iterator_delete(it);
  return ok;
}

// Reads the whole chain into memory before anything is printed, so an unreadable file yields no
// block lines. Every way out after the allocation deletes the chain.
bool do_major_operation_on_file(const InfoOut& out, const char* path) {
  FLAC__Metadata_Chain* chain = FLAC__metadata_chain_new();
  if (chain == nullptr) {
    svLog("Flac do_major_operation_on_file out of memory allocating chain");
    return false;
  }
  if (!FLAC__metadata_chain_read(chain, path)) {
    svLog("Flac error reading metadata '%s'", path);
    FLAC__metadata_chain_delete(chain);
    return false;
  }
  const bool ok = do_major_operation__list(out, chain, path);
  // The chain goes last: the iterator that walks it and the blocks printed from it are finished
  // with by now.
  FLAC__metadata_chain_delete(chain);
  return ok;
}

}  // namespace

// Returns 0 when all blocks were listed and 1 otherwise. When the chain cannot be read, PrintBlock
// never ran, so the comment heading is written here and the output has no duration line.
int DumpTagsFlac(InfoSong& song, const InfoOut& out) {
  if (do_major_operation_on_file(out, song.rec.path)) return 0;
  out("flac comments:");
  svLog("DumpTagsFlac do_major_operation_on_file failed on '%s'", song.rec.path);
  return 1;
}
