/*
 * Builds the factory values of the global settings record g_sets and reads or writes the defaults
 * file that can stand in for them. FactorySettings lays out the windows and fits them to the
 * screen, then fills in the playback values, presets and output slots, and stamps the version
 * last. LoadDefaultSettings takes the stored record when it reads whole and otherwise falls back
 * to the factory values. SaveSettingsAsDefault first brings the places of open windows into
 * g_sets, then writes the record as raw bytes.
 */
#include "settings/default_settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/app_paths.h"
#include "core/player_state.h"
#include "core/status.h"
#include "platform/instances.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/replacing_file.h"
#include "settings/settings_files.h"

namespace {

// The "Rock" preset, in dB from the lowest band up.
constexpr double kRockDb[kEqBandCount] = {8,    8,    8,  7,  7,   6,    4.5, 2.5, 0.5, -1.5, -3.5,
                                          -4.5, -6.5, -8.5, -10, -9.5, -8, -7,  -4,  -2.5, 1,   2.5,
                                          4,    6,    6,    6,   5.5,  5.5, 5.5, 5.5, 5.5};

// The slider value of a band gain: (dB + 16) x 2, cut to an integer, held to 0..64.
int32_t SliderOfDb(double db) {
  // 0 dB gives 32, 8 dB gives 48 and -10 dB gives 12; gains in half dB steps land on whole values,
  // so the cut loses nothing for them.
  int32_t v = static_cast<int32_t>((db + 16.0) * 2.0);
  return v < 0 ? 0 : (v > 64 ? 64 : v);
}

void SetName(EqPreset* preset, const char* name) {
  // The record is saved as raw bytes, so the whole field is cleared first and nothing of a longer
  // old name stays behind the new one.
  std::memset(preset->name, 0, sizeof preset->name);
  std::snprintf(preset->name, sizeof preset->name, "%s", name);
}

void FactoryPresets(Settings* s) {
  for (int k = 0; k < kEqPresetCount; ++k) {
    EqPreset& p = s->eqpresets[k];
    p.preamp = 0;
    char name[sizeof p.name];
    std::snprintf(name, sizeof name, "Preset%d", k + 1);
    SetName(&p, name);
    // 32 is 0 dB on the slider scale, so a preset starts flat; the first three are reshaped below.
    for (int32_t& band : p.bands) band = 32;
  }
  EqPreset& rock = s->eqpresets[0];
  SetName(&rock, "Rock");
  rock.preamp = 4;
  for (int i = 0; i < kEqBandCount; ++i) rock.bands[i] = SliderOfDb(kRockDb[i]);
  SetName(&s->eqpresets[1], "Up");
  SetName(&s->eqpresets[2], "Down");
  for (int i = 0; i < kEqBandCount; ++i) {
    // Multiplying before the integer division keeps the ramp even: band 0 gives 0, band 15 gives
    // 32, band 30 gives 64. Down runs the same ramp backwards.
    s->eqpresets[1].bands[i] = 64 * i / 30;
    s->eqpresets[2].bands[i] = 64 * (30 - i) / 30;
  }
}

// Moves the main, Equalizer and List windows of a set into the screen's top left corner
// when any of them starts beyond the screen.
void PullIntoScreen(Settings* s, int set, int w, int h) {
  // A window needs at least 20 pixels between its corner and the right and bottom edges. When one
  // of the three fails, all three move, staggered by 20 so that each corner stays visible.
  auto beyond = [&](int32_t x, int32_t y) { return x > w - 20 || y > h - 20; };
  if (!beyond(s->mainx[set], s->mainy[set]) && !beyond(s->eqx[set], s->eqy[set]) &&
      !beyond(s->listx[set], s->listy[set]))
    return;
  s->mainx[set] = s->mainy[set] = 0;
  s->eqx[set] = s->eqy[set] = 20;
  s->listx[set] = s->listy[set] = 40;
}

// Fits the factory geometry of both sets to a small screen.
void FitToScreen(Settings* s) {
  int w = 0, h = 0;
  DisplayGetSize(&w, &h);
  // Without a usable screen size, such as the zeros set above, the factory geometry stays as it
  // is.
  if (w <= 20 || h <= 20) return;
  for (int set = 0; set < 2; ++set) {
    // Positions are settled before sizes, because the tests below measure the room right of and
    // below each corner. On a 640 x 480 screen the Equalizer at x 1 has 639 pixels for its 762 and
    // shrinks to 320.
    PullIntoScreen(s, set, w, h);
    if (s->mainw[set] >= w - s->mainx[set]) s->mainw[set] = w / 4;
    if (s->mainh[set] >= h - s->mainy[set]) s->mainh[set] = h / 4;
    if (s->eqw[set] >= w - s->eqx[set]) s->eqw[set] = w / 2;
    if (s->eqh[set] >= h - s->eqy[set]) s->eqh[set] = s->mainh[set];
    if (s->listh[set] >= h - s->listy[set]) s->listh[set] = s->mainh[set];
    if (s->listw[set] > w - s->listx[set]) s->listw[set] = w / 4;
    PullIntoScreen(s, set, w, h);
  }
}

void SetRect(int32_t (&x)[2], int32_t (&y)[2], int32_t (&w)[2], int32_t (&h)[2], int set,
             int32_t rx, int32_t ry, int32_t rw, int32_t rh) {
  x[set] = rx;
  y[set] = ry;
  w[set] = rw;
  h[set] = rh;
}

}  // namespace

