/*
 * Puts the player on the session bus as a media player the desktop can watch and drive. MprisStart
 * opens the connection asynchronously, and OnConnected then registers both interfaces, takes the
 * bus name and starts a timer. Incoming calls land in OnMethodCall and OnSetProperty, which pass
 * player commands to Later so that they run on the GUI thread from the event queue. In the other
 * direction, CheckChanges compares the player's state with a stored snapshot and signals the
 * differences. All connection state sits in g_bus, which MprisStop takes down and resets so that a
 * new start is possible.
 */
#include "ui/app/mpris.h"

#include <gio/gio.h>
#include <wx/app.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "dsp/channel_mode.h"
#include "platform/app_paths.h"
#include "core/player_state.h"
#include "core/song_types.h"
#include "engine/list_commands.h"
#include "engine/startup.h"
#include "engine/transport.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "settings/settings_record.h"
#include "songlist/playlist_file.h"
#include "ui/app/instance_handover.h"
#include "ui/app/player_app.h"

namespace {

// Both interfaces are registered on this one path, and the signals are sent from it too.
constexpr char kObjectPath[] = "/org/mpris/MediaPlayer2";
constexpr char kRootInterface[] = "org.mpris.MediaPlayer2";
constexpr char kPlayerInterface[] = "org.mpris.MediaPlayer2.Player";
// The track id used when there is no song to name; a Metadata reply carries a trackid even then.
constexpr char kNoTrack[] = "/org/mpris/MediaPlayer2/TrackList/NoTrack";

// OnConnected registers these interfaces by position, 0 for the root and 1 for the player, so
// their order matters. GDBus checks incoming arguments and property values against the types given
// here before it calls the handlers, which is why those unpack them without checking the type
// again.
constexpr char kIntrospection[] = R"(<node>
  <interface name="org.mpris.MediaPlayer2">
    <method name="Raise"/>
    <method name="Quit"/>
    <property name="CanQuit" type="b" access="read"/>
    <property name="CanRaise" type="b" access="read"/>
    <property name="HasTrackList" type="b" access="read"/>
    <property name="Identity" type="s" access="read"/>
    <property name="DesktopEntry" type="s" access="read"/>
    <property name="SupportedUriSchemes" type="as" access="read"/>
    <property name="SupportedMimeTypes" type="as" access="read"/>
  </interface>
  <interface name="org.mpris.MediaPlayer2.Player">
    <method name="Next"/>
    <method name="Previous"/>
    <method name="Pause"/>
    <method name="PlayPause"/>
    <method name="Stop"/>
    <method name="Play"/>
    <method name="Seek"><arg direction="in" name="Offset" type="x"/></method>
    <method name="SetPosition">
      <arg direction="in" name="TrackId" type="o"/>
      <arg direction="in" name="Position" type="x"/>
    </method>
    <method name="OpenUri"><arg direction="in" name="Uri" type="s"/></method>
    <signal name="Seeked"><arg name="Position" type="x"/></signal>
    <property name="PlaybackStatus" type="s" access="read"/>
    <property name="Rate" type="d" access="readwrite"/>
    <property name="Metadata" type="a{sv}" access="read"/>
    <property name="Volume" type="d" access="readwrite"/>
    <property name="Position" type="x" access="read"/>
    <property name="MinimumRate" type="d" access="read"/>
    <property name="MaximumRate" type="d" access="read"/>
    <property name="CanGoNext" type="b" access="read"/>
    <property name="CanGoPrevious" type="b" access="read"/>
    <property name="CanPlay" type="b" access="read"/>
    <property name="CanPause" type="b" access="read"/>
    <property name="CanSeek" type="b" access="read"/>
    <property name="CanControl" type="b" access="read"/>
  </interface>
</node>)";

