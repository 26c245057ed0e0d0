// Window numbers, control ids, menu ids and timer ids: the addresses through which the
// engine reaches every window, control and menu item (widget-access layer). This
// header holds numbers only, so any folder may include it.
#pragma once

// Window numbers: slots of the window table g_windows.
enum WindowNumber : int {
  WINDOWMAIN = 0,       // main window
  WINDOWLIST = 1,       // List window
  WINDOWEQ = 2,         // Equalizer window
  WINDOWFX = 3,         // Effects window
  WINDOWABOUT = 4,      // About window
  WINDOWREADME = 5,     // README viewer
  WINDOWCATALOG = 6,    // catalog viewer
  WINDOWADVANCED = 7,   // Advanced Settings window
  WINDOWKEYS = 8,       // key-bindings editor
  WINDOWLOG = 9,        // log viewer
  WINDOWPROMPTNUM = 10, // Prompt Number window
  WINDOWOUT1 = 11,      // File Output window of output type 1 (Ogg Vorbis)
  WINDOWOUT2 = 12,      // ... type 2 (FLAC)
  WINDOWOUT3 = 13,      // ... type 3 (WAV)
  WINDOWOUT4 = 14,      // ... type 4 (AIFF)
};
inline constexpr int kWindowCount = 15;
// The File Output window of output type t (1..4).
constexpr int WindowOutOfType(int outputtype) { return outputtype + 10; }

// Timer ids of the main window's one-shot timers.
enum TimerId : int {
  TIMER_LISTCHANGE = 71,  // ListChangeTimer: opens the pending song list
  TIMER_PLAYLOOP = 72,    // PlayLoopTimer: one step of the player
  TIMER_PLAYCLICK = 73,   // PlayClickTimer: simulated click on Play
  TIMER_STOPCLICK = 74,   // StopClickTimer: simulated click on Stop
  TIMER_TITLERESTORE = 75,  // TitleRestoreTimer: ends a title notice when no song plays
};

// Controls of the main window.
enum MainControlId : int {
  ID_ALTSIZES = 6011,       // check: alternative window sizes
  ID_RANDOM = 6012,         // check "Random"
  ID_REPTPLAYED = 6013,     // check "ReptPlayed"
  ID_LOOPLOADED = 6014,     // check, alert "LoopLoaded"
  ID_LOOPLIST = 6015,       // check "LoopList"
  ID_EQWINDOW = 6016,       // check "EqWindow": Equalizer window shown
  ID_LISTWINDOW = 6017,     // check "ListWindow": List window shown
  ID_MARKBEGIN = 6018,      // check, alert "Begin": start (A) mark on
  ID_MARKEND = 6019,        // check, alert "End": end (B) mark on
  ID_MONOL = 6020,          // check, alert "L": channel mode box L
  ID_SPINDOWN = 6021,       // check "Spindown"
  ID_MONOR = 6022,          // check, alert "R": channel mode box R
  ID_HIPRIORITY = 6023,     // check "HiPriority"
  ID_SINGLEPLAY = 6024,     // check, alert "SinglePlay"
  ID_EQUALIZER = 6025,      // check "Equalizer": equalizer on
  ID_LIMIT = 6027,          // check "Limit": automatic limiter
  ID_EQEXTRA = 6028,        // check "EqExtra"
  ID_EFFECTS = 6030,        // check, alert "Effects"
  ID_TITLEINFO = 6031,      // check "TitleInfo": cycles the title-info mode
  ID_INVERTRIGHT = 6032,    // check, alert "InvertRight"
  ID_EQ31BANDS = 6033,      // check "Eq31Bands"
  ID_ABREPEAT = 6035,       // check, alert "Repeat": loop between A and B
  ID_MONO3 = 6036,          // check, alert: third channel mode box
  ID_BALANCE = 6037,        // check "Balance": volumes move independently
  ID_PREV = 6055,           // push button: previous song
  ID_PLAY = 6056,           // push button: Play
  ID_QUIT = 6057,           // push button: Quit
  ID_PAUSE = 6058,          // push button: Pause
  ID_STOP = 6059,           // push button: Stop
  ID_NEXT = 6060,           // push button: next song
  ID_OUTPUT = 6085,         // combo: output type 0..4
  ID_BUFFERMODE = 6086,     // combo: buffer mode 0..2
  ID_SPINMARKA = 6103,      // spin: start mark +-100 ms
  ID_SPINMARKB = 6104,      // spin: end mark +-100 ms
  ID_SPINBUFFER = 6105,     // spin: buffer size
  ID_SPINLIMITER = 6106,    // spin: limiter level
  ID_SPINMIX = 6107,        // spin: mix value
  ID_SPINRIGHT = 6108,      // spin: right level
  ID_SPINLEFT = 6109,       // spin: left level
  ID_VOLLEFT = 6146,        // slider, vertical: left volume
  ID_VOLRIGHT = 6147,       // slider, vertical: right volume
  ID_MIX = 6148,            // slider, vertical: mix (separation or mono pan)
  ID_LIMITERLEVEL = 6149,   // slider, vertical: limiter level
  ID_POSITION = 6150,       // slider, horizontal: position in the song
  ID_TIMETEXT = 6186,       // text: time at the slider position
  ID_MARKATEXT = 6187,      // text: start (A) mark
  ID_MARKBTEXT = 6188,      // text: end (B) mark
  ID_LABELQUIT = 6190,      // text: button labels "Quit" .. "Next"
  ID_LABELPREV = 6191,
  ID_LABELPLAY = 6192,
  ID_LABELPAUSE = 6193,
  ID_LABELSTOP = 6194,
  ID_LABELNEXT = 6195,
  ID_VOLUMECAPTION = 6196,  // text "Volume dB"
  ID_PREAMPCAPTION = 6197,  // text "Preamp"
  ID_MIXCAPTION = 6198,     // text "Sep" / "Pan"
  ID_MIXBOTTOM = 6199,      // text "m"
  ID_MIXTOP = 6200,         // text "s"
  ID_OUTPUTMODETEXT = 6202, // text "Output Stereo" / "Output Mono"
  ID_BUFFERTEXT = 6203,     // text "Buffer %d"
  ID_LEFTTEXT = 6204,       // text: left level display
  ID_RIGHTTEXT = 6205,      // text: right level display
  ID_MIXTEXT = 6206,        // text: mix value
  ID_LIMITERTEXT = 6207,    // text: limiter level in dB
};

