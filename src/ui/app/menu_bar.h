// The main window's menu bar: File, Controls, Settings, Tools, Show and Help (menu
// indexes 0 to 5 of ui_ids.h), the Open Recent and Title Info submenus, and the
// handlers through which every item runs its command. The menus have no accelerators:
// keys reach the commands through the key-binding layer only. GUI thread.
#pragma once

class wxFrame;
class wxMenu;

// Builds the two submenus and the six menus, fills Open Recent, sets the bar on frame
// and binds the items' handlers to it. Registers RecentMenuFill as the refill that
// RecentMenuRefresh runs. Called by the main window's constructor.
void MenuBarMake(wxFrame* frame);

// Refills the main window's File > Open Recent from the recent-lists file; nothing
// without a main window or menu bar.
void RecentMenuFill();
// Refills the given Open Recent submenu: every item removed, then one plain item
// (ids 7 to 16) per entry of the recent-lists file, labelled with the entry's file
// name, at most 10. A file that cannot be read leaves the submenu empty.
void RecentMenuFill(wxMenu* recent);

// Runs the command of menu item id as choosing it does; checked is the item's new
// state for check items (ignored by plain items). Ids without a command do nothing.
void MenuCommand(int id, int checked);