// The MIME types of the songs the program plays (as its desktop entry lists them).
constexpr const char* kMimeTypes[] = {
    "audio/mpeg",   "audio/x-mp3",   "audio/mp4",         "audio/x-m4a",   "audio/aac",
    "audio/x-aac",  "audio/ogg",     "audio/x-vorbis+ogg", "audio/vorbis", "audio/flac",
    "audio/x-flac", "audio/x-ms-wma", "audio/x-wav",       "audio/wav",     "audio/vnd.wave",
    "audio/x-aiff", "audio/aiff",    "video/mp4",         "audio/x-mpegurl", "audio/mpegurl",
    "application/vnd.apple.mpegurl", "audio/x-scpls",
};

// What the desktop was last told, to send PropertiesChanged for what differs.
struct Shown {
  std::string status;
  std::string trackid;
  std::string path;
  SongNames names;  // the song's as its thread read them (they come after its start),
                   // its cover among them
  int32_t duration = -1;
  // -1 is a level SetVolume never sets, so the first comparison after a start finds the volume
  // changed.
  int volumeleft = -1;
  int volumeright = -1;
  bool canseek = false;
};

// What lives between MprisStart and MprisStop. An id of 0 or a null pointer means that step was
// not reached, and MprisStop relies on this to undo just what was done, however far the start
// came.
struct Bus {
  GCancellable* cancel = nullptr;
  GDBusConnection* connection = nullptr;
  GDBusNodeInfo* node = nullptr;
  guint rootid = 0;
  guint playerid = 0;
  guint nameid = 0;
  guint watchid = 0;
  OpenService open;  // the Open method of a new start's items
  bool started = false;
  Shown shown;
};
Bus g_bus;

// True for a paused song as well: pausing leaves g_playing set, and g_paused is looked at
// separately.
bool IsPlaying() { return g_playing.load() != 0; }

std::string PlaybackStatus() {
  if (!IsPlaying()) return "Stopped";
  return g_paused.load() != 0 ? "Paused" : "Playing";
}

// The song the player is on: its path while a session plays, else "".
std::string CurrentPath() { return IsPlaying() ? std::string(g_state.path) : std::string(); }

// The id is an object path built from the song's index, for example /org/sonivar/track/12 for
// index 12. A negative index must not get through, as "-" is not allowed in a D-Bus object path.
// Another song can take the same index, so CheckChanges compares the file path as well.
std::string TrackId() {
  if (!IsPlaying() || g_state.path[0] == '\0' || g_cursong < 0) return kNoTrack;
  return "/org/sonivar/track/" + std::to_string(g_cursong);
}

// Needs a known length, because SeekTo divides by it, and a song type marked as seekable. The type
// is checked against the table's bounds before it is used as an index.
bool CanSeek() {
  if (!IsPlaying() || g_state.duration.load() <= 0) return false;
  const int type = g_state.type;
  return type >= 0 && type < kSongTypeCount && kSongTypes[type].seekable;
}

