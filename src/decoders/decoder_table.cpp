/*
 * Turns a song type number into the functions that play and seek that type, and decides whether
 * Repeat may jump back to the start mark. One constant entry describes each decoder, and kDecoders
 * copies it into the slot of every type that decoder handles. DecoderForType looks the entry up,
 * and RepeatAllowed judges its rule against the song's sample rate.
 */
#include "decoders/decoder_table.h"

#include "decoders/cda_play.h"
#include "decoders/aac_play.h"
#include "decoders/aif_play.h"
#include "decoders/decoder.h"
#include "decoders/flac_play.h"
#include "decoders/mp3_play.h"
#include "decoders/mp4_play.h"
#include "decoders/ogg_play.h"
#include "decoders/wma_play.h"
#include "core/song_types.h"

namespace {

// The play function is named twice, as the pointer and as the template argument of the thread
// body. Both must agree, or the threaded play would run another decoder.
constexpr DecoderEntry kAif = {svPlayAif, PlayThreadBody<svPlayAif>, AifSeekRequest,
                               RepeatRule::kToStartMark};
constexpr DecoderEntry kOgg = {svPlayOgg, PlayThreadBody<svPlayOgg>, OggSeekRequestMs,
                               RepeatRule::kToStartMark};
constexpr DecoderEntry kFlac = {svPlayFlac, PlayThreadBody<svPlayFlac>, FlacSeekRequest,
                                RepeatRule::kToStartMarkAt24k44k};
constexpr DecoderEntry kMp3 = {svPlayMp3, PlayThreadBody<svPlayMp3>, Mp3SeekRequest,
                               RepeatRule::kToStartMark};
constexpr DecoderEntry kAac = {svPlayAac, PlayThreadBody<svPlayAac>, AacSeekRequest,
                               RepeatRule::kSongEnds};
constexpr DecoderEntry kMp4 = {svPlayMp4, PlayThreadBody<svPlayMp4>, Mp4SeekRequest,
                               RepeatRule::kToStartMark};
constexpr DecoderEntry kWma = {svPlayWma, PlayThreadBody<svPlayWma>, nullptr, RepeatRule::kSongEnds};
constexpr DecoderEntry kCda = {svPlayCda, PlayThreadBody<svPlayCda>, CdaSeekRequest,
                               RepeatRule::kCdTrack};
constexpr DecoderEntry kNone = {};

// Indexed by song type; the types without a player have empty entries.
constexpr DecoderEntry kDecoders[kSongTypeCount] = {
    kMp3,  kMp3,  kMp3,   // .mp1 .mp2 .mp3
    kOgg,                 // .ogg
    kWma,                 // .wma
    kAif,  kAif,  kAif,   // .aif .aiff .wav
    kAac,  kAac,          // .aac .m2a
    kMp4,  kMp4,          // .m4a .mp4
    kFlac, kFlac,         // .fla .flac
    kNone, kNone, kNone,  // .svf .svs .m3u (not played)
    kCda,                 // .cda
};

}  // namespace

const DecoderEntry& DecoderForType(int type) {
  // A type below 0 or from kSongTypeCount up gets kNone, so the reference is valid but its
  // function pointers can be null.
  return type >= 0 && type < kSongTypeCount ? kDecoders[type] : kNone;
}

bool RepeatAllowed(RepeatRule rule, int32_t rate) {
  switch (rule) {
    case RepeatRule::kToStartMark: return true;
    // A 48000 Hz song gives false here and so ends even with Repeat on.
    case RepeatRule::kToStartMarkAt24k44k: return rate == 24000 || rate == 44100;
    case RepeatRule::kSongEnds:
    case RepeatRule::kCdTrack: return false;
  }
  return false;
}