// The numbers fit together: the main window ends at 1 + 312 = 313, where the List begins, and in
// set 0 at 42 + 336 = 378, where the Equalizer begins. Set 1 differs only in the main window's
// height.
void FactorySetGeometry(Settings* s, int set) {
  SetRect(s->mainx, s->mainy, s->mainw, s->mainh, set, 1, 42, 312, set == 0 ? 336 : 124);
  SetRect(s->eqx, s->eqy, s->eqw, s->eqh, set, 1, 378, 762, 308);
  SetRect(s->effx, s->effy, s->effw, s->effh, set, 313, 378, 300, 308);
  SetRect(s->listx, s->listy, s->listw, s->listh, set, 313, 42, 450, 336);
  SetRect(s->foutx, s->fouty, s->foutw, s->fouth, set, 40, 400, 300, 200);
  for (int32_t& column : s->listcolumns[set]) column = 430;
}

void FactorySingleGeometry(Settings* s) {
  s->aboutx = 1, s->abouty = 1, s->aboutw = 680, s->abouth = 500;
  s->viewx = 300, s->viewy = 1, s->vieww = 680, s->viewh = 500;
  s->keysx = 200, s->keysy = 1, s->keysw = 400, s->keysh = 500;
}

void FactoryOutputSlot(int outputtype, OutputSlot* slot) {
  // A type outside 1..4 leaves the slot untouched.
  if (outputtype < 1 || outputtype > 4) return;
  slot->format = kOutputFormatOfType[outputtype];
  slot->param1 = 8;
  slot->param2 = 5;
  slot->flags = 0;
  slot->param4 = 7;
  std::memset(slot->folder, 0, sizeof slot->folder);
  // The strict comparison leaves room for the closing zero, which the memset has already put
  // there.
  if (g_fileoutdir.size() < sizeof slot->folder) {
    std::memcpy(slot->folder, g_fileoutdir.c_str(), g_fileoutdir.size());
    return;
  }
  // The field is part of the file format: a longer folder is refused, never cut.
  svLog("FactoryOutputSlot file output folder longer than %d bytes '%s'",
        static_cast<int>(sizeof slot->folder) - 1, g_fileoutdir.c_str());
  // The log line comes with each refused slot, but the box only once per run; FactorySettings
  // fills four slots in a row and would otherwise show it four times.
  static bool warned = false;
  if (!warned) {
    warned = true;
    std::string text = "The file output folder is too long to be kept in the settings (at most " +
                       std::to_string(sizeof slot->folder - 1) + " bytes):\n\n'" + g_fileoutdir +
                       "'\n\nChoose a shorter output folder in the File Output window.";
    ShowWarning(text.c_str());
  }
}