// The file name without its extension: the title when the song has no better one.
std::string TitleOfPath(const std::string& path) {
  std::string name = path.substr(path.find_last_of('/') == std::string::npos
                                     ? 0
                                     : path.find_last_of('/') + 1);
  const std::size_t dot = name.find_last_of('.');
  // Just the last extension goes: "live.v2.flac" becomes "live.v2". A dot in first place is part
  // of the name, so ".flac" stays whole instead of giving an empty title.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// A file URL of an absolute path, every byte outside the unreserved set escaped.
std::string FileUrl(const std::string& path) {
  char* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  // GLib gives null for a path it cannot turn into a URL, such as a relative one. Metadata takes
  // the empty result as a sign to leave the key out.
  if (uri == nullptr) return "";
  std::string out = uri;
  g_free(uri);
  return out;
}

// A text as D-Bus takes it: valid UTF-8 (file names and tags may hold other bytes).
std::string Utf8(const std::string& text) {
  if (g_utf8_validate(text.c_str(), -1, nullptr)) return text;
  // Bytes that are not UTF-8 are replaced by the replacement character. g_variant_new_string must
  // not be given them, so one badly encoded tag would otherwise spoil the Metadata value.
  gchar* fixed = g_utf8_make_valid(text.c_str(), -1);
  std::string out = fixed;
  g_free(fixed);
  return out;
}

// Builds the song's dictionary anew from the player's state at each call. While stopped it holds
// just the track id; with a song, keys whose value is unknown are left out rather than sent empty,
// except for the title, which falls back to the file name.
GVariant* Metadata() {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  const std::string trackid = TrackId();
  g_variant_builder_add(&b, "{sv}", "mpris:trackid", g_variant_new_object_path(trackid.c_str()));
  const std::string path = CurrentPath();
  if (!path.empty()) {
    // MPRIS counts in microseconds, the player in milliseconds. The widening comes before the
    // multiplication, since a song of about 36 minutes would already overflow 32 bits.
    const int64_t length = int64_t{g_state.duration.load()} * 1000;
    if (length > 0) g_variant_builder_add(&b, "{sv}", "mpris:length", g_variant_new_int64(length));
    // The names the song's thread read as it started, as the title shows them.
    const SongNames& tags = g_state.names;
    const std::string title = Utf8(tags.title.empty() ? TitleOfPath(path) : tags.title);
    g_variant_builder_add(&b, "{sv}", "xesam:title", g_variant_new_string(title.c_str()));
    if (!tags.artist.empty()) {
      // The artist key is defined as a list of texts, so the single name goes out as a list of
      // one.
      const std::string artist = Utf8(tags.artist);
      const char* artists[] = {artist.c_str(), nullptr};
      g_variant_builder_add(&b, "{sv}", "xesam:artist", g_variant_new_strv(artists, -1));
    }
    if (!tags.album.empty())
      g_variant_builder_add(&b, "{sv}", "xesam:album", g_variant_new_string(Utf8(tags.album).c_str()));
    if (path.front() == '/') {
      const std::string url = FileUrl(path);
      if (!url.empty())
        g_variant_builder_add(&b, "{sv}", "xesam:url", g_variant_new_string(url.c_str()));
    }
    // The front cover's picture file, found by the song's thread with its names.
    if (!tags.cover.empty()) {
      const std::string art = FileUrl(tags.cover);
      if (!art.empty())
        g_variant_builder_add(&b, "{sv}", "mpris:artUrl", g_variant_new_string(art.c_str()));
    }
  }
  return g_variant_builder_end(&b);
}

// MPRIS has one volume where the player has two sides; the louder side stands for both. SetVolume
// measures its step from the same value.
int VolumeLevelShown() { return std::max(g_sets.volumeleft, g_sets.volumeright); }

gboolean CheckChanges(gpointer);

// Runs a command of the program on the GUI thread once the method call is answered;
// what the command changed at once is told to the desktop right after it.
template <typename F>
void Later(F f) {
  // The command is queued, so the caller can answer the D-Bus call first. The shutdown test
  // belongs inside the queued part, because the shutdown may happen between queuing and running.
  if (wxTheApp == nullptr) return;
  wxTheApp->CallAfter([f] {
    if (svShutdownDone()) return;
    f();
    CheckChanges(nullptr);
  });
}

// A seek to ms of the song, as the position slider let go at that time.
void SeekTo(int64_t ms) {
  // Loaded once, so the value tested here is also the one used for clamping and dividing, even if
  // the player changes the length meanwhile.
  const int32_t duration = g_state.duration.load();
  if (!CanSeek() || duration <= 0) return;
  ms = std::clamp<int64_t>(ms, 0, duration);
  // The slider counts in thousandths of the song, and adding half the length rounds to the nearest
  // one: 90000 ms of 240000 ms gives (90000000 + 120000) / 240000 = 375. The clamp above keeps the
  // result within 0 to 1000.
  PositionSliderRelease(static_cast<int>((ms * 1000 + duration / 2) / duration));
  // Position is not among the properties CheckChanges reports, so clients learn of a jump through
  // this signal. It carries the clamped time in microseconds.
  if (g_bus.connection != nullptr)
    g_dbus_connection_emit_signal(g_bus.connection, nullptr, kObjectPath, kPlayerInterface, "Seeked",
                                  g_variant_new("(x)", ms * 1000), nullptr);
}

void SetVolume(double volume) {
  const int level = MprisLevelOfVolume(volume);
  if (g_sets.volumesplit != 0) {
    // Balance: both sides move by the same step, so the balance stays.
    const int delta = level - VolumeLevelShown();
    // The step is worked out before either side is set, so both get the same one. With left 800,
    // right 600 and a wanted level of 900 the step is 100, giving 900 and 700: the louder side
    // lands on the level asked for.
    SetVolumeLeft(std::clamp(g_sets.volumeleft + delta, 0, 1000));
    SetVolumeRight(std::clamp(g_sets.volumeright + delta, 0, 1000));
  } else {
    SetVolumeLeft(level);
  }
}

// Player commands look at the playing and paused state inside the queued function, not here, so a
// call that follows another quickly sees what the first one did. Each path must answer the
// invocation exactly once: OpenUri with a bad address answers with an error and returns, the
// others reach the reply at the end.
void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                  const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
                  gpointer) {
  const std::string m = method;
  if (std::string(interface) == kRootInterface) {
    if (m == "Raise")
      Later(RaiseMainWindow);
    else if (m == "Quit")
      // From the main loop itself, not the toolkit's queue of calls: a modal box holds
      // that queue until it is answered, and the Quit is what ends the box.
      g_idle_add(
          [](gpointer) -> gboolean {
            QuitFromOutside();
            return G_SOURCE_REMOVE;
          },
          nullptr);
  } else if (m == "Next") {
    Later(OnButtonNext);
  } else if (m == "Previous") {
    Later(OnButtonPrevious);
  } else if (m == "Pause") {
    // Pausing an already paused or stopped player does nothing, so Pause never resumes a song as
    // PlayPause does.
    Later([] {
      if (IsPlaying() && g_paused.load() == 0) OnButtonPause(1);
    });
  } else if (m == "PlayPause") {
    Later([] {
      if (IsPlaying())
        TogglePause();
      else
        OnButtonPlay();
    });
  } else if (m == "Stop") {
    Later(OnButtonStop);
  } else if (m == "Play") {
    Later([] {
      if (!IsPlaying())
        OnButtonPlay();
      else if (g_paused.load() != 0)
        OnButtonPause(0);
    });
  } else if (m == "Seek") {
    gint64 offset = 0;
    g_variant_get(parameters, "(x)", &offset);
    // The offset is relative and may be negative. It is added to the position at the time the
    // command runs, and SeekTo clamps the sum, so going back 10 s from second 4 lands at 0.
    Later([offset] { SeekTo(int64_t{g_state.position.load()} + offset / 1000); });
  } else if (m == "SetPosition") {
    const gchar* track = nullptr;
    gint64 position = 0;
    g_variant_get(parameters, "(&ox)", &track, &position);
    // Only for the song playing now, and only inside it.
    const std::string wanted = track != nullptr ? track : "";
    // The text is copied because track points into parameters, which need not outlive this call.
    // The id is compared when the command runs, so a request meant for a song that has since ended
    // is dropped instead of moving the next one.
    Later([wanted, position] {
      if (wanted == TrackId() && position >= 0 &&
          position <= int64_t{g_state.duration.load()} * 1000)
        SeekTo(position / 1000);
    });
  } else if (m == "OpenUri") {
    // A local song, folder or playlist becomes the dropped-files list, as if dropped.
    const gchar* uri = nullptr;
    g_variant_get(parameters, "(&s)", &uri);
    std::string path;
    if (uri == nullptr || !FileUriToPath(uri, &path)) {
      g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.NotSupported",
                                                 "Only local files (file:) can be opened");
      return;
    }
    Later([path] { DropFilesMakeList({path}); });
  }
  // Also reached by the queued commands, so the caller gets its answer before the command runs and
  // learns nothing of its outcome.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* MimeTypes() {
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
  for (const char* t : kMimeTypes) g_variant_builder_add(&b, "s", t);
  return g_variant_builder_end(&b);
}

