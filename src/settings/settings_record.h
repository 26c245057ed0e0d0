// The settings record: every user setting in one fixed-layout block of 6032 bytes.
//
// The record is stored byte for byte at the end of every settings file (".svs") and is
// the whole of the default settings file, so its layout is a file format: all integers
// are 32-bit signed little-endian, texts are zero-terminated in fixed fields. The
// static_asserts below pin every size and offset.
//
// Threads: the GUI thread owns the record. The play thread re-reads some fields per
// output block or per decoded chunk (volumes, channel mode, equalizer, effects,
// limiter, log flags). Such fields are read and written through svSetLoad/svSetStore
// (std::atomic_ref), so a change from the GUI is seen whole and without a data race.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "settings files are little-endian images of the record");

inline constexpr int kEqBandCount = 31;       // bands of a preset (10-band mode uses a subset)
inline constexpr int kEqPresetCount = 16;     // presets in the record
inline constexpr int kOutputSlotCount = 10;   // output format slots in the record
inline constexpr int kRecordPathSize = 260;   // fixed path fields of the record (file format)
inline constexpr int kSettingsRecordSize = 6032;
inline constexpr char kSettingsVersion[] = "0.1.19";  // the version text of the record

// One equalizer preset, 160 bytes.
struct EqPreset {
  int32_t bands[kEqBandCount];  // slider positions 0..64: 32 = 0 dB, 0.5 dB per step
  int32_t preamp;               // -16..16
  char name[32];                // zero-terminated preset name
};
static_assert(sizeof(EqPreset) == 160);
static_assert(offsetof(EqPreset, bands) == 0);
static_assert(offsetof(EqPreset, preamp) == 124);
static_assert(offsetof(EqPreset, name) == 128);

// One output format slot, 280 bytes. Output 0 (sound device) uses slot 0, output 1
// (Ogg Vorbis) slot 2, output 2 (FLAC) slot 3, output 3 (WAV) slot 7, output 4 (AIFF)
// slot 8; the other slots are kept in the file but unused.
struct OutputSlot {
  int32_t format;                // song type index of the format: 3, 13, 7, 5
  int32_t param1;                // format parameter (Ogg: bitrate table index)
  int32_t param2;                // format parameter
  int32_t flags;                 // bits 0 and 5: file output options; slot 0: nonzero closes
                                 // the sound channel after each song
  int32_t param4;                // format parameter
  char folder[kRecordPathSize];  // output folder of the format
};
static_assert(sizeof(OutputSlot) == 280);
static_assert(offsetof(OutputSlot, format) == 0);
static_assert(offsetof(OutputSlot, param1) == 4);
static_assert(offsetof(OutputSlot, param2) == 8);
static_assert(offsetof(OutputSlot, flags) == 12);
static_assert(offsetof(OutputSlot, param4) == 16);
static_assert(offsetof(OutputSlot, folder) == 20);

// Slot index of each output type 0..4.
inline constexpr int kOutputSlotOfType[5] = {0, 2, 3, 7, 8};
// Song type index that each file output type 1..4 writes (index 0 unused).
inline constexpr int kOutputFormatOfType[5] = {0, 3, 13, 7, 5};

