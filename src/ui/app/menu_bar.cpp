/*
 * Builds the main window's menu bar from constant tables of rows and runs the command behind a
 * chosen item. A row joins an id, a label, a kind and a handler: MenuBarMake turns the rows into
 * toolkit menus, and a menu event goes through OnMenuItem and MenuCommand back to the row with the
 * same id, whose handler gets the item's new tick. The entries under Open Recent have no rows;
 * their ids form a range of their own, and the submenu is emptied and filled again from GetRecent.
 * Many handlers are the same engine functions that the main window's checks and buttons call.
 */
#include "ui/app/menu_bar.h"

#include <wx/frame.h>
#include <wx/menu.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/loudness_commands.h"
#include "engine/list_commands.h"
#include "engine/replay_gain_commands.h"
#include "engine/settings_commands.h"
#include "platform/app_paths.h"
#include "engine/effects_settings.h"
#include "engine/key_bindings.h"
#include "engine/key_commands.h"
#include "engine/song_buffer.h"
#include "engine/startup.h"
#include "engine/transport.h"
#include "engine/transport_settings.h"
#include "engine/transport_windows.h"
#include "platform/file_utils.h"
#include "platform/instances.h"
#include "engine/text_viewer.h"
#include "platform/log.h"
#include "platform/paths_limits.h"
#include "screen/ids.h"
#include "screen/widget_access.h"
#include "settings/default_settings.h"
#include "settings/replay_gain_settings.h"
#include "settings/settings_files.h"
#include "settings/settings_record.h"
#include "settings/window_sizes.h"
#include "songlist/catalog.h"
#include "songlist/open_list.h"
#include "songlist/recent_lists.h"
#include "engine/save_list_as.h"
#include "songlist/song_list_make.h"
#include "ui/access/wx_windows.h"
#include "ui/controls/panel_font.h"

