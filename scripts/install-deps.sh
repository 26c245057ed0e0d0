#!/usr/bin/env bash
# Installs the Debian packages Sonivar needs to build, test and run.
# Only packages that are missing are installed; running it again is harmless.
set -euo pipefail

PACKAGES=(
  # build tools
  cmake ninja-build g++ pkg-config git
  # test framework
  googletest libgtest-dev libgmock-dev
  # fuzz targets (scripts/fuzz.sh): clang and its libFuzzer runtime
  clang libclang-rt-14-dev
  # GUI toolkit
  libwxgtk3.2-dev
  # sound device
  libsdl2-dev
  # decoders and encoders
  libmad0-dev libid3tag0-dev libfaad-dev libvorbis-dev libflac-dev libsndfile1-dev
  libavformat-dev libavcodec-dev libavutil-dev
  # ReplayGain tags (ID3v2, Vorbis comments, MP4 and ASF tags)
  libtag1-dev
  # pitch, tempo and speed
  libsoundtouch-dev
  # loudness scan (EBU R128, Tools > Scan Loudness)
  libebur128-dev
  # GUI tests under a virtual display, screenshots
  xvfb xauth imagemagick
  # the windows on the virtual display, listed by name (xwininfo, xprop)
  x11-utils
  # a window manager on the virtual display (window decorations, window_manager_test.sh)
  openbox
  # desktop integration: icons (libpng, for the picture generator), the media
  # controls (GIO), and their tests (a private session bus, gdbus, the entry validator)
  libpng-dev libglib2.0-dev dbus libglib2.0-bin desktop-file-utils
  # test fixtures and reference decoders (never linked)
  sox lame flac vorbis-tools ffmpeg faad python3
  # reference MP3 decoder of the decoder benchmark (never linked)
  mpg123
  # the effects benchmark's reference tool (never linked)
  soundstretch
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#PACKAGES[@]} packages present"
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null 2>&1; then
    SUDO="sudo"
  else
    echo "install-deps: not root and no sudo; please install: ${missing[*]}" >&2
    exit 1
  fi
fi

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq || echo "install-deps: apt-get update failed, trying the cached package lists" >&2
$SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