// Controls of the List window.
enum ListControlId : int {
  ID_SHOWINDEX = 6052,       // check "Show index"
  ID_SHOWDIR = 6053,         // check "Show dir"
  ID_SHOWPATH = 6054,        // check "Show path"
  ID_VIEWLOADED = 6061,      // push button: loaded-songs view ("Load" / "(Direct)")
  ID_VIEWSONGLIST = 6062,    // push button: song-list view
  ID_VIEWPLAYERINFO = 6063,  // push button: player-info view
  ID_VIEWSONGINFO = 6064,    // push button: song-info view
  ID_LISTCTRL = 6084,        // the list control
  ID_LISTSEARCH = 6300,      // edit: the search field above the list
  ID_LISTORDER = 6301,       // push button "List order": the list's own order again
  ID_SHOWCOLUMNS = 6302,     // check "Columns": the columns view (off: one column)
  ID_LISTCOVER = 6303,       // image: the current song's front cover
  ID_LISTNOWTEXT = 6304,     // text: the current song's title, artist and album, a line each
};

// Controls of the Equalizer window. Per slot i (0..30): the spin, the slider, the
// frequency label and the level text at the first id + i.
enum EqControlId : int {
  ID_EQWIN_ON = 6026,          // check "Equalizer": equalizer on
  ID_EQWIN_EXTRA = 6029,       // check "EqExtra"
  ID_EQWIN_31BANDS = 6034,     // check "Eq31Bands"
  ID_EQZOOM = 6038,            // check "Zoom": Lower/Raise zoom instead of offset
  ID_EQLINK = 6039,            // check "Link": octave slots drag their neighbours
  ID_EQLOWER = 6065,           // push button: lower (offset or zoom)
  ID_EQRAISE = 6066,           // push button: raise (offset or zoom)
  ID_EQMID = 6067,             // push button: flatten
  ID_EQCOPY = 6068,            // push button: copy the preset
  ID_EQPASTE = 6069,           // push button: paste into the preset
  ID_EQRESET = 6070,           // push button: the preset as last loaded or saved
  ID_EQSHIFTLEFT = 6071,       // push button: the curve one slot down
  ID_EQSHIFTRIGHT = 6072,      // push button: the curve one slot up
  ID_EQINVERT = 6073,          // push button: the curve mirrored around 0 dB
  ID_EQPRESET = 6093,          // combo: the current preset
  ID_EQPRESETNAME = 6101,      // text field: the current preset's name
  ID_EQPREAMPSPIN = 6110,      // spin: preamp +-1 dB
  ID_EQSPINFIRST = 6111,       // spins 6111..6141: slot +-1
  ID_EQSLIDERFIRST = 6151,     // sliders 6151..6181: the slots' values
  ID_EQCAPTIONZOOM = 6217,     // captions of the push buttons, "- Zoom/Offset +" ..
  ID_EQCAPTIONMID = 6218,
  ID_EQCAPTIONCOPY = 6219,
  ID_EQCAPTIONPASTE = 6220,
  ID_EQCAPTIONRESET = 6221,
  ID_EQCAPTIONSHIFTLEFT = 6222,
  ID_EQCAPTIONINVERT = 6223,   // " Invert"
  ID_EQCAPTIONSHIFTRIGHT = 6224,
  ID_EQCAPTIONPRESET = 6225,   // text "Preset"
  ID_EQCAPTIONNAME = 6226,     // text "Preset Name"
  ID_EQCAPTIONPREAMP = 6227,   // text "Offset dB"
  ID_EQPREAMPTEXT = 6228,      // text: the preset's preamp, "%d"
  ID_EQLABELFIRST = 6229,      // texts 6229..6259: the slots' frequencies
  ID_EQLEVELFIRST = 6260,      // texts 6260..6290: the slots' levels in dB
};