namespace {

constexpr char kProductName[] = "Sonivar";

// The kind decides what AppendItems makes of a row. A kCheck item is ticked or unticked by the
// toolkit itself before its command runs, so a handler that refuses the change has to set the tick
// back.
enum class Kind { kPlain, kCheck, kSubmenu, kSeparator };

// One row of a menu: its id, label and kind, and the command it runs (checked is the
// item's new state; plain items ignore it). Submenu rows name their submenu by id.
struct Item {
  // Must be unique across the tables, because FindItem returns the first row that matches;
  // separators share the id 0 and are passed over.
  int id;
  const char* label;
  Kind kind;
  // Null for separators, for submenu rows and for an item without an action; MenuCommand tests for
  // that before it calls.
  void (*run)(int checked);
};

constexpr Item kSeparator{0, "", Kind::kSeparator, nullptr};

// A stored 0/1 setting that only the menu shows.
void Store(int32_t& field, int checked) { svSetStore(field, checked != 0 ? 1 : 0); }

// The setting has two faces, this menu item and the check in the main window, so the check is set
// here to match. Without a main window only the setting is stored.
void SetSpindown(int checked) {
  Store(g_sets.spindown, checked);
  if (WindowExists(WINDOWMAIN)) CheckBoxSetValue(WINDOWMAIN, ID_SPINDOWN, checked != 0);
}

// Only instance 1 decides whether more instances may run; elsewhere the item stays
// unticked.
void MultipleInstancesItem(int checked) {
  // The toolkit has already ticked the item when this runs, so returning alone would leave a tick
  // for a setting that was not changed.
  if (g_instance != 1) {
    MenuCheck(MENU_SETTINGS, MENU_MULTIPLEINSTANCES, 0);
    return;
  }
  Store(g_sets.multipleinstances, checked);
  SetMultipleInstances(svSetLoad(g_sets.multipleinstances) != 0);
}

// Key commands on or off: the hints in the labels follow, and a title that showed a
// key notice shows the title-info mode again.
void UseKeyboardItem(int checked) {
  Store(g_sets.usekeyboard, checked);
  KeyHints();
  if (checked == 0) SetTitleMode(g_sets.titlemode);
}

// Commands that take no argument are wrapped in lambdas without captures, which convert to the
// plain function pointer that a row holds. A lambda that captured something would not compile
// here.
const Item kFileMenu[] = {
    {MENU_OPENLIST, "Open Song List...", Kind::kPlain, [](int) { OnMenuOpenSongList(); }},
    {MENU_MAKELIST, "Make Song List...", Kind::kPlain, [](int) { OnMenuMakeSongList(); }},
    {MENU_SAVELISTAS, "Save Song List As...", Kind::kPlain, [](int) { SaveSongListAs(); }},
    kSeparator,
    {MENU_PLAYFILES, "Play Song Files...", Kind::kPlain, [](int) { OnMenuPlayFile(); }},
    kSeparator,
    {MENU_OPENRECENT, "Open Recent...", Kind::kSubmenu, nullptr},
    kSeparator,
    {MENU_QUIT, "Quit", Kind::kPlain, [](int) { DoQuit(); }},
};

// Pause is a check item and passes its new state to OnButtonPause, whereas the main window's Pause
// button has no state to give and calls TogglePause.
const Item kControlsMenu[] = {
    {MENU_STOP, "Stop", Kind::kPlain, [](int) { OnButtonStop(); }},
    {MENU_PAUSE, "Pause", Kind::kCheck, OnButtonPause},
    {MENU_PREVIOUS, "Previous", Kind::kPlain, [](int) { OnButtonPrevious(); }},
    {MENU_PLAY, "Play", Kind::kPlain, [](int) { OnButtonPlay(); }},
    {MENU_NEXT, "Next", Kind::kPlain, [](int) { OnButtonNext(); }},
    kSeparator,
    {MENU_PLAYCD, "Play CD", Kind::kPlain, [](int) { OnMenuPlayCD(); }},
    {MENU_EJECTCD, "Eject CD", Kind::kPlain, [](int) { OnMenuEjectCD(); }},
};

// Handlers such as SetRandom, SetLoopList and SwitchEffects also stand in the main window's table
// of check actions, so a change to one of them acts on both the menu item and the check.
const Item kSettingsMenu[] = {
    {MENU_SAVESETTINGS, "Save Settings", Kind::kPlain, [](int) { OnMenuSaveSettings(); }},
    kSeparator,
    {MENU_SAVEDSETTINGS, "Saved Settings", Kind::kPlain, [](int) { OnMenuSavedSettings(); }},
    {MENU_DEFAULTSETTINGS, "Default Settings", Kind::kPlain, [](int) { OnMenuDefaultSettings(); }},
    {MENU_FACTORYSETTINGS, "Factory Settings", Kind::kPlain, [](int) { OnMenuFactorySettings(); }},
    kSeparator,
    {MENU_SAVEASDEFAULT, "Save Settings As Default", Kind::kPlain,
     [](int) { OnMenuSaveSettingsAsDefault(); }},
    kSeparator,
    {MENU_EQUALIZER, "Equalizer", Kind::kCheck, SetEqualizerOn},
    {MENU_EQ31BANDS, "Eq 31 Bands", Kind::kCheck, SetEq31Bands},
    {MENU_EQEXTRA, "EqExtra", Kind::kCheck, SetEqExtraOn},
    {MENU_EFFECTS, "Effects", Kind::kCheck, SwitchEffects},  // on: the window comes up too
    {MENU_RANDOM, "Random", Kind::kCheck, SetRandom},
    {MENU_REPEATPLAYED, "Repeat Played", Kind::kCheck, SetRepeatPlayed},
    {MENU_LOOPLOADED, "Loop Loaded", Kind::kCheck, SetLoopLoaded},
    {MENU_LOOPLIST, "Loop List", Kind::kCheck, SetLoopList},
    {MENU_MONO, "Mono", Kind::kCheck, SetMono},
    {MENU_INVERTRIGHT, "Invert Right", Kind::kCheck, SetInvertRight},
    {MENU_SINGLEPLAY, "Single Play", Kind::kCheck, SetSinglePlay},
    {MENU_HIGHPRIORITY, "High Priority", Kind::kCheck, SetHighPriority},
    {MENU_SPINDOWN, "Spindown", Kind::kCheck, SetSpindown},
    {MENU_TITLEINFO, "Title Info...", Kind::kSubmenu, nullptr},
    {MENU_REPLAYGAIN, "ReplayGain", Kind::kSubmenu, nullptr},
    kSeparator,
    {MENU_AUTOSTART, "Auto Start", Kind::kCheck, [](int on) { Store(g_sets.autostart, on); }},
    kSeparator,
    {MENU_ERRORLOGGING, "Error Logging", Kind::kCheck, [](int on) { svLogSetLogging(on != 0); }},
    kSeparator,
    {MENU_SETVDISK, "Set Virtual Disk...", Kind::kPlain, [](int) { OnMenuSetVirtualDisk(); }},
    kSeparator,
    {MENU_MULTIPLEINSTANCES, "Multiple Instances", Kind::kCheck, MultipleInstancesItem},
    kSeparator,
    {MENU_USEKEYBOARD, "Use Keyboard", Kind::kCheck, UseKeyboardItem},
    {MENU_USEMOUSEWHEEL, "Use MouseWheel", Kind::kCheck,
     [](int on) { Store(g_sets.usemousewheel, on); }},
    kSeparator,
    {MENU_ADVANCED, "Advanced Settings...", Kind::kPlain, [](int) { DoWindowAdvanced(1); }},
};

// Spindown Now keeps its row so that the item exists for the MainFrame constructor, which looks it
// up by id to grey it.
const Item kToolsMenu[] = {
    {MENU_ZEROLIST, "Zero List", Kind::kPlain, [](int) { OnMenuZeroList(); }},
    kSeparator,
    {MENU_SPINDOWNNOW, "Spindown Now", Kind::kPlain, nullptr},  // no action
    kSeparator,
    {MENU_MAKECATALOG, "Make Catalog", Kind::kPlain, [](int) { OnMenuMakeCatalog(); }},
    {MENU_VIEWCATALOG, "View Catalog", Kind::kPlain, [](int) { OnMenuViewCatalog(); }},
    kSeparator,
    {MENU_SCANLOUDNESS, "Scan Loudness", Kind::kPlain, [](int) { OnMenuScanLoudness(); }},
    kSeparator,
    {MENU_VIEWLOG, "View Log", Kind::kPlain, [](int) { svLogView(); }},
    {MENU_CLEARLOG, "Clear Log", Kind::kPlain, [](int) { svLogClear(); }},
    kSeparator,
    {MENU_EDITKEYS, "Edit Key Bindings", Kind::kPlain, [](int) { OnMenuEditKeyBindings(); }},
    {MENU_BLANKKEYS, "Blank Key Bindings", Kind::kPlain, [](int) { OnMenuBlankKeyBindings(); }},
};

// The Alt Sizes tick is also set from outside: MainFrame::FlipSizeSet changes it through MenuCheck
// with the index MENU_SHOW when a maximise switches the size set.
const Item kShowMenu[] = {
    {MENU_SHOWLISTS, "Lists", Kind::kCheck, DoWindowList},
    {MENU_SHOWEQ, "Equalizer", Kind::kCheck, DoWindowEq},
    {MENU_SHOWEFFECTS, "Effects", Kind::kCheck, DoWindowEffects},
    {MENU_SHOWFILEOUT, "File Output", Kind::kCheck, ShowFileOutCommand},
    kSeparator,
    {MENU_ALTSIZES, "Alt Sizes", Kind::kCheck, OnMenuAltSizes},
    {MENU_SAVEDSIZES, "Saved Sizes", Kind::kPlain, [](int) { OnMenuSavedSize(); }},
    {MENU_DEFAULTSIZES, "Default Sizes", Kind::kPlain, [](int) { OnMenuDefaultSize(); }},
    {MENU_FACTORYSIZES, "Factory Sizes", Kind::kPlain, [](int) { OnMenuFactorySize(); }},
};

// The About label is made from the product name when the bar is built.
const Item kHelpMenu[] = {
    {MENU_README, "README", Kind::kPlain, [](int) { OnMenuReadme(); }},
    {MENU_ABOUT, "About %s", Kind::kPlain, [](int) { svViewAbout(); }},
};

// The handlers ignore the new tick and pass a fixed mode, so choosing the ticked item again, which
// the toolkit unticks, still asks for the same mode and not for none.
const Item kTitleInfoMenu[] = {
    {MENU_TITLE_LISTNAME, "List Name", Kind::kCheck, [](int) { SetTitleMode(0); }},
    {MENU_TITLE_SONGNAME, "Song Name", Kind::kCheck, [](int) { SetTitleMode(1); }},
    {MENU_TITLE_NUMBERS, "Numbers", Kind::kCheck, [](int) { SetTitleMode(2); }},
};

// The four modes act as one choice: choosing a ticked one keeps it ticked.
const Item kReplayGainMenu[] = {
    {MENU_REPLAYGAIN_OFF, "ReplayGain Off", Kind::kCheck,
     [](int) { SetReplayGainMode(kReplayGainOff); }},
    {MENU_REPLAYGAIN_TRACK, "ReplayGain Track", Kind::kCheck,
     [](int) { SetReplayGainMode(kReplayGainTrack); }},
    {MENU_REPLAYGAIN_ALBUM, "ReplayGain Album", Kind::kCheck,
     [](int) { SetReplayGainMode(kReplayGainAlbum); }},
    {MENU_REPLAYGAIN_AUTO, "ReplayGain Auto", Kind::kCheck,
     [](int) { SetReplayGainMode(kReplayGainAuto); }},
    kSeparator,
    {MENU_REPLAYGAIN_CLIP, "Prevent Clipping", Kind::kCheck, SetPreventClipping},
};

// The submenus of the bar, made before the menus that hold them.
struct Submenus {
  wxMenu* recent;
  wxMenu* titleinfo;
  wxMenu* replaygain;

