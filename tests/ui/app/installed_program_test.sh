#!/usr/bin/env bash
# The installed program on a desktop: `cmake --install` into a fresh prefix, the desktop
# entry and icons where a desktop finds them, the program started from the prefix with
# no SONIVAR_HOME keeping its files in the user's data folder (nothing under the
# prefix), and its media controls on a private session bus driven with gdbus:
# PlayPause (pause and on again), Next, SetPosition, Volume, OpenUri of a playlist, Stop,
# the Metadata (title, artist, album and length) of the playing song, PropertiesChanged
# on a change, Quit. Then a start with no session bus, which must still come up.
#
#   installed_program_test.sh BUILD_DIR
#
# Needs a display (it runs with the GUI tests) and dbus-run-session, gdbus, sox and
# desktop-file-validate. Every wait is for something the program leaves behind, bounded.
set -euo pipefail

build=$1
. "$(dirname "$0")/run_setup.sh" installed

fail() {
  echo "FAILED: $*" >&2
  for out in "$work"/*.out; do
    [ -s "$out" ] && { echo "--- $out" >&2; tail -n 40 "$out" >&2; }
  done
  for log in "$work"/home*/.local/share/sonivar/svLog.txt; do
    [ -f "$log" ] && { echo "--- $log" >&2; cat "$log" >&2; }
  done
  exit 1
}

. "$(dirname "$0")/wait_for.sh"

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
share=$prefix/share
[ -x "$prefix/bin/sonivar" ] || fail "no program in $prefix/bin"
[ -f "$share/sonivar/README" ] || fail "no README in $share/sonivar"
cmp -s "$share/sonivar/README" "$(dirname "$0")/../../../doc/guide.txt" ||
  fail "the installed README is not the user guide"
desktop-file-validate "$share/applications/sonivar.desktop" || fail "desktop entry not valid"
grep -qx 'Exec=sonivar %F' "$share/applications/sonivar.desktop" || fail "Exec line"
for size in 16 22 24 32 48 64 128 256; do
  icon=$share/icons/hicolor/${size}x${size}/apps/sonivar.png
  [ -f "$icon" ] || fail "no icon $icon"
  head -c 8 "$icon" | od -An -c | grep -q 'P   N   G' || fail "$icon is no PNG"
done
installed=$(cd "$prefix" && find . | sort)

sox -n -r 44100 -c 2 -b 16 "$work/First Song.wav" synth 20 sine 440 gain -6
sox -n -r 44100 -c 2 -b 16 "$work/second.wav" synth 60 sine 660 gain -6
flac -s --tag=TITLE="Zweites Lied" --tag=ARTIST=Anna --tag=ALBUM=Proben -o "$work/second.flac" "$work/second.wav"

# A playlist of the first song only (the list made of the command line has both).
printf '#EXTM3U\n#EXTINF:20,First\nfile://%s/First%%20Song.wav\nmissing.flac\nhttp://radio.example/live\n' \
  "$work" > "$work/mix.m3u8"

# A clean user: no SONIVAR_HOME, no XDG_DATA_HOME, a fresh HOME.
run_env=(env -u SONIVAR_HOME -u XDG_DATA_HOME -u XDG_RUNTIME_DIR HOME="$work/home"
         XDG_CONFIG_HOME="$work/home/.config" SDL_AUDIODRIVER=dummy NO_AT_BRIDGE=1)
data=$work/home/.local/share/sonivar

# ---- On a session bus -------------------------------------------------------------------
cat > "$work/on_bus.sh" <<'EOF'
#!/usr/bin/env bash
# Inside dbus-run-session: start the program, drive it, report into $work/bus.*.
set -u
work=$1
prog=$2
name=org.mpris.MediaPlayer2.sonivar
call() { gdbus call --session --dest $name --object-path /org/mpris/MediaPlayer2 "$@"; }
prop() {
  gdbus call --session --dest $name --object-path /org/mpris/MediaPlayer2 \
    --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player "$1"
}
until_ok() {  # SECONDS COMMAND...
  local limit=$(( $1 * 10 )); shift
  for ((i = 0; i < limit; i++)); do "$@" >/dev/null 2>&1 && return 0; sleep 0.1; done
  return 1
}
status_is() { prop PlaybackStatus | grep -q "'$1'"; }
step() { echo "$1" >> "$work/bus.steps"; }

"$prog" "$work/First Song.wav" "$work/second.flac" > "$work/bus.out" 2>&1 &
pid=$!
echo $pid > "$work/bus.pid"
until_ok 60 gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.NameHasOwner $name
until_ok 5 sh -c "gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.NameHasOwner $name | grep -q true" \
  || { step "no bus name"; kill -9 $pid; exit 1; }
step "name owned"
gdbus call --session --dest $name --object-path /org/mpris/MediaPlayer2 \
  --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2 Identity >> "$work/bus.identity"
# Songs given on the command line start playing by themselves.
until_ok 60 status_is Playing && step "playing"
until_ok 30 sh -c "gdbus call --session --dest $name --object-path /org/mpris/MediaPlayer2 --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player Metadata | grep -q 'First Song'" \
  && step "metadata of the first song"
prop Metadata >> "$work/bus.metadata1"

gdbus monitor --session --dest $name > "$work/bus.monitor" 2>&1 &
monitor=$!
# The monitor names the owner once its own match rule is in place (it asks after adding
# the rule, on the same connection): from then on it sees every change sent.
until_ok 30 grep -q "is owned by" "$work/bus.monitor" || fail "the bus monitor did not start"