// Controls of the Advanced Settings, File Output, Prompt Number and text viewer windows.
enum SmallWindowControlId : int {
  ID_CLOSEBUTTON = 5100,       // "Close" (Advanced Settings, viewers, About)
  ID_REOPENCHANNEL = 6049,     // Advanced: check "Close and re-open sound channel ..."
  ID_RGPREAMP = 6320,          // Advanced: spin, the ReplayGain preamp in dB
  ID_RGFILEOUTPUT = 6321,      // Advanced: check "Apply ReplayGain to file output"
  ID_OUTCHANGEFOLDER = 6074,   // File Output: "Change folder"
  ID_OUTBITRATE = 6089,        // File Output (Ogg): bitrate chooser
  ID_OUTMODE = 6091,           // File Output (Ogg): "Stereo (default)" / "Mono"
  ID_OUTFOLDERTEXT = 6306,     // File Output: the output folder
  ID_OUTPLAN = 6322,           // File Output: what Play will write
  ID_OUTGAUGE = 6323,          // File Output: the conversion's progress bar (0..1000)
  ID_OUTPROGRESS = 6324,       // File Output: songs done, time elapsed and left, speed
  ID_CONVERTJOBS = 6325,       // Advanced: spin, songs converted at once (0: every core)
  ID_PROMPTCANCEL = 6082,      // Prompt Number: "Cancel"
  ID_PROMPTOK = 6083,          // Prompt Number: "Ok"
  ID_PROMPTNUMBER = 6096,      // Prompt Number: the number field
  ID_PROMPTTEXT = 6308,        // Prompt Number: the question
  ID_VIEWFIND = 6080,          // viewer: "Find"
  ID_VIEWEDIT = 6081,          // viewer: "Edit" / "Save"
  ID_VIEWSEARCH = 6102,        // viewer: the search field
  ID_VIEWRESULT = 6307,        // viewer: the search result
};

// Controls of the Effects window (the key-hint labels 6291..6305: engine/key_commands.h).
enum EffectsControlId : int {
  ID_FXPITCH = 6043,        // check "Pitch": bit 1 of effectflags
  ID_FXTEMPO = 6044,        // check "Tempo": bit 2
  ID_FXSPEED = 6045,        // check "Speed": bit 3
  ID_FXNOAA = 6046,         // check, alert "No AA Filter": bit 4
  ID_FXLOWQUAL = 6047,      // check, alert "Low Qual Tempo": bit 5
  ID_FXON = 6048,           // check, alert "Effects": bit 0
  ID_FXSPINFIRST = 6142,    // spins of the semitones, fine pitch, tempo and speed columns
  ID_FXSLIDERFIRST = 6182,  // sliders, vertical, of the four columns (6182..6185)
  ID_FXTEXTFIRST = 6213,    // texts: the four columns' values (6213..6216)
};

// Menu indexes of the menu bar.
enum MenuIndex : int {
  MENU_FILE = 0,
  MENU_CONTROLS = 1,
  MENU_SETTINGS = 2,
  MENU_TOOLS = 3,
  MENU_SHOW = 4,
  MENU_HELP = 5,
};
inline constexpr int kMenuCount = 6;