  wxMenu* For(int id) const {
    // An id that is neither of the first two gets the ReplayGain menu. A further submenu row needs
    // its own branch here, or the same wxMenu would be attached twice and have two owners.
    return id == MENU_OPENRECENT ? recent : id == MENU_TITLEINFO ? titleinfo : replaygain;
  }
};

// A menu is a half-open range of rows, begin up to but not including end, so tables of different
// lengths fit in one array.
struct MenuSpec {
  const char* title;
  const Item* begin;
  const Item* end;
};
// In menu-index order.
const MenuSpec kMenus[] = {
    {"File", std::begin(kFileMenu), std::end(kFileMenu)},
    {"Controls", std::begin(kControlsMenu), std::end(kControlsMenu)},
    {"Settings", std::begin(kSettingsMenu), std::end(kSettingsMenu)},
    {"Tools", std::begin(kToolsMenu), std::end(kToolsMenu)},
    {"Show", std::begin(kShowMenu), std::end(kShowMenu)},
    {"Help", std::begin(kHelpMenu), std::end(kHelpMenu)},
};
// Menus are also addressed by index, as in MenuCheck(MENU_SETTINGS, ...), so adding or removing
// one here without changing the count stops the build. The order is not checked.
static_assert(std::size(kMenus) == kMenuCount);

// Searches the bar's menus first, then the two submenus with fixed rows. Returns null for an id
// without a row, which includes the recent entries.
const Item* FindItem(int id) {
  for (const MenuSpec& m : kMenus)
    for (const Item* it = m.begin; it != m.end; ++it)
      if (it->id == id && it->kind != Kind::kSeparator) return it;
  for (const Item& it : kTitleInfoMenu)
    if (it.id == id) return &it;
  for (const Item& it : kReplayGainMenu)
    if (it.id == id && it.kind != Kind::kSeparator) return &it;
  return nullptr;
}

wxString ItemLabel(const Item& item) {
  // Only this label is used as a format: "About %s" becomes "About Sonivar". The others are
  // returned as they stand, so a percent sign in one would show as typed.
  if (item.id == MENU_ABOUT) return wxString::Format(item.label, kProductName);
  return item.label;
}

// A label made from data: '&' would mark a mnemonic and a tab would start an
// accelerator, so '&' is doubled and a tab shown as a space.
wxString DataLabel(const std::string& text) {
  wxString label = FromFileName(text.c_str());
  // For example, a file called "Rock & Pop.svl" gets the label "Rock && Pop.svl", which the menu
  // shows with a single '&'.
  label.Replace("&", "&&");
  label.Replace("\t", " ");
  return label;
}

void AppendItems(wxMenu* menu, const Item* begin, const Item* end, const Submenus& subs) {
  for (const Item* it = begin; it != end; ++it) {
    switch (it->kind) {
      case Kind::kSeparator:
        menu->AppendSeparator();
        break;
      case Kind::kPlain:
        menu->Append(it->id, ItemLabel(*it), wxEmptyString, wxITEM_NORMAL);
        break;
      case Kind::kCheck:
        menu->Append(it->id, ItemLabel(*it), wxEmptyString, wxITEM_CHECK);
        break;
      case Kind::kSubmenu:
        // The new item takes ownership of the submenu, and the menu takes ownership of the item,
        // so nothing here is deleted by hand.
        menu->Append(new wxMenuItem(menu, it->id, ItemLabel(*it), wxEmptyString, wxITEM_NORMAL,
                                    subs.For(it->id)));
        break;
    }
  }
}

void OnMenuItem(wxCommandEvent& event) { MenuCommand(event.GetId(), event.IsChecked() ? 1 : 0); }

}  // namespace

