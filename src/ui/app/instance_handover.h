// Songs opened while the program runs go to the running instance, not to a new one.
//
// A start with items on its command line (songs, folders, song lists, playlists, as a
// file manager starts the program) first offers them over the session bus to the
// instance that runs on the same home folder. That instance owns the bus name
// org.sonivar.Sonivar and serves, at the object /org/sonivar/Sonivar, the interface
// org.sonivar.Sonivar with one method:
//
//   Open(as items, a{sv} options)
//     items: absolute paths (a CD drive root "D:/" as it is);
//     options: "home" (s), the home folder of the calling start.
//
// The instance answers at once and then, on the GUI thread, makes the list of the items
// and plays it as files dropped on its window are (the dropped-files list svdrop.svf)
// and raises its main window. A call from another home folder is refused with the error
// org.sonivar.Sonivar.Error.OtherHome. Every instance asks for the name; the bus queues
// the later ones, so when the owner ends the next running instance takes the name over.
//
// The calling start ends with status 0 once the call is answered. Without items, with
// --new-instance, with an option among the items (a toolkit option such as --display),
// without a session bus, without an owner of the name, or when the connection or the
// call fails or takes more than a few seconds, the start goes on as before.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

// The address of the session bus, when one exists: $DBUS_SESSION_BUS_ADDRESS, or the
// socket $XDG_RUNTIME_DIR/bus; "" otherwise, and for an address that would start a bus.
std::string SessionBusAddress();

// Raises the main window (shown again when it was minimised). GUI thread.
void RaiseMainWindow();

// Removes every "--new-instance" from argv (argc lowered, argv[argc] kept null). True
// when there was one.
bool TakeNewInstanceOption(int* argc, char** argv);

// The items of a start's command line (argv[1..argc-1]) as the running instance is
// given them: relative paths made absolute against the current folder. False (nothing
// to hand over) without items, or when one begins with '-' or cannot be made absolute.
bool HandOverItems(int argc, const char* const* argv, std::vector<std::string>* items);

// Hands the command line's items to the running instance over the session bus (see
// above). True when that instance took them: the process ends with status 0. Before the
// toolkit starts; nothing is shown.
bool HandItemsToRunningInstance(int argc, const char* const* argv);

// The running instance's side: the object registered on the connection and the name
// asked for. GUI thread (the calls arrive through its main loop).
struct OpenService {
  GDBusNodeInfo* node = nullptr;
  guint objectid = 0;
  guint nameid = 0;
};
// Registers the Open object and asks for the name; logs a failure and leaves the
// service empty.
OpenService OpenServiceStart(GDBusConnection* connection);
// Gives up the name and unregisters the object; the service is empty afterwards.
void OpenServiceStop(GDBusConnection* connection, OpenService* service);