// Serves both the desktop's reads and the values CheckChanges sends, so the two cannot disagree in
// form. Null means the name is unknown: OnGetProperty turns that into an error, while CheckChanges
// must pass known names only.
GVariant* PlayerProperty(const std::string& p) {
  if (p == "PlaybackStatus") return g_variant_new_string(PlaybackStatus().c_str());
  if (p == "Rate" || p == "MinimumRate" || p == "MaximumRate") return g_variant_new_double(1.0);
  if (p == "Metadata") return Metadata();
  if (p == "Volume") return g_variant_new_double(MprisVolumeOfLevel(VolumeLevelShown()));
  if (p == "Position")
    return g_variant_new_int64(IsPlaying() ? int64_t{g_state.position.load()} * 1000 : 0);
  if (p == "CanSeek") return g_variant_new_boolean(CanSeek());
  if (p == "CanGoNext" || p == "CanGoPrevious" || p == "CanPlay" || p == "CanPause" ||
      p == "CanControl")
    return g_variant_new_boolean(TRUE);
  return nullptr;
}

// GDBus needs either a value or an error set, never neither, hence the common test at the end.
// Values are returned as floating references, which GDBus takes over.
GVariant* OnGetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar* interface,
                        const gchar* property, GError** error, gpointer) {
  const std::string p = property;
  GVariant* v = nullptr;
  if (std::string(interface) == kRootInterface) {
    if (p == "CanQuit" || p == "CanRaise") v = g_variant_new_boolean(TRUE);
    if (p == "HasTrackList") v = g_variant_new_boolean(FALSE);
    if (p == "Identity") v = g_variant_new_string("Sonivar");
    if (p == "DesktopEntry") v = g_variant_new_string("sonivar");
    if (p == "SupportedUriSchemes") {
      const char* schemes[] = {"file", nullptr};
      v = g_variant_new_strv(schemes, -1);
    }
    if (p == "SupportedMimeTypes") v = MimeTypes();
  } else {
    v = PlayerProperty(p);
  }
  if (v == nullptr)
    g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_PROPERTY, "No property %s", property);
  return v;
}