void MenuCommand(int id, int checked) {
  // The offset in the range is the entry's index: MENU_RECENT_FIRST + 2 opens entry 2. These ids
  // are handled before the table search because no row carries them.
  if (id >= MENU_RECENT_FIRST && id <= MENU_RECENT_LAST) {
    OnMenuOpenRecent(id - MENU_RECENT_FIRST);
    return;
  }
  const Item* item = FindItem(id);
  if (item != nullptr && item->run != nullptr) item->run(checked);
}

void RecentMenuFill(wxMenu* recent) {
  if (recent == nullptr) return;
  while (recent->GetMenuItemCount() > 0) recent->Destroy(recent->FindItemByPosition(0));
  std::vector<std::string> entries;
  // The old items are gone by now, so when the list cannot be read the submenu stays empty and
  // does not offer outdated entries.
  if (GetRecent(&entries) != 0) return;
  // Item 7 + i is entry i: choosing it opens that entry of the file read again.
  int id = MENU_RECENT_FIRST;
  for (const std::string& entry : entries) {
    // Filling ends at the first empty entry and does not skip it. If entry 1 were skipped, entry 2
    // would get the id of entry 1, and choosing it would open the wrong one.
    if (entry.empty() || id > MENU_RECENT_LAST) break;
    char name[kPathCapacity];
    // The label is the bare file name; when none can be taken from the path, the whole entry is
    // shown instead.
    const bool named = FilenameFromPathname(entry.c_str(), name, sizeof name) == 0;
    recent->Append(id++, DataLabel(named ? name : entry), wxEmptyString, wxITEM_NORMAL);
  }
}