struct Settings {
  int32_t autostart;       // "Auto Start": start playing after startup
  int32_t spindown;        // "Spindown": stored and shown only
  int32_t random;          // "Random": random order
  int32_t repeatplayed;    // "Repeat Played": songs already played may play again
  int32_t looploaded;      // "Loop Loaded": replay the loaded group
  int32_t looplist;        // "Loop List": start the list again when all have played
  int32_t highpriority;    // "High Priority": play thread at its type's priority class
  int32_t effectflags;     // bit 0 effects on; bit 1 pitch, bit 2 tempo, bit 3 speed active
  int32_t limitermode;     // 6 automatic limiter on, 4 off; bit 1 is the test
  int32_t volumesplit;     // 1: left and right volume set separately ("Balance")
  int32_t monoflags;       // bit 0 "L", bit 1 "R", bit 2 mono subtract, bit 3 stereo reverse
  int32_t invertright;     // "Invert Right"
  int32_t eqflags;         // bit 0 on, bit 1 window shown, bit 2 31 bands, bit 3 EqExtra,
                           // bit 5 raise/lower scaling, bit 6 linked bands
  int32_t eqpreset;        // current equalizer preset 0..15
  int32_t listflags;       // bit 0 List window shown; bits 1-4 view (2 player info, 4 song
                           // list, 8 loaded songs, 16 song info); bit 5 show index; bit 6
                           // show dir; bit 7 show path
  int32_t effectswindow;   // Effects window shown
  int32_t fileoutwindow;   // File Output window shown
  int32_t volumeleft;      // left volume 0..1000 (1000 = 0 dB, 0.1 dB steps)
  int32_t volumeright;     // right volume, same scale
  int32_t stereowidth;     // stereo width 0..100
  int32_t monomix;         // left/right mix of the mono output 0..100
  int32_t limiterlevel;    // limiter level slider 0..64 (32 = 0 dB, 0.5 dB per step)
  EqPreset eqpresets[kEqPresetCount];  // the 16 equalizer presets
  int32_t pitchsemitones;  // pitch in semitones + 24
  int32_t pitchfine;       // fine pitch, shown as value x 0.02 - 1
  int32_t tempo;           // tempo, shown as value x 0.02 + 0.48
  int32_t speed;           // speed, shown as value x 0.02 + 0.48
  // Window rectangles with two size sets each, chosen by altsizes.
  int32_t mainx[2], mainy[2], mainw[2], mainh[2];  // main window
  int32_t eqx[2], eqy[2], eqw[2], eqh[2];          // Equalizer window
  int32_t effx[2], effy[2], effw[2], effh[2];      // Effects window
  int32_t listx[2], listy[2], listw[2], listh[2];  // List window
  char vdiskfolder[kRecordPathSize];  // virtual disk folder, zero-terminated
  int32_t buffermode;      // 0 memory buffer, 1 virtual disk, 2 Direct
  int32_t output;          // 0 sound device, 1 Ogg Vorbis, 2 FLAC, 3 WAV, 4 AIFF file
  int32_t buffersize;      // buffer size in MB, 16..2047
  int32_t titlemode;       // 0 plain title, 1 song name, 2 numbers
  int32_t altsizes;        // "Alt Sizes": window size set in use, 0 or 1
  int32_t singleplay;      // "Single Play": stop after each song
  OutputSlot outputs[kOutputSlotCount];  // output format slots
  int32_t logflags;        // bit 0 logging off, bit 1 total limit on, bit 2 burst limit on
  int32_t logmaxtotal;     // entries after which logging turns itself off
  int32_t logburstcount;   // entries that make a burst
  int32_t logburstseconds; // length of the burst window in seconds
  int32_t multipleinstances;  // "Multiple Instances" (instance 1's value counts)
  int32_t usekeyboard;     // "Use Keyboard": key bindings active
  int32_t listcolumns[2][4];  // List window column width per size set and view
  int32_t aboutx, abouty, aboutw, abouth;  // About window (x, y also place Advanced)
  int32_t viewx, viewy, vieww, viewh;      // text viewer windows
  int32_t keysx, keysy, keysw, keysh;      // key bindings window
  int32_t foutx[2], fouty[2], foutw[2], fouth[2];  // File Output window
  int32_t usemousewheel;   // "Use MouseWheel": wheel changes the volume
  char version[16];        // "0.1.19" zero-terminated, rest zero
};

