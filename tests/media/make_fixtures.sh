#!/usr/bin/env bash
# Makes the test media: small song files of generated signals (sines, sweeps, noise) in
# the forms the decoders meet, and the reference PCM of each as decoded by an
# independent tool.
#
#   make_fixtures.sh OUTDIR
#
# For every fixture OUTDIR holds the song file and NAME.ref.s32: raw signed 32-bit
# little-endian samples, all channels interleaved, as the reference decoder gives them
# (sox for WAV and AIFF, flac, lame, oggdec, faad and ffmpeg for their formats; 8-, 16-
# and 24-bit data are shifted up exactly, so a 16-bit player output is expected to equal
# ref >> 16). OUTDIR/fixtures.tsv lists them, one line each, written last:
#
#   file  reference  rate  channels  bits  frames  use
#
# bits is the sample width of the file (0 for compressed forms), frames the length of the
# reference; use says what the file is for: "play" (the player must play it), "refuse"
# (the player must refuse it) or "lossy" (compare with a tolerance). Lines starting with
# '#' name the tool versions. Everything is made from scratch on every run; the signals
# are deterministic (sox -R), so the files are the same from run to run.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out=$1
for tool in sox lame flac oggenc oggdec faad ffmpeg python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "make_fixtures: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

mkdir -p "$out"
work=$(mktemp -d "$out/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
manifest=$work/fixtures.tsv
{
  echo "# $(sox --version 2>&1 | head -1)"
  echo "# $(lame --version 2>&1 | head -1)"
  echo "# $(flac --version 2>&1 | head -1)"
  echo "# $(oggenc --version 2>&1 | head -1)"
  echo "# $(ffmpeg -version 2>&1 | head -1)"
} >"$manifest"

# sox with repeatable random numbers and without dither.
SOX=(sox -R -D -V1)
FFMPEG=(ffmpeg -nostdin -hide_banner -loglevel error -y)

# ref_from DECODED REF: REF is the s32le form of DECODED (the song itself, or the WAV a
# reference decoder made of it), read by sox and widened exactly.
ref_from() {
  local src=$1 ref=$2
  "${SOX[@]}" "$src" -t raw -e signed-integer -b 32 -L "$ref"
}

# record FILE RATE CHANNELS BITS USE: adds FILE (made in $work) to the manifest.
record() {
  local file=$1 rate=$2 ch=$3 bits=$4 use=$5
  local ref=$file.ref.s32
  local bytes
  bytes=$(stat -c %s "$work/$ref")
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$file" "$ref" "$rate" "$ch" "$bits" \
    $((bytes / (4 * ch))) "$use" >>"$manifest"
}

# pcm NAME RATE CHANNELS BITS USE "SOX FORMAT OPTIONS" EFFECTS...: a PCM file made by
# sox from the signal EFFECTS, with its reference read back by sox.
pcm() {
  local name=$1 rate=$2 ch=$3 bits=$4 use=$5 fmt=$6
  shift 6
  # shellcheck disable=SC2086
  "${SOX[@]}" -n -r "$rate" -c "$ch" $fmt "$work/$name" "$@"
  ref_from "$work/$name" "$work/$name.ref.s32"
  record "$name" "$rate" "$ch" "$bits" "$use"
}

# The signals. Stereo sines differ per channel, so a swap of the channels shows.
SINE2=(synth 1 sine 440 sine 1000 vol 0.5)
SINE1=(synth 0.5 sine 440 vol 0.5)
SWEEP=(synth 0.5 sine 100-8000 vol 0.7)
NOISE=(synth 0.5 whitenoise vol 0.5)

# WAV, played.
pcm sine_s16_44100_2.wav 44100 2 16 play "-b 16" "${SINE2[@]}"
pcm sine_s24_44100_2.wav 44100 2 24 play "-b 24" "${SINE2[@]}"   # sox writes WAVEX
pcm sine_s16_44100_1.wav 44100 1 16 play "-b 16" "${SINE1[@]}"
pcm sweep_s24_48000_2.wav 48000 2 24 play "-b 24" "${SWEEP[@]}"
pcm noise_s32_22050_2.wav 22050 2 32 play "-b 32" "${NOISE[@]}"
pcm sine_u8_8000_1.wav 8000 1 8 play "-b 8 -e unsigned-integer" "${SINE1[@]}"
pcm tones_s16_8000_6.wav 8000 6 16 play "-b 16" \
  synth 0.5 sine 300 sine 500 sine 700 sine 900 sine 1100 sine 1300 vol 0.5
# A minute long, for seeks while the song plays (30000 ms is its middle frame).
pcm noise60_u8_8000_1.wav 8000 1 8 play "-b 8 -e unsigned-integer" synth 60 whitenoise vol 0.5
pcm empty_s16_8000_2.wav 8000 2 16 play "-b 16" trim 0 0

# WAV, refused: float data, compressed data, another container under a .wav name, and
# big-endian RIFX.
pcm sine_f32_8000_2.wav 8000 2 32 refuse "-b 32 -e floating-point" "${SINE1[@]}"
pcm sine_ulaw_8000_1.wav 8000 1 8 refuse "-e u-law" "${SINE1[@]}"
"${SOX[@]}" -n -r 8000 -c 2 -b 16 -t au "$work/sine_au_8000_2.wav" "${SINE1[@]}"
ref_from "$work/sine_au_8000_2.wav" "$work/sine_au_8000_2.wav.ref.s32"
record sine_au_8000_2.wav 8000 2 16 refuse
pcm sine_rifx_8000_2.wav 8000 2 16 refuse "-b 16 -B" "${SINE1[@]}"

# AIFF and AIFC, played.
pcm sine_s8_11025_1.aiff 11025 1 8 play "-b 8" "${SINE1[@]}"
pcm sweep_s16_32000_2.aiff 32000 2 16 play "-b 16" "${SWEEP[@]}"
pcm sweep_s24_96000_2.aiff 96000 2 24 play "-b 24" synth 0.3 sine 100-20000 vol 0.7
pcm sine_s32_44100_1.aif 44100 1 32 play "-b 32" "${SINE1[@]}"
# Little-endian AIFC ("sowt"), as other programs write it.
"${FFMPEG[@]}" -i "$work/sine_s16_44100_1.wav" -c:a pcm_s16le -f aiff "$work/sine_sowt_44100_1.aiff"
ref_from "$work/sine_sowt_44100_1.aiff" "$work/sine_sowt_44100_1.aiff.ref.s32"
record sine_sowt_44100_1.aiff 44100 1 16 play

# The other formats, from the same 16-bit stereo sine (and the 24-bit sweep for FLAC).
src=$work/sine_s16_44100_2.wav
flac --totally-silent -f --best -o "$work/sine_s16_44100_2.flac" "$src"
flac -s -f -d -o "$work/dec.wav" "$work/sine_s16_44100_2.flac"
ref_from "$work/dec.wav" "$work/sine_s16_44100_2.flac.ref.s32"
record sine_s16_44100_2.flac 44100 2 16 play

flac --totally-silent -f -o "$work/sweep_s24_48000_2.flac" "$work/sweep_s24_48000_2.wav"
flac -s -f -d -o "$work/dec.wav" "$work/sweep_s24_48000_2.flac"
ref_from "$work/dec.wav" "$work/sweep_s24_48000_2.flac.ref.s32"
record sweep_s24_48000_2.flac 48000 2 24 play

lame --silent -b 128 -t "$src" "$work/sine_44100_2.mp3"
lame --silent --decode "$work/sine_44100_2.mp3" "$work/dec.wav"
ref_from "$work/dec.wav" "$work/sine_44100_2.mp3.ref.s32"
record sine_44100_2.mp3 44100 2 0 lossy

lame --silent -b 64 -m m "$work/sine_s16_44100_1.wav" "$work/sine_44100_1.mp3"
lame --silent --decode "$work/sine_44100_1.mp3" "$work/dec.wav"
ref_from "$work/dec.wav" "$work/sine_44100_1.mp3.ref.s32"
record sine_44100_1.mp3 44100 1 0 lossy

# More MPEG audio, each with its reference as lame (layer III) or ffmpeg (layer II)
# decodes it (lame gives a song with a tag frame as its original samples): 30 s of sweeps (seeks, start marks, refills of the input buffer), VBR with
# a Xing frame, MPEG-2 at 22050 Hz mono, layer II, a 150 KB ID3v2 tag in front and an
# ID3v1 tag behind, and a square followed by a quiet sine, both raised by half, so that
# the square decodes beyond full scale (limiter).
mp3_ref() {
  lame --silent --decode "$work/$1" "$work/dec.wav"
  ref_from "$work/dec.wav" "$work/$1.ref.s32"
}
"${SOX[@]}" -n -r 44100 -c 2 -b 16 "$work/sweep30.wav" synth 30 sine 100-4000 sine 3000-200 vol 0.5
lame --silent -b 128 -t "$work/sweep30.wav" "$work/sweep30_44100_2.mp3"
mp3_ref sweep30_44100_2.mp3
record sweep30_44100_2.mp3 44100 2 0 lossy
lame --silent -V 4 "$src" "$work/vbr_44100_2.mp3"
mp3_ref vbr_44100_2.mp3
record vbr_44100_2.mp3 44100 2 0 lossy
"${SOX[@]}" -n -r 22050 -c 1 -b 16 "$work/sine22.wav" synth 1 sine 440 vol 0.5
lame --silent -b 32 -m m "$work/sine22.wav" "$work/sine_22050_1.mp3"
mp3_ref sine_22050_1.mp3
record sine_22050_1.mp3 22050 1 0 lossy
"${SOX[@]}" -n -r 32000 -c 2 -b 16 "$work/sine32.wav" synth 1 sine 440 sine 1000 vol 0.5
"${FFMPEG[@]}" -i "$work/sine32.wav" -c:a mp2 -b:a 192k -f mp2 "$work/sine_32000_2.mp2"
"${FFMPEG[@]}" -i "$work/sine_32000_2.mp2" -f s32le -c:a pcm_s32le "$work/sine_32000_2.mp2.ref.s32"
record sine_32000_2.mp2 32000 2 0 lossy
lame --silent -b 128 --tt "Tagged Title" --ta "Tag Artist" --add-id3v2 --pad-id3v2-size 150000 \
  "$src" "$work/tagged_44100_2.mp3"
mp3_ref tagged_44100_2.mp3
record tagged_44100_2.mp3 44100 2 0 lossy
"${SOX[@]}" -n -r 44100 -c 2 -b 16 "$work/loud.wav" synth 1 square 440 vol 1.0
"${SOX[@]}" -n -r 44100 -c 2 -b 16 "$work/quiet.wav" synth 2 sine 440 vol 0.25
"${SOX[@]}" "$work/loud.wav" "$work/quiet.wav" "$work/loudquiet.wav"
lame --silent -b 192 --scale 1.5 "$work/loudquiet.wav" "$work/loudquiet_44100_2.mp3"
mp3_ref loudquiet_44100_2.mp3
record loudquiet_44100_2.mp3 44100 2 0 lossy
# Free format: no bit rate in the headers; libmad measures it from the frame distance.
lame --silent --freeformat -b 200 "$src" "$work/free_44100_2.mp3"
mp3_ref free_44100_2.mp3
record free_44100_2.mp3 44100 2 0 lossy
# Gapless play: two sweeps of 6 s at 32000 Hz (and in mono at 22050 Hz, MPEG-2 with 576
# samples a frame), each source recorded too; the stereo one whole and cut at sample
# 130001 into two songs, each with LAME's tag frame of delay and padding, and whole
# without a tag frame (-t). The sine fixtures and the 30 s sweep above have no tag frame
# either: they play every frame's samples, the decoder's delay included.
"${SOX[@]}" -n -r 32000 -c 2 -b 16 "$work/gapless_s16_32000_2.wav" \
  synth 6 sine 150-3000 sine 2500-200 vol 0.5
ref_from "$work/gapless_s16_32000_2.wav" "$work/gapless_s16_32000_2.wav.ref.s32"
record gapless_s16_32000_2.wav 32000 2 16 play
"${SOX[@]}" -n -r 22050 -c 1 -b 16 "$work/gapless_s16_22050_1.wav" synth 6 sine 150-3000 vol 0.5
ref_from "$work/gapless_s16_22050_1.wav" "$work/gapless_s16_22050_1.wav.ref.s32"
record gapless_s16_22050_1.wav 22050 1 16 play
"${SOX[@]}" "$work/gapless_s16_32000_2.wav" "$work/first.wav" trim 0 130001s
"${SOX[@]}" "$work/gapless_s16_32000_2.wav" "$work/second.wav" trim 130001s
# gapless NAME WAV RATE CHANNELS LAME OPTIONS...: a layer III song of WAV.
gapless() {
  local name=$1 wav=$2 rate=$3 ch=$4
  shift 4
  lame --silent "$@" "$wav" "$work/$name"
  mp3_ref "$name"
  record "$name" "$rate" "$ch" 0 lossy
}
gapless gapless_32000_2.mp3 "$work/gapless_s16_32000_2.wav" 32000 2 -b 96
gapless gapless_22050_1.mp3 "$work/gapless_s16_22050_1.wav" 22050 1 -b 64 -m m
gapless gaplessvbr_32000_2.mp3 "$work/gapless_s16_32000_2.wav" 32000 2 -V 5
gapless gapless1_32000_2.mp3 "$work/first.wav" 32000 2 -b 96
gapless gapless2_32000_2.mp3 "$work/second.wav" 32000 2 -b 96
gapless notag_32000_2.mp3 "$work/gapless_s16_32000_2.wav" 32000 2 -b 96 -t
rm -f "$work/sweep30.wav" "$work/sine22.wav" "$work/sine32.wav" "$work/loud.wav" \
  "$work/quiet.wav" "$work/loudquiet.wav" "$work/first.wav" "$work/second.wav"

oggenc -Q -q 4 -s 1 -o "$work/sine_44100_2.ogg" "$src"
oggdec -Q -o "$work/dec.wav" "$work/sine_44100_2.ogg"
ref_from "$work/dec.wav" "$work/sine_44100_2.ogg.ref.s32"
record sine_44100_2.ogg 44100 2 0 lossy

# flac_fixture NAME.flac WAV BITS CHANNELS RATE [FLAC OPTIONS]: FLAC of WAV, its
# reference decoded by flac.
flac_fixture() {
  local name=$1 wav=$2 bits=$3 ch=$4 rate=$5
  shift 5
  flac --totally-silent -f "$@" -o "$work/$name" "$wav"
  flac -s -f -d -o "$work/dec.wav" "$work/$name"
  ref_from "$work/dec.wav" "$work/$name.ref.s32"
  record "$name" "$rate" "$ch" "$bits" play
}
flac_fixture sine_s16_44100_1.flac "$work/sine_s16_44100_1.wav" 16 1 44100
flac_fixture sine_s8_8000_1.flac "$work/sine_u8_8000_1.wav" 8 1 8000
flac_fixture tones_s16_8000_6.flac "$work/tones_s16_8000_6.wav" 16 6 8000
# Full-scale 24-bit squares: the dither to 16 bits meets both ends of the range.
"${SOX[@]}" -n -r 24000 -c 2 -b 24 "$work/square.wav" synth 0.5 square 300 square 500 vol 1.0
flac_fixture square_s24_24000_2.flac "$work/square.wav" 24 2 24000
# A minute long, for seeks while the song plays.
"${SOX[@]}" -n -r 8000 -c 1 -b 16 "$work/sweep60.wav" synth 60 sine 100-3000 vol 0.5
flac_fixture sweep60_s16_8000_1.flac "$work/sweep60.wav" 16 1 8000

# ogg_fixture NAME.ogg WAV CHANNELS RATE USE: Ogg Vorbis of WAV, its reference decoded
# by oggdec.
ogg_fixture() {
  local name=$1 wav=$2 ch=$3 rate=$4 use=$5
  oggenc -Q -q 2 -s 7 -o "$work/$name" "$wav"
  oggdec -Q -o "$work/dec.wav" "$work/$name"
  ref_from "$work/dec.wav" "$work/$name.ref.s32"
  record "$name" "$rate" "$ch" 0 "$use"
}
ogg_fixture sine_44100_1.ogg "$work/sine_s16_44100_1.wav" 1 44100 lossy
ogg_fixture sweep60_8000_1.ogg "$work/sweep60.wav" 1 8000 lossy
ogg_fixture tones_8000_6.ogg "$work/tones_s16_8000_6.wav" 6 8000 refuse
# Two logical streams one after the other (a chained file).
oggenc -Q -q 2 -s 8 -o "$work/second.ogg" "$src"
cat "$work/sine_44100_2.ogg" "$work/second.ogg" >"$work/chained_44100_2.ogg"
oggdec -Q -o "$work/dec.wav" "$work/chained_44100_2.ogg"
ref_from "$work/dec.wav" "$work/chained_44100_2.ogg.ref.s32"
record chained_44100_2.ogg 44100 2 0 refuse
rm -f "$work/square.wav" "$work/sweep60.wav" "$work/second.ogg"

# Raw AAC, with references as faad decodes them (libfaad2 gives mono as two equal
# channels, so mono songs are recorded with 2): ADTS stereo, mono and 5.1 (faad -d
# mixes 5.1 down to stereo as the player asks libfaad2 to), and ADIF made of the same
# frames as the stereo ADTS file.
faad_ref() {
  local name=$1
  shift
  faad -q "$@" -o "$work/dec.wav" "$work/$name" >/dev/null
  ref_from "$work/dec.wav" "$work/$name.ref.s32"
}
"${FFMPEG[@]}" -i "$src" -c:a aac -b:a 128k -f adts -bitexact "$work/sine_44100_2.aac"
faad_ref sine_44100_2.aac
record sine_44100_2.aac 44100 2 0 lossy
"${FFMPEG[@]}" -i "$work/sine_s16_44100_1.wav" -c:a aac -b:a 64k -f adts -bitexact "$work/sine_44100_1.aac"
faad_ref sine_44100_1.aac
record sine_44100_1.aac 44100 2 0 lossy
"${SOX[@]}" -n -r 48000 -c 6 -b 16 "$work/tones6.wav" \
  synth 0.5 sine 300 sine 500 sine 700 sine 900 sine 1100 sine 1300 vol 0.5
"${FFMPEG[@]}" -i "$work/tones6.wav" -c:a aac -b:a 256k -f adts -bitexact "$work/tones_48000_6.aac"
faad_ref tones_48000_6.aac -d
record tones_48000_6.aac 48000 2 0 lossy
# A minute long, for positions and stops while the song plays.
"${SOX[@]}" -n -r 44100 -c 1 -b 16 "$work/sweep60.wav" synth 60 sine 100-3000 vol 0.5
"${FFMPEG[@]}" -i "$work/sweep60.wav" -c:a aac -b:a 48k -f adts -bitexact "$work/sweep60_44100_1.aac"
faad_ref sweep60_44100_1.aac
record sweep60_44100_1.aac 44100 2 0 lossy

# adif ADTS ADIF BITRATE: the frames of ADTS without their headers behind an ADIF
# header (no copyright id, variable rate, one program of one channel pair, LC).
adif() {
  python3 - "$@" <<'EOF'
import sys
src, dst, rate = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(src, 'rb').read()
blocks, i, sfi = [], 0, 4
while i + 7 <= len(data) and data[i] == 0xFF and (data[i + 1] & 0xF6) == 0xF0:
    sfi = (data[i + 2] >> 2) & 15
    n = (data[i + 3] & 3) << 11 | data[i + 4] << 3 | data[i + 5] >> 5
    blocks.append(data[i + (7 if data[i + 1] & 1 else 9):i + n])
    i += n
bits = []
def put(v, n):
    bits.extend((v >> (n - 1 - k)) & 1 for k in range(n))
put(0x41444946, 32); put(0, 3); put(1, 1); put(rate, 23); put(0, 4)
put(0, 4); put(1, 2); put(sfi, 4); put(1, 4); put(0, 4); put(0, 4); put(0, 2); put(0, 3)
put(0, 4); put(0, 3); put(1, 1); put(0, 4)
bits.extend([0] * (-len(bits) % 8))
put(0, 8)
head = bytes(int(''.join(map(str, bits[k:k + 8])), 2) for k in range(0, len(bits), 8))
open(dst, 'wb').write(head + b''.join(blocks))
EOF
}
adif "$work/sine_44100_2.aac" "$work/adif_44100_2.aac" 128000
faad_ref adif_44100_2.aac
record adif_44100_2.aac 44100 2 0 lossy
adif "$work/sine_44100_2.aac" "$work/adif0_44100_2.aac" 0
faad_ref adif0_44100_2.aac
record adif0_44100_2.aac 44100 2 0 lossy

# id3v2 SIZE FLAGS: an ID3v2.4 tag of SIZE bytes after its 10-byte header (and a footer
# when FLAGS has 0x10), a text frame and zero padding, on stdout.
id3v2() {
  python3 - "$@" <<'EOF'
import sys
size, flags = int(sys.argv[1]), int(sys.argv[2], 0)
def syncsafe(n):
    return bytes([(n >> 21) & 127, (n >> 14) & 127, (n >> 7) & 127, n & 127])
text = b'\x03Tagged Title'
body = b'TIT2' + syncsafe(len(text)) + b'\x00\x00' + text
body += b'\x00' * (size - len(body))
tag = b'ID3\x04\x00' + bytes([flags]) + syncsafe(size) + body
if flags & 0x10:
    tag += b'3DI\x04\x00' + bytes([flags]) + syncsafe(size)
sys.stdout.buffer.write(tag)
EOF
}
# with_tags NAME FRONT BACK: the stereo ADTS song with FRONT bytes in front and BACK
# behind; its reference is the song's own.
with_tags() {
  local name=$1 front=$2 back=$3
  { cat "$front"; cat "$work/sine_44100_2.aac"; cat "$back"; } >"$work/$name"
  cp "$work/sine_44100_2.aac.ref.s32" "$work/$name.ref.s32"
  record "$name" 44100 2 0 lossy
}
: >"$work/none"
id3v2 4096 0 >"$work/id3small"
id3v2 20000 0x10 >"$work/id3big"
{ printf 'TAG%-30s%-30s%-30s2026' 'Title' 'Artist' 'Album'; head -c 33 /dev/zero; } >"$work/id3v1"
{ printf 'LYRICSBEGININD00003110EAL00012Some lyrics.'; printf '000041LYRICS200'; } >"$work/lyrics3"
{ printf 'APETAGEX'; head -c 24 /dev/zero; } >"$work/ape"
with_tags id3_4096_44100_2.aac "$work/id3small" "$work/none"
with_tags id3_20000_44100_2.aac "$work/id3big" "$work/none"
with_tags id3v1_44100_2.aac "$work/none" "$work/id3v1"
with_tags lyrics3_44100_2.aac "$work/none" "$work/lyrics3"
with_tags ape_44100_2.aac "$work/none" "$work/ape"
rm -f "$work/none" "$work/id3small" "$work/id3big" "$work/id3v1" "$work/lyrics3" "$work/ape"

# MP4/M4A with AAC, references by faad (which reads the MP4 container): it gives every
# frame after the first whole, where the player ends with the last sample's duration.
# The songs sought in have no noise substitution (its random state would make every
# frame after a jump differ from faad's) and the long one has its tables first.
"${FFMPEG[@]}" -i "$src" -c:a aac -aac_pns 0 -b:a 128k -map_metadata -1 -bitexact "$work/sine_44100_2.m4a"
faad_ref sine_44100_2.m4a
record sine_44100_2.m4a 44100 2 0 lossy
"${FFMPEG[@]}" -i "$work/sine_s16_44100_1.wav" -c:a aac -b:a 64k -bitexact \
  -metadata title="Tagged Title" -metadata artist="Tag Artist" -metadata album="Tag Album" \
  "$work/tagged_44100_1.m4a"
faad_ref tagged_44100_1.m4a
record tagged_44100_1.m4a 44100 2 0 lossy
"${FFMPEG[@]}" -i "$work/tones6.wav" -c:a aac -b:a 256k -map_metadata -1 -bitexact "$work/tones_48000_6.mp4"
faad_ref tones_48000_6.mp4 -d
record tones_48000_6.mp4 48000 2 0 lossy
"${FFMPEG[@]}" -i "$work/sweep60.wav" -c:a aac -aac_pns 0 -b:a 48k -map_metadata -1 -bitexact -movflags +faststart "$work/sweep60_44100_1.m4a"
faad_ref sweep60_44100_1.m4a
record sweep60_44100_1.m4a 44100 2 0 lossy
# Two tracks: MP3 at 32000 Hz first, then the AAC track the player must choose.
"${SOX[@]}" -n -r 32000 -c 2 -b 16 "$work/sine32.wav" synth 1 sine 440 sine 1000 vol 0.5
"${FFMPEG[@]}" -i "$work/sine32.wav" -i "$src" -map 0:a -map 1:a -c:a:0 libmp3lame -c:a:1 aac \
  -b:a 128k -map_metadata -1 -bitexact "$work/twotrack_44100_2.mp4"
"${FFMPEG[@]}" -i "$work/twotrack_44100_2.mp4" -map 0:a:1 -c:a copy -f adts "$work/track2.aac"
faad -q -o "$work/dec.wav" "$work/track2.aac" >/dev/null
ref_from "$work/dec.wav" "$work/twotrack_44100_2.mp4.ref.s32"
record twotrack_44100_2.mp4 44100 2 0 lossy
# No AAC track: video only, and MP3 audio only.
"${FFMPEG[@]}" -f lavfi -i color=c=red:s=16x16:d=1:r=5 -c:v mpeg4 -bitexact "$work/video.mp4"
: >"$work/video.mp4.ref.s32"
record video.mp4 0 2 0 refuse
"${FFMPEG[@]}" -i "$work/sine32.wav" -c:a libmp3lame -b:a 64k -bitexact "$work/mp3only_32000_2.mp4"
: >"$work/mp3only_32000_2.mp4.ref.s32"
record mp3only_32000_2.mp4 32000 2 0 refuse
# Fragmented (an empty moov, then moof boxes), as streaming writers make them: the
# packets of sine_44100_2.m4a in one fragment whose tfhd gives its base offset, and in
# fragments of 200 ms whose data offsets count from each moof box. Neither has an edit
# list; their last sample's duration ends the sound, as in moov. A third keeps the first
# fragment's samples in moov's own tables. The reference is that of sine_44100_2.m4a. The minute-long sweep in fragments of a second, for seeks and
# cuts, has the packets and the reference of sweep60_44100_1.m4a.
fragmented() {
  local name=$1 from=$2 wav=$3 rate=$4
  shift 4
  "${FFMPEG[@]}" -i "$wav" -c:a aac -aac_pns 0 -b:a "$rate" -map_metadata -1 -bitexact -movflags "$@" "$work/$name"
  cp "$work/$from.ref.s32" "$work/$name.ref.s32"
  record "$name" 44100 2 0 lossy
}
fragmented frag_44100_2.m4a sine_44100_2.m4a "$src" 128k frag_keyframe+empty_moov
fragmented frags_44100_2.m4a sine_44100_2.m4a "$src" 128k frag_keyframe+empty_moov+default_base_moof \
  -frag_duration 200000
fragmented fragmoov_44100_2.m4a sine_44100_2.m4a "$src" 128k frag_keyframe -frag_duration 200000
fragmented frags60_44100_1.m4a sweep60_44100_1.m4a "$work/sweep60.wav" 48k frag_keyframe+empty_moov \
  -frag_duration 1000000
# Edit lists: a one-second sweep (not periodic, so its alignment shows) as ffmpeg writes
# it (elst media time 1024, the decoder's own first frame), and the same sweep with 1088
# frames of noise before it and 1000 after, its edit set to start at 2112 and to last
# the second (elst patched), as other encoders write their priming. The reference of
# both is the sweep itself.
"${SOX[@]}" -n -r 44100 -c 2 -b 16 "$work/sweep1.wav" synth 1 sine 100-8000 sine 6000-300 vol 0.5
"${SOX[@]}" -r 44100 -c 2 -n -b 16 "$work/before.wav" synth 1088s whitenoise vol 0.5
"${SOX[@]}" -r 44100 -c 2 -n -b 16 "$work/after.wav" synth 1000s whitenoise vol 0.5
"${SOX[@]}" "$work/before.wav" "$work/sweep1.wav" "$work/after.wav" "$work/padded.wav"
"${FFMPEG[@]}" -i "$work/sweep1.wav" -c:a aac -aac_pns 0 -b:a 128k -map_metadata -1 -bitexact "$work/edit1024_44100_2.m4a"
"${FFMPEG[@]}" -i "$work/padded.wav" -c:a aac -aac_pns 0 -b:a 128k -map_metadata -1 -bitexact "$work/edit2112_44100_2.m4a"
python3 - "$work/edit2112_44100_2.m4a" <<'PY'
import struct, sys
path = sys.argv[1]
b = bytearray(open(path, 'rb').read())
mvhd = b.index(b'mvhd') - 4
assert b[mvhd + 8] == 0
movie = struct.unpack('>I', b[mvhd + 20:mvhd + 24])[0]
elst = b.index(b'elst') - 4
assert b[elst + 8] == 0 and struct.unpack('>I', b[elst + 12:elst + 16])[0] == 1
struct.pack_into('>Ii', b, elst + 16, movie, 2112)  # one second, from 2112 on
open(path, 'wb').write(b)
PY
for name in edit1024_44100_2.m4a edit2112_44100_2.m4a; do
  ref_from "$work/sweep1.wav" "$work/$name.ref.s32"
  record "$name" 44100 2 0 lossy
done
rm -f "$work/sweep1.wav" "$work/before.wav" "$work/after.wav" "$work/padded.wav"
rm -f "$work/tones6.wav" "$work/sweep60.wav" "$work/sine32.wav" "$work/track2.aac"
# packets FILE N: the packets of audio stream N as ffprobe reads them, one line each:
# "duration,size,pos" (FILE.aN.packets), for the MP4 reader's sample tables.
packets() {
  ffprobe -v error -select_streams "a:$2" -show_entries packet=duration,size,pos -of csv=p=0 \
    "$work/$1" | grep -v '^$' | sed 's/,$//' >"$work/$1.a$2.packets"
}
packets sine_44100_2.m4a 0
packets tagged_44100_1.m4a 0
packets tones_48000_6.mp4 0
packets sweep60_44100_1.m4a 0
packets twotrack_44100_2.mp4 0
packets twotrack_44100_2.mp4 1
packets frag_44100_2.m4a 0
packets frags_44100_2.m4a 0
packets fragmoov_44100_2.m4a 0
packets frags60_44100_1.m4a 0

# WMA 1 and 2, references as ffmpeg decodes them to 16 bits (-f s16le), widened.
wma() {
  local name=$1 codec=$2 wav=$3 rate=$4 ch=$5
  "${FFMPEG[@]}" -i "$wav" -c:a "$codec" -b:a 128k -map_metadata -1 -bitexact "$work/$name"
  "${FFMPEG[@]}" -i "$work/$name" -f s16le -c:a pcm_s16le "$work/dec.raw"
  "${SOX[@]}" -t raw -e signed-integer -b 16 -L -r "$rate" -c "$ch" "$work/dec.raw" \
    -t raw -e signed-integer -b 32 -L "$work/$name.ref.s32"
  rm -f "$work/dec.raw"
  record "$name" "$rate" "$ch" 0 lossy
}
wma sine_44100_2.wma wmav2 "$src" 44100 2
wma sine_wmav1_44100_2.wma wmav1 "$src" 44100 2
wma sine_44100_1.wma wmav2 "$work/sine_s16_44100_1.wav" 44100 1
# Twenty seconds, for stops while the song plays.
"${SOX[@]}" -n -r 44100 -c 2 -b 16 "$work/sweep20.wav" synth 20 sine 100-4000 sine 3000-200 vol 0.5
wma sweep20_44100_2.wma wmav2 "$work/sweep20.wav" 44100 2
rm -f "$work/sweep20.wav"

rm -f "$work/dec.wav"
# Move everything into place, the manifest last: its presence means a complete set.
rm -f "$out/fixtures.tsv"
for f in "$work"/*; do
  [ "$(basename "$f")" = fixtures.tsv ] || mv -f "$f" "$out/"
done
mv -f "$manifest" "$out/fixtures.tsv"