// Menu item ids.
enum MenuId : int {
  MENU_ABOUT = 1,            // Help: "About Sonivar"
  MENU_OPENLIST = 2,         // File: "Open Song List..."
  MENU_MAKELIST = 3,         // File: "Make Song List..."
  MENU_SAVELISTAS = 4,       // File: "Save Song List As..."
  MENU_PLAYFILES = 5,        // File: "Play Song Files..."
  MENU_OPENRECENT = 6,       // File: "Open Recent..." submenu
  MENU_RECENT_FIRST = 7,     // Open Recent entries 7..16
  MENU_RECENT_LAST = 16,
  MENU_QUIT = 17,            // File: "Quit"
  MENU_STOP = 18,            // Controls: "Stop"
  MENU_PAUSE = 19,           // Controls: "Pause" (check)
  MENU_PREVIOUS = 20,        // Controls: "Previous"
  MENU_PLAY = 21,            // Controls: "Play"
  MENU_NEXT = 22,            // Controls: "Next"
  MENU_PLAYCD = 23,          // Controls: "Play CD"
  MENU_EJECTCD = 24,         // Controls: "Eject CD"
  MENU_SAVESETTINGS = 25,    // Settings: "Save Settings"
  MENU_SAVEDSETTINGS = 26,   // Settings: "Saved Settings"
  MENU_DEFAULTSETTINGS = 27, // Settings: "Default Settings"
  MENU_FACTORYSETTINGS = 28, // Settings: "Factory Settings"
  MENU_SAVEASDEFAULT = 29,   // Settings: "Save Settings As Default"
  MENU_EFFECTS = 30,         // Settings: "Effects" (check)
  MENU_RANDOM = 31,          // Settings: "Random" (check)
  MENU_REPEATPLAYED = 32,    // Settings: "Repeat Played" (check)
  MENU_LOOPLOADED = 33,      // Settings: "Loop Loaded" (check)
  MENU_LOOPLIST = 34,        // Settings: "Loop List" (check)
  MENU_EQUALIZER = 35,       // Settings: "Equalizer" (check)
  MENU_EQ31BANDS = 36,       // Settings: "Eq 31 Bands" (check)
  MENU_EQEXTRA = 37,         // Settings: "EqExtra" (check)
  MENU_MONO = 38,            // Settings: "Mono" (check)
  MENU_INVERTRIGHT = 39,     // Settings: "Invert Right" (check)
  MENU_SINGLEPLAY = 40,      // Settings: "Single Play" (check)
  MENU_HIGHPRIORITY = 41,    // Settings: "High Priority" (check)
  MENU_SPINDOWN = 42,        // Settings: "Spindown" (check, disabled)
  MENU_TITLEINFO = 43,       // Settings: "Title Info..." submenu
  MENU_TITLE_LISTNAME = 44,  // Title Info: "List Name" (check)
  MENU_TITLE_SONGNAME = 45,  // Title Info: "Song Name" (check)
  MENU_TITLE_NUMBERS = 46,   // Title Info: "Numbers" (check)
  MENU_AUTOSTART = 47,       // Settings: "Auto Start" (check)
  MENU_ERRORLOGGING = 48,    // Settings: "Error Logging" (check)
  MENU_SETVDISK = 49,        // Settings: "Set Virtual Disk..."
  MENU_MULTIPLEINSTANCES = 50,  // Settings: "Multiple Instances" (check)
  MENU_USEKEYBOARD = 51,     // Settings: "Use Keyboard" (check)
  MENU_USEMOUSEWHEEL = 52,   // Settings: "Use MouseWheel" (check)
  MENU_ADVANCED = 53,        // Settings: "Advanced Settings..."
  MENU_ZEROLIST = 54,        // Tools: "Zero List"
  MENU_SPINDOWNNOW = 55,     // Tools: "Spindown Now" (disabled)
  MENU_MAKECATALOG = 56,     // Tools: "Make Catalog"
  MENU_VIEWCATALOG = 57,     // Tools: "View Catalog"
  MENU_VIEWLOG = 58,         // Tools: "View Log"
  MENU_CLEARLOG = 59,        // Tools: "Clear Log"
  MENU_EDITKEYS = 60,        // Tools: "Edit Key Bindings"
  MENU_BLANKKEYS = 61,       // Tools: "Blank Key Bindings"
  MENU_SHOWLISTS = 62,       // Show: "Lists" (check)
  MENU_SHOWEQ = 63,          // Show: "Equalizer" (check)
  MENU_SHOWEFFECTS = 64,     // Show: "Effects" (check)
  MENU_SHOWFILEOUT = 65,     // Show: "File Output" (check)
  MENU_ALTSIZES = 66,        // Show: "Alt Sizes" (check)
  MENU_SAVEDSIZES = 67,      // Show: "Saved Sizes"
  MENU_DEFAULTSIZES = 68,    // Show: "Default Sizes"
  MENU_FACTORYSIZES = 69,    // Show: "Factory Sizes"
  MENU_README = 70,          // Help: "README"
  MENU_SCANLOUDNESS = 71,    // Tools: "Scan Loudness"
  MENU_REPLAYGAIN = 72,      // Settings: "ReplayGain" submenu
  MENU_REPLAYGAIN_OFF = 73,  // ReplayGain: "ReplayGain Off" (check, one of four)
  MENU_REPLAYGAIN_TRACK = 74,  // ReplayGain: "ReplayGain Track" (check)
  MENU_REPLAYGAIN_ALBUM = 75,  // ReplayGain: "ReplayGain Album" (check)
  MENU_REPLAYGAIN_AUTO = 76,   // ReplayGain: "ReplayGain Auto" (check)
  MENU_REPLAYGAIN_CLIP = 77,   // ReplayGain: "Prevent Clipping" (check)
  MENU_LAST = MENU_REPLAYGAIN_CLIP,  // the highest item id
};