int FactorySettings() {
  Settings& s = g_sets;
  FactorySetGeometry(&s, 0);
  FactorySetGeometry(&s, 1);
  FactorySingleGeometry(&s);
  FitToScreen(&s);

  s.autostart = 0;
  s.spindown = 0;
  s.random = 0;
  s.repeatplayed = 0;
  s.looploaded = 0;
  s.looplist = 1;
  s.highpriority = 0;
  s.effectflags = 14;
  s.limitermode = 6;
  s.volumesplit = 0;
  s.monoflags = 0;
  s.invertright = 0;
  s.eqflags = 127;
  s.eqpreset = 0;
  s.listflags = 169;
  s.effectswindow = 0;
  s.fileoutwindow = 0;
  s.volumeleft = 1000;
  s.volumeright = 1000;
  s.stereowidth = 100;
  s.monomix = 50;
  s.limiterlevel = 40;
  s.pitchsemitones = 24;
  s.pitchfine = 50;
  s.tempo = 26;
  s.speed = 26;
  std::memset(s.vdiskfolder, 0, sizeof s.vdiskfolder);
  s.buffermode = 0;
  s.output = 0;
  s.buffersize = 16;
  s.titlemode = 0;
  s.altsizes = 0;
  s.singleplay = 0;
  s.logflags = 6;
  s.logmaxtotal = 1000;
  s.logburstcount = 100;
  s.logburstseconds = 3;
  s.multipleinstances = 1;

  FactoryPresets(&s);

  // These values replace ones set above, so this block must stay after the general assignments.
  if (IsAudioCdListCurrent()) {
    s.titlemode = 1;
    s.repeatplayed = 1;
    s.limitermode = 0;
    s.buffermode = 2;
    s.listflags = 165;
  }

  // Only the slots of the four file formats and the sound device's flags; the unused
  // slots keep what they hold.
  for (int type = 1; type <= 4; ++type) FactoryOutputSlot(type, &s.outputs[kOutputSlotOfType[type]]);
  s.outputs[kOutputSlotOfType[0]].flags = 0;

  // Only instance 1 passes the choice on; a reset in another instance changes just its own record.
  if (g_instance == 1) SetMultipleInstances(svSetLoad(g_sets.multipleinstances) != 0);

  s.usekeyboard = 1;
  s.usemousewheel = 1;
  StampSettingsVersion(&s);
  return 0;
}

int LoadDefaultSettings() {
  Settings record;
  // Reading into a local record keeps g_sets unchanged until the result is known. An absent file
  // gives factory values without creating one; a file of unknown version or short length is
  // replaced.
  switch (ReadSettingsTail(g_defaultsetspath, &record)) {
    case kTailNoFile:
      return FactorySettings();
    case kTailVersion:
      svLog("LoadDefaultSettings unknown settings version, saving factory settings as defaults");
      break;
    case kTailShort:
      svLog("LoadDefaultSettings error reading default settings, saving factory settings as defaults");
      break;
    default:
      g_sets = record;
      // The check takes no record, so the copy into g_sets comes first, and the instance setting
      // is read after it.
      ValidateSettings();
      if (g_instance == 1) SetMultipleInstances(svSetLoad(g_sets.multipleinstances) != 0);
      return 0;
  }
  if (FactorySettings() != 0) return 1;
  SaveSettingsAsDefault();
  return 0;
}

int SaveSettingsAsDefault() {
  ReplacingFile out(g_defaultsetspath);
  FILE* f = g_defaultsetspath.empty() ? nullptr : out.Open();
  if (f == nullptr) {
    svLog("SaveSettingsAsDefault error svfopen '%s'", g_defaultsetspath.c_str());
    return 1;
  }
  Settings& s = g_sets;
  // Any altsizes value other than 1 selects set 0, which keeps the index within the two sets.
  const int set = s.altsizes == 1 ? 1 : 0;
  // A closed window keeps its stored place; asking for its coordinates would only log a failure.
  if (WindowExists(WINDOWEQ))
    WindowGetCoordinates(WINDOWEQ, &s.eqx[set], &s.eqy[set], &s.eqw[set], &s.eqh[set]);
  if (WindowExists(WINDOWLIST))
    WindowGetCoordinates(WINDOWLIST, &s.listx[set], &s.listy[set], &s.listw[set], &s.listh[set]);
  // The four output windows share one stored place, so the first open one in type order supplies
  // it.
  for (int type = 1; type <= 4; ++type) {
    if (!WindowExists(WindowOutOfType(type))) continue;
    WindowGetCoordinates(WindowOutOfType(type), &s.foutx[set], &s.fouty[set], &s.foutw[set],
                         &s.fouth[set]);
    break;
  }
  StampSettingsVersion(&s);
  const size_t bytes = std::fwrite(&s, 1, sizeof s, f);
  if (bytes != sizeof s) {
    svLog("%d SaveSettingsAsDefault error fwrite '%s'", static_cast<int>(bytes),
          g_defaultsetspath.c_str());
    return 2;
  }
  // Commit is reached only once the full record has been written; a short write returns 2 before
  // it.
  if (int error = out.Commit(); error != 0) {
    svLog("SaveSettingsAsDefault replacing the file failed errno=%d '%s'", error,
          g_defaultsetspath.c_str());
    return 2;
  }
  return 0;
}