call --method org.mpris.MediaPlayer2.Player.PlayPause > /dev/null
until_ok 30 status_is Paused && step "paused"
until_ok 30 grep -q "PropertiesChanged.*PlaybackStatus.*Paused" "$work/bus.monitor" && step "told paused"
call --method org.mpris.MediaPlayer2.Player.PlayPause > /dev/null
until_ok 30 status_is Playing && step "playing again"
call --method org.mpris.MediaPlayer2.Player.Next > /dev/null
until_ok 60 sh -c "gdbus call --session --dest $name --object-path /org/mpris/MediaPlayer2 --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player Metadata | grep -q \"'Zweites Lied'\"" \
  && step "next song"
until_ok 30 grep -q "PropertiesChanged.*Metadata.*Zweites Lied" "$work/bus.monitor" && step "told next song"
prop Metadata >> "$work/bus.metadata2"
# A seek far into the 60 s song: the position gets there long before playing would.
track=$(prop Metadata | grep -o "/org/sonivar/track/[0-9]*" | head -1)
call --method org.mpris.MediaPlayer2.Player.SetPosition "$track" 50000000 > /dev/null
until_ok 40 sh -c "gdbus call --session --dest $name --object-path /org/mpris/MediaPlayer2 --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player Position | grep -qE 'int64 (49|5[0-9])[0-9]{6}>'" \
  && step "seeked"
gdbus call --session --dest $name --object-path /org/mpris/MediaPlayer2 \
  --method org.freedesktop.DBus.Properties.Set org.mpris.MediaPlayer2.Player Volume "<0.5>" > /dev/null
until_ok 30 sh -c "gdbus call --session --dest $name --object-path /org/mpris/MediaPlayer2 --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player Volume | grep -q '<0.49'" \
  && step "volume"
# A playlist handed over the bus becomes the list and plays from its first song.
call --method org.mpris.MediaPlayer2.Player.OpenUri "file://$work/mix.m3u8" > /dev/null
until_ok 60 sh -c "gdbus call --session --dest $name --object-path /org/mpris/MediaPlayer2 --method org.freedesktop.DBus.Properties.Get org.mpris.MediaPlayer2.Player Metadata | grep -q 'First Song'" \
  && until_ok 30 status_is Playing && step "opened a playlist"
call --method org.mpris.MediaPlayer2.Player.OpenUri "http://radio.example/live" > /dev/null 2>&1 \
  || step "refused a remote URI"
call --method org.mpris.MediaPlayer2.Player.Stop > /dev/null
until_ok 60 status_is Stopped && step "stopped"
kill $monitor 2>/dev/null
call --method org.mpris.MediaPlayer2.Quit > /dev/null
for ((i = 0; i < 600; i++)); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
if kill -0 $pid 2>/dev/null; then step "still running after Quit"; kill -9 $pid; exit 1; fi
wait $pid && step "quit"
exit 0
EOF
chmod +x "$work/on_bus.sh"
"${run_env[@]}" dbus-run-session -- "$work/on_bus.sh" "$work" "$prefix/bin/sonivar" || true
steps=$(cat "$work/bus.steps" 2>/dev/null || true)
for want in "name owned" "playing" "metadata of the first song" "paused" "told paused" \
            "playing again" "next song" "told next song" "seeked" "volume" "opened a playlist" \
            "refused a remote URI" "stopped" "quit"; do
  grep -qx "$want" <<<"$steps" || fail "on the bus: no step '$want' (steps: $(tr '\n' ',' <<<"$steps"))"
done
grep -q "'Sonivar'" "$work/bus.identity" || fail "Identity: $(cat "$work/bus.identity")"
grep -q "'mpris:length': <int64 20000000>" "$work/bus.metadata1" ||
  fail "length of the first song: $(cat "$work/bus.metadata1")"
grep -q "'xesam:title': <'First Song'>" "$work/bus.metadata1" || fail "title from the file name"
for want in "'xesam:artist': <\['Anna'\]>" "'xesam:album': <'Proben'>" "'mpris:length': <int64 60000000>"; do
  grep -q "$want" "$work/bus.metadata2" || fail "no $want in $(cat "$work/bus.metadata2")"
done

[ "$(cat "$data/svsettings/svdrop.svf")" = "$work/First Song.wav" ] ||
  fail "the playlist's list: $(cat "$data/svsettings/svdrop.svf")"
grep -qF "ReadPlaylist 2 entries of '$work/mix.m3u8' skipped: not found or not local" "$data/svLog.txt" ||
  fail "no log line of the playlist's skipped entries"

# The files went to the user's data folder, none to the prefix.
[ -f "$data/svLog.txt" ] || [ -d "$data/svsettings" ] || fail "nothing in $data"
[ -d "$data/svsettings" ] || fail "no settings folder in $data"
now=$(cd "$prefix" && find . | sort)
[ "$installed" = "$now" ] || fail "the program wrote into its prefix: $(diff <(echo "$installed") <(echo "$now"))"

# ---- Without a session bus ----------------------------------------------------------------
# The program starts as before, with one log line about the bus.
env -u SONIVAR_HOME -u XDG_DATA_HOME -u XDG_RUNTIME_DIR HOME="$work/home2" \
  XDG_CONFIG_HOME="$work/home2/.config" NO_AT_BRIDGE=1 DBUS_SESSION_BUS_ADDRESS="unix:path=$work/no-bus" \
  SDL_AUDIODRIVER=dummy "$prefix/bin/sonivar" "$work/First Song.wav" > "$work/nobus.out" 2>&1 &
nobus=$!
pids+=("$nobus")
log2=$work/home2/.local/share/sonivar/svLog.txt
wait_for 60 "the no-bus log line" grep -q "MprisStart no session bus" "$log2"
[ "$(grep -c MprisStart "$log2")" = 1 ] || fail "more than one log line about the bus"
kill -0 "$nobus" || fail "the program ended without a session bus"
echo "installed program: all checks passed"
