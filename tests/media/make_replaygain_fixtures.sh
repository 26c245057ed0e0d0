#!/usr/bin/env bash
# Makes the ReplayGain test media: short songs whose tags carry known ReplayGain values,
# one per tag form (ID3v2 TXXX frames, APEv2 items, Vorbis comments in Ogg and FLAC,
# MP4 freeform items, ASF attributes), and songs with bad or missing values.
#
#   make_replaygain_fixtures.sh OUTDIR MP4TAGGER
#
# MP4TAGGER is the program that writes MP4 freeform items (sv_mp4_freeform_tag), as
# ffmpeg cannot. OUTDIR/replaygain.tsv lists the songs, one line each, written last:
#
#   file  track_gain  track_peak  album_gain  album_peak
#
# with the values the reader must find ("-" for none: a missing or a rejected value).
# The signal is a 16-bit stereo sine at half scale; the FLAC songs keep it exactly.
set -euo pipefail

if [ $# -ne 2 ]; then
  echo "usage: $0 OUTDIR MP4TAGGER" >&2
  exit 2
fi
out=$1
tagger=$2
for tool in sox ffmpeg python3; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "make_replaygain_fixtures: $tool is missing (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
done

mkdir -p "$out"
work=$(mktemp -d "$out/.work.XXXXXX")
trap 'rm -rf "$work"' EXIT
manifest=$work/replaygain.tsv
: >"$manifest"

SOX=(sox -R -D -V1)
FFMPEG=(ffmpeg -nostdin -hide_banner -loglevel error -y)
"${SOX[@]}" -n -r 44100 -c 2 -b 16 "$work/sine.wav" synth 0.5 sine 440 sine 1000 vol 0.5

# record FILE TG TP AG AP
record() { printf '%s\t%s\t%s\t%s\t%s\n' "$@" >>"$manifest"; }

# The common tags of a song tagged -6.02 dB / 0.5 (track), -3 dB / 0.7 (album).
RG=(-metadata "REPLAYGAIN_TRACK_GAIN=-6.02 dB" -metadata REPLAYGAIN_TRACK_PEAK=0.500000
    -metadata "REPLAYGAIN_ALBUM_GAIN=-3.00 dB" -metadata REPLAYGAIN_ALBUM_PEAK=0.700000)

"${FFMPEG[@]}" -i "$work/sine.wav" -c:a flac -map_metadata -1 "${RG[@]}" "$work/rg.flac"
record rg.flac -6.02 0.5 -3 0.7
"${FFMPEG[@]}" -i "$work/sine.wav" -c:a libvorbis -q:a 4 -map_metadata -1 "${RG[@]}" "$work/rg.ogg"
record rg.ogg -6.02 0.5 -3 0.7
"${FFMPEG[@]}" -i "$work/sine.wav" -c:a libmp3lame -b:a 128k -map_metadata -1 -id3v2_version 4 \
  "${RG[@]}" "$work/rg.mp3"
record rg.mp3 -6.02 0.5 -3 0.7
"${FFMPEG[@]}" -i "$work/sine.wav" -c:a wmav2 -b:a 128k -map_metadata -1 "${RG[@]}" "$work/rg.wma"
record rg.wma -6.02 0.5 -3 0.7
"${FFMPEG[@]}" -i "$work/sine.wav" -c:a aac -b:a 128k -map_metadata -1 -metadata title=rg \
  "$work/rg.m4a"
"$tagger" "$work/rg.m4a" "replaygain_track_gain=-6.02 dB" replaygain_track_peak=0.500000 \
  "replaygain_album_gain=-3.00 dB" replaygain_album_peak=0.700000
record rg.m4a -6.02 0.5 -3 0.7

# ID3v2.3 with lower-case descriptions and a track gain only, signs written out.
"${FFMPEG[@]}" -i "$work/sine.wav" -c:a libmp3lame -b:a 128k -map_metadata -1 -id3v2_version 3 \
  -metadata "replaygain_track_gain=+1.50 dB" -metadata replaygain_track_peak=0.25 \
  "$work/rg_lower.mp3"
record rg_lower.mp3 1.5 0.25 - -
# An MP3 without ID3v2, with an APEv2 tag at its end (as MP3 gain tools write it):
# items of UTF-8 text, then the 32-byte footer.
"${FFMPEG[@]}" -i "$work/sine.wav" -c:a libmp3lame -b:a 128k -map_metadata -1 -id3v2_version 0 \
  -write_xing 0 "$work/rg_ape.mp3"
python3 - "$work/rg_ape.mp3" <<'PY'
import struct, sys
items = [("REPLAYGAIN_TRACK_GAIN", "-4.00 dB"), ("REPLAYGAIN_TRACK_PEAK", "0.900000"),
         ("Replaygain_Album_Gain", "-5.00 dB")]
body = b"".join(struct.pack("<II", len(v.encode()), 0) + k.encode() + b"\0" + v.encode()
                for k, v in items)
footer = b"APETAGEX" + struct.pack("<IIII", 2000, len(body) + 32, len(items), 0) + bytes(8)
with open(sys.argv[1], "ab") as f:
    f.write(body + footer)
PY
record rg_ape.mp3 -4 0.9 -5 -
# A clipping song: +10 dB with a peak above 1.
"${FFMPEG[@]}" -i "$work/sine.wav" -c:a flac -map_metadata -1 \
  -metadata "REPLAYGAIN_TRACK_GAIN=+10.00 dB" -metadata REPLAYGAIN_TRACK_PEAK=1.200000 \
  "$work/rg_clip.flac"
record rg_clip.flac 10 1.2 - -
# Bad values: words, an absurd gain, a negative peak, NaN.
"${FFMPEG[@]}" -i "$work/sine.wav" -c:a flac -map_metadata -1 \
  -metadata "REPLAYGAIN_TRACK_GAIN=loud" -metadata REPLAYGAIN_TRACK_PEAK=0.5 \
  -metadata "REPLAYGAIN_ALBUM_GAIN=+70 dB" -metadata REPLAYGAIN_ALBUM_PEAK=0.5 \
  "$work/rg_bad.flac"
record rg_bad.flac - - - -
"${FFMPEG[@]}" -i "$work/sine.wav" -c:a flac -map_metadata -1 \
  -metadata "REPLAYGAIN_TRACK_GAIN=-2 dB" -metadata REPLAYGAIN_TRACK_PEAK=-0.5 \
  -metadata "REPLAYGAIN_ALBUM_GAIN=nan dB" "$work/rg_badpeak.flac"
record rg_badpeak.flac -2 - - -
# No ReplayGain tags at all.
"${FFMPEG[@]}" -i "$work/sine.wav" -c:a flac -map_metadata -1 -metadata title=plain \
  "$work/rg_none.flac"
record rg_none.flac - - - -

# Songs tagged by ffmpeg with texts, numbers and a front cover (a 1x1 PNG picture, kept
# as cover.png), for the tags a converted file carries over; not in the list.
python3 - "$work/cover.png" <<'PY'
import sys
png = bytes.fromhex("89504e470d0a1a0a0000000d4948445200000001000000010806000000"
                    "1f15c4890000000a49444154789c63000100000500010d0a2db40000000049454e44ae426082")
open(sys.argv[1], "wb").write(png)
PY
TAGS=(-metadata "title=Tagged Sine" -metadata artist=Artist -metadata album=Album
      -metadata album_artist=Various -metadata track=3/12 -metadata disc=1/2 -metadata date=2024
      -metadata genre=Ambient -metadata composer=Composer -metadata comment=Comment)
COVER=(-i "$work/cover.png" -map 0:a -map 1:v -c:v copy -disposition:v attached_pic
       -metadata:s:v "comment=Cover (front)")
"${FFMPEG[@]}" -i "$work/sine.wav" "${COVER[@]}" -c:a flac -map_metadata -1 "${TAGS[@]}" \
  "$work/tags.flac"
"${FFMPEG[@]}" -i "$work/sine.wav" "${COVER[@]}" -c:a libmp3lame -b:a 128k -id3v2_version 3 \
  -map_metadata -1 "${TAGS[@]}" "$work/tags.mp3"
mv "$work/cover.png" "$out"/

mv "$work"/*.flac "$work"/*.ogg "$work"/*.mp3 "$work"/*.wma "$work"/*.m4a "$out"/
mv "$manifest" "$out/replaygain.tsv"