// Does not look at the interface name, because the writable properties in the introspection data
// all belong to the player interface.
gboolean OnSetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                       const gchar* property, GVariant* value, GError** error, gpointer) {
  const std::string p = property;
  if (p == "Volume") {
    const double volume = g_variant_get_double(value);
    // The setting is answered as done before it takes effect; the check that Later runs afterwards
    // sends the level really reached.
    Later([volume] { SetVolume(volume); });
    return TRUE;
  }
  if (p == "Rate") return TRUE;  // only 1.0 is offered; other rates are ignored
  g_set_error(error, G_DBUS_ERROR, G_DBUS_ERROR_PROPERTY_READ_ONLY, "%s is read-only", property);
  return FALSE;
}

// One table for both interfaces, which is why the handlers tell them apart by the interface name.
const GDBusInterfaceVTable kVTable = {OnMethodCall, OnGetProperty, OnSetProperty, {}};

// Sends PropertiesChanged for what differs from what was shown last.
gboolean CheckChanges(gpointer) {
  // Continue is returned here too, as any other result would remove the timer for good.
  if (g_bus.connection == nullptr || svShutdownDone()) return G_SOURCE_CONTINUE;
  Shown now;
  now.status = PlaybackStatus();
  now.trackid = TrackId();
  now.path = CurrentPath();
  // The names are compared as well as the path, because they can arrive after the song has
  // started; Metadata is then sent a second time with the tags and the cover.
  if (!now.path.empty()) now.names = g_state.names;
  now.duration = IsPlaying() ? g_state.duration.load() : 0;
  now.volumeleft = g_sets.volumeleft;
  now.volumeright = g_sets.volumeright;
  now.canseek = CanSeek();
  Shown& was = g_bus.shown;
  GVariantBuilder b;
  g_variant_builder_init(&b, G_VARIANT_TYPE("a{sv}"));
  bool any = false;
  // Adds the property's current value under its name. Reading it through PlayerProperty sends the
  // same value that a client asking for it would get.
  auto add = [&](const char* name) {
    g_variant_builder_add(&b, "{sv}", name, PlayerProperty(name));
    any = true;
  };
  if (now.status != was.status) add("PlaybackStatus");
  if (now.trackid != was.trackid || now.path != was.path || now.duration != was.duration ||
      now.names != was.names)
    add("Metadata");
  if (now.volumeleft != was.volumeleft || now.volumeright != was.volumeright) add("Volume");
  if (now.canseek != was.canseek) add("CanSeek");
  if (any) {
    // The list of properties announced without a value is empty, since each changed one is sent
    // along with its value.
    const char* none[] = {nullptr};
    g_dbus_connection_emit_signal(g_bus.connection, nullptr, kObjectPath,
                                  "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                  g_variant_new("(sa{sv}^as)", kPlayerInterface, &b, none), nullptr);
  } else {
    // Sending the signal uses the builder up; without a signal it has to be cleared here, or its
    // memory would leak on each quiet check.
    g_variant_builder_clear(&b);
  }
  // Comes after the comparisons, because was refers to the stored snapshot itself.
  was = now;
  return G_SOURCE_CONTINUE;
}

// Runs from the main loop once the connection attempt ends. After a cancel it must leave g_bus
// alone, since MprisStop has already reset it, so the failure branch touches nothing but the
// error.
void OnConnected(GObject*, GAsyncResult* result, gpointer) {
  GError* error = nullptr;
  GDBusConnection* connection = g_dbus_connection_new_for_address_finish(result, &error);
  if (connection == nullptr) {
    // Cancelled by MprisStop: the program is going; nothing to report.
    if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED))
      svLog("MprisStart no session bus: %s", error != nullptr ? error->message : "?");
    g_clear_error(&error);
    return;
  }
  g_bus.connection = connection;
  // Otherwise GLib would end the whole program when the bus closes the connection.
  g_dbus_connection_set_exit_on_close(connection, FALSE);
  // Comes before the media objects are set up, so the Open service stays available even if one of
  // the steps below fails and returns.
  g_bus.open = OpenServiceStart(connection);
  g_bus.node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
  if (g_bus.node == nullptr) {
    svLog("MprisStart bad introspection data: %s", error != nullptr ? error->message : "?");
    g_clear_error(&error);
    return;
  }
  g_bus.rootid = g_dbus_connection_register_object(connection, kObjectPath, g_bus.node->interfaces[0],
                                                   &kVTable, nullptr, nullptr, &error);
  // The second registration is tried only if the first succeeded, so error is still unset when it
  // is passed again.
  if (g_bus.rootid != 0)
    g_bus.playerid = g_dbus_connection_register_object(
        connection, kObjectPath, g_bus.node->interfaces[1], &kVTable, nullptr, nullptr, &error);
  if (g_bus.rootid == 0 || g_bus.playerid == 0) {
    svLog("MprisStart register_object failed: %s", error != nullptr ? error->message : "?");
    g_clear_error(&error);
    return;
  }
  const std::string name = MprisBusName(g_instance);
  // Taken after the objects are registered, so a client that reacts to the name appearing finds
  // them already there.
  g_bus.nameid = g_bus_own_name_on_connection(connection, name.c_str(), G_BUS_NAME_OWNER_FLAGS_NONE,
                                              nullptr, nullptr, nullptr, nullptr);
  // An empty snapshot makes the first check report the status, Metadata and volume at once, even
  // for a stopped player; CanSeek is reported only if it is already true, as its default is false.
  g_bus.shown = Shown{};
  CheckChanges(nullptr);  // what the desktop reads first is what it is told
  g_bus.watchid = g_timeout_add(250, CheckChanges, nullptr);
}

}  // namespace