static_assert(sizeof(Settings) == kSettingsRecordSize);
static_assert(alignof(Settings) == 4);
static_assert(offsetof(Settings, autostart) == 0);
static_assert(offsetof(Settings, spindown) == 4);
static_assert(offsetof(Settings, random) == 8);
static_assert(offsetof(Settings, repeatplayed) == 12);
static_assert(offsetof(Settings, looploaded) == 16);
static_assert(offsetof(Settings, looplist) == 20);
static_assert(offsetof(Settings, highpriority) == 24);
static_assert(offsetof(Settings, effectflags) == 28);
static_assert(offsetof(Settings, limitermode) == 32);
static_assert(offsetof(Settings, volumesplit) == 36);
static_assert(offsetof(Settings, monoflags) == 40);
static_assert(offsetof(Settings, invertright) == 44);
static_assert(offsetof(Settings, eqflags) == 48);
static_assert(offsetof(Settings, eqpreset) == 52);
static_assert(offsetof(Settings, listflags) == 56);
static_assert(offsetof(Settings, effectswindow) == 60);
static_assert(offsetof(Settings, fileoutwindow) == 64);
static_assert(offsetof(Settings, volumeleft) == 68);
static_assert(offsetof(Settings, volumeright) == 72);
static_assert(offsetof(Settings, stereowidth) == 76);
static_assert(offsetof(Settings, monomix) == 80);
static_assert(offsetof(Settings, limiterlevel) == 84);
static_assert(offsetof(Settings, eqpresets) == 88);
static_assert(offsetof(Settings, pitchsemitones) == 2648);
static_assert(offsetof(Settings, pitchfine) == 2652);
static_assert(offsetof(Settings, tempo) == 2656);
static_assert(offsetof(Settings, speed) == 2660);
static_assert(offsetof(Settings, mainx) == 2664);
static_assert(offsetof(Settings, mainy) == 2672);
static_assert(offsetof(Settings, mainw) == 2680);
static_assert(offsetof(Settings, mainh) == 2688);
static_assert(offsetof(Settings, eqx) == 2696);
static_assert(offsetof(Settings, eqy) == 2704);
static_assert(offsetof(Settings, eqw) == 2712);
static_assert(offsetof(Settings, eqh) == 2720);
static_assert(offsetof(Settings, effx) == 2728);
static_assert(offsetof(Settings, effy) == 2736);
static_assert(offsetof(Settings, effw) == 2744);
static_assert(offsetof(Settings, effh) == 2752);
static_assert(offsetof(Settings, listx) == 2760);
static_assert(offsetof(Settings, listy) == 2768);
static_assert(offsetof(Settings, listw) == 2776);
static_assert(offsetof(Settings, listh) == 2784);
static_assert(offsetof(Settings, vdiskfolder) == 2792);
static_assert(offsetof(Settings, buffermode) == 3052);
static_assert(offsetof(Settings, output) == 3056);
static_assert(offsetof(Settings, buffersize) == 3060);
static_assert(offsetof(Settings, titlemode) == 3064);
static_assert(offsetof(Settings, altsizes) == 3068);
static_assert(offsetof(Settings, singleplay) == 3072);
static_assert(offsetof(Settings, outputs) == 3076);
static_assert(offsetof(Settings, logflags) == 5876);
static_assert(offsetof(Settings, logmaxtotal) == 5880);
static_assert(offsetof(Settings, logburstcount) == 5884);
static_assert(offsetof(Settings, logburstseconds) == 5888);
static_assert(offsetof(Settings, multipleinstances) == 5892);
static_assert(offsetof(Settings, usekeyboard) == 5896);
static_assert(offsetof(Settings, listcolumns) == 5900);
static_assert(offsetof(Settings, aboutx) == 5932);
static_assert(offsetof(Settings, abouty) == 5936);
static_assert(offsetof(Settings, aboutw) == 5940);
static_assert(offsetof(Settings, abouth) == 5944);
static_assert(offsetof(Settings, viewx) == 5948);
static_assert(offsetof(Settings, viewy) == 5952);
static_assert(offsetof(Settings, vieww) == 5956);
static_assert(offsetof(Settings, viewh) == 5960);
static_assert(offsetof(Settings, keysx) == 5964);
static_assert(offsetof(Settings, keysy) == 5968);
static_assert(offsetof(Settings, keysw) == 5972);
static_assert(offsetof(Settings, keysh) == 5976);
static_assert(offsetof(Settings, foutx) == 5980);
static_assert(offsetof(Settings, fouty) == 5988);
static_assert(offsetof(Settings, foutw) == 5996);
static_assert(offsetof(Settings, fouth) == 6004);
static_assert(offsetof(Settings, usemousewheel) == 6012);
static_assert(offsetof(Settings, version) == 6016);

// The live settings of the current song list.
extern Settings g_sets;
// The settings as last loaded from or saved to the settings file; every save writes it.
extern Settings g_savedsets;

// Reads / writes a field of the record that another thread may touch at the same time.
inline int32_t svSetLoad(const int32_t& field) {
  // The record itself is never const; only this view of the field is.
  return std::atomic_ref<int32_t>(const_cast<int32_t&>(field)).load(std::memory_order_relaxed);
}
inline void svSetStore(int32_t& field, int32_t value) {
  std::atomic_ref<int32_t>(field).store(value, std::memory_order_relaxed);
}