void RecentMenuFill() {
  // Looks the submenu up afresh through the live main window, so no menu pointer is kept that
  // could outlive the window. Without a window, a bar or the item, nothing happens.
  wxFrame* main = LiveWindow(WINDOWMAIN);
  wxMenuBar* bar = main != nullptr ? main->GetMenuBar() : nullptr;
  wxMenuItem* item = bar != nullptr ? bar->FindItem(MENU_OPENRECENT) : nullptr;
  if (item != nullptr) RecentMenuFill(item->GetSubMenu());
}

void MenuBarMake(wxFrame* frame) {
  // These three belong to nobody until AppendItems attaches them to the File and Settings menus;
  // from then on the bar owns them.
  const Submenus subs{new wxMenu, new wxMenu, new wxMenu};
  AppendItems(subs.titleinfo, std::begin(kTitleInfoMenu), std::end(kTitleInfoMenu), subs);
  AppendItems(subs.replaygain, std::begin(kReplayGainMenu), std::end(kReplayGainMenu), subs);
  auto* bar = new wxMenuBar;
  for (const MenuSpec& m : kMenus) {
    auto* menu = new wxMenu;
    AppendItems(menu, m.begin, m.end, subs);
    bar->Append(menu, m.title);
  }
  // Filled through the pointer, because the overload without arguments would find nothing yet:
  // MainFrameMake registers the window only after its constructor, which calls this function, has
  // returned.
  RecentMenuFill(subs.recent);
  frame->SetMenuBar(bar);
  // The titles in the desktop's font would make the bar wider than the window's
  // factory width, and GTK would widen the window to fit it.
  bar->SetFont(PanelFont());
  // One handler serves the whole id range, both ends included. A new item's id must lie between
  // MENU_ABOUT and MENU_LAST, or choosing it never reaches MenuCommand.
  frame->Bind(wxEVT_MENU, OnMenuItem, MENU_ABOUT, MENU_LAST);
  // Registers the refill as a callback, so that code which knows nothing of the toolkit's menus
  // can have the submenu renewed.
  SetRecentMenuFill([] { RecentMenuFill(); });
}