std::string MprisBusName(int instance) {
  std::string name = "org.mpris.MediaPlayer2.sonivar";
  if (instance > 1) name += ".instance" + std::to_string(instance);
  return name;
}

// The curve is exponential: 200 levels change the gain by a factor of e, so level 861 gives
// exp(-0.695), about 0.5. The formula would never reach silence, giving about 0.0067 at level 0,
// hence the separate case for it.
double MprisVolumeOfLevel(int level) {
  if (level <= 0) return 0.0;
  if (level >= 1000) return 1.0;
  return std::exp((level - 1000) * 0.005);
}

int MprisLevelOfVolume(double volume) {
  if (!(volume > 0.0)) return 0;  // also NaN
  if (volume >= 1.0) return 1000;
  // The inverse of the curve above: 0.5 gives 1000 - 138.6, rounded to 861. Very small volumes
  // come out below 0, for example 0.001 at about -382, and are clamped to level 0.
  const double level = std::round(1000.0 + 200.0 * std::log(volume));
  return static_cast<int>(std::clamp(level, 0.0, 1000.0));
}

void MprisStart() {
  if (g_bus.started) return;
  // Set before the address is looked up, so a start that finds no bus also counts as started, and
  // later calls do nothing until MprisStop.
  g_bus.started = true;
  const std::string address = SessionBusAddress();
  if (address.empty()) {
    svLog("MprisStart no session bus: the desktop's media controls are off");
    return;
  }
  g_bus.cancel = g_cancellable_new();
  // The message-bus flag makes GDBus say hello to the bus and get a unique name, without which
  // OnConnected could not take the instance's own name.
  g_dbus_connection_new_for_address(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, g_bus.cancel, OnConnected, nullptr);
}

