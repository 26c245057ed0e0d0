#!/usr/bin/env bash
# Makes the seed corpora of the decoder fuzz targets: very short songs (a tenth of a
# second) in the forms each decoder meets, one folder per target.
#
#   make_seeds.sh OUTDIR
#
# OUTDIR/wav_aif, mp3, ogg, flac, aac and mp4 are made from scratch; OUTDIR/stamp is
# written last.
set -euo pipefail

if [ $# -ne 1 ]; then
  echo "usage: $0 OUTDIR" >&2
  exit 2
fi
out=$1
for tool in sox lame flac oggenc ffmpeg; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "make_seeds: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done
rm -rf "$out"
mkdir -p "$out"/{wav_aif,mp3,ogg,flac,aac,mp4}
SOX=(sox -R -D -V1 -n)
tone() { "${SOX[@]}" "$@" synth 0.1 sine 440 ; }

tone -r 8000 -c 1 -b 8 -e unsigned-integer "$out/wav_aif/u8_8000_1.wav"
tone -r 44100 -c 2 -b 16 "$out/wav_aif/s16_44100_2.wav"
tone -r 22050 -c 2 -b 24 "$out/wav_aif/s24_22050_2.wav"
tone -r 16000 -c 1 -e floating-point -b 32 "$out/wav_aif/f32_16000_1.wav"
tone -r 11025 -c 2 -b 16 "$out/wav_aif/s16_11025_2.aif"

tone -r 44100 -c 2 -b 16 "$out/flac/s16_44100_2.flac"
tone -r 48000 -c 1 -b 24 "$out/flac/s24_48000_1.flac"

tmp=$(mktemp -d "$out/.work.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
tone -r 44100 -c 2 -b 16 "$tmp/s44.wav"
tone -r 22050 -c 1 -b 16 "$tmp/m22.wav"
oggenc -Q -q 0 -o "$out/ogg/q0_44100_2.ogg" "$tmp/s44.wav"
oggenc -Q -q 3 -o "$out/ogg/q3_22050_1.ogg" "$tmp/m22.wav"
lame --quiet -b 64 "$tmp/s44.wav" "$out/mp3/cbr_44100_2.mp3"
lame --quiet -V 5 "$tmp/m22.wav" "$out/mp3/vbr_22050_1.mp3"
lame --quiet --add-id3v2 --tt fuzz "$tmp/m22.wav" "$out/mp3/id3_22050_1.mp3"
FFMPEG=(ffmpeg -nostdin -hide_banner -loglevel error -y)
"${FFMPEG[@]}" -i "$tmp/s44.wav" -c:a aac -b:a 64k -f adts -bitexact "$out/aac/s44100_2.aac"
"${FFMPEG[@]}" -i "$tmp/m22.wav" -c:a aac -b:a 32k -f adts -bitexact "$tmp/m22.aac"
# An ID3v2 tag of 16 bytes in front, and an ID3v1 tag behind.
{ printf 'ID3\x04\x00\x00\x00\x00\x00\x10'; head -c 16 /dev/zero; cat "$tmp/m22.aac"
  printf 'TAG%-125s' fuzz; } >"$out/aac/tags_22050_1.aac"
"${FFMPEG[@]}" -i "$tmp/s44.wav" -c:a aac -b:a 64k -bitexact "$out/mp4/s44100_2.m4a"
"${FFMPEG[@]}" -i "$tmp/m22.wav" -c:a aac -b:a 32k -bitexact -movflags +faststart \
  -metadata title=fuzz -metadata artist=fuzz "$out/mp4/tagged_22050_1.m4a"
"${FFMPEG[@]}" -i "$tmp/m22.wav" -i "$tmp/s44.wav" -map 0:a -map 1:a -c:a:0 libmp3lame -c:a:1 aac \
  -bitexact "$out/mp4/twotrack.mp4"
touch "$out/stamp"