void MprisStop() {
  if (!g_bus.started) return;
  // Ends an attempt still under way, whose callback then gets the cancelled error. The reference
  // can be dropped at once, because the pending operation holds its own.
  if (g_bus.cancel != nullptr) {
    g_cancellable_cancel(g_bus.cancel);
    g_object_unref(g_bus.cancel);
  }
  // The timer goes first, so no check can use the connection while it is being taken down.
  if (g_bus.watchid != 0) g_source_remove(g_bus.watchid);
  if (g_bus.nameid != 0) g_bus_unown_name(g_bus.nameid);
  if (g_bus.connection != nullptr) {
    OpenServiceStop(g_bus.connection, &g_bus.open);
    if (g_bus.rootid != 0) g_dbus_connection_unregister_object(g_bus.connection, g_bus.rootid);
    if (g_bus.playerid != 0) g_dbus_connection_unregister_object(g_bus.connection, g_bus.playerid);
    // Sends out what is still queued, such as the release of the name or a last reply, before the
    // connection closes. This call and the close both block until they are done.
    g_dbus_connection_flush_sync(g_bus.connection, nullptr, nullptr);
    g_dbus_connection_close_sync(g_bus.connection, nullptr, nullptr);
    g_object_unref(g_bus.connection);
  }
  if (g_bus.node != nullptr) g_dbus_node_info_unref(g_bus.node);
  // Clears the ids and pointers just released, so a second stop does nothing and MprisStart can
  // connect afresh.
  g_bus = Bus{};
}
