#include "ui/app/instance_handover.h"

#include <sys/stat.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/list_commands.h"
#include "engine/startup.h"
#include "platform/app_paths.h"
#include "platform/home_folder.h"
#include "platform/locks.h"
#include "platform/log.h"
#include "screen/ids.h"
#include "songlist/list_file.h"
#include "songlist/song_list_make.h"
#include "ui/access/wx_windows.h"

namespace {

constexpr char kBusName[] = "org.sonivar.Sonivar";
constexpr char kObjectPath[] = "/org/sonivar/Sonivar";
constexpr char kInterface[] = "org.sonivar.Sonivar";
constexpr char kOtherHomeError[] = "org.sonivar.Sonivar.Error.OtherHome";
constexpr char kNewInstanceOption[] = "--new-instance";
// The longest a new start waits for the bus, and then for the answer to Open.
constexpr int kConnectTimeoutMs = 3000;
constexpr int kCallTimeoutMs = 5000;

constexpr char kIntrospection[] = R"(<node>
  <interface name="org.sonivar.Sonivar">
    <method name="Open">
      <arg direction="in" name="Items" type="as"/>
      <arg direction="in" name="Options" type="a{sv}"/>
    </method>
  </interface>
</node>)";

constexpr GDBusConnectionFlags kBusFlags = static_cast<GDBusConnectionFlags>(
    G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION);

// An absolute path, or a CD drive path ("D:/..."), which a list keeps as it is.
bool IsFullPath(const std::string& path) {
  return (!path.empty() && path[0] == kPathSep) || IsDrivePath(path);
}

// ---- The new start's side -----------------------------------------------------------------

// The home folder this start would use, found as the startup finds it but without
// creating anything; "" when there is none.
std::string HomeFolderOfThisStart() {
  HomeFolderFacts facts;
  if (!ReadHomeFolderFacts(facts)) return "";
  return ChooseHomeFolder(facts);
}

// One log line in the home folder's log, before the startup has set the log up; only
// into a folder that exists and can be written, as no toolkit is there for a warning.
void LogInHome(const std::string& home, const char* message) {
  if (access(home.c_str(), W_OK) != 0) return;
  svLocksSetDir(home);
  svLogSetPath(home + kPathSep + "svLog.txt");
  svLog("HandItemsToRunningInstance Open failed, starting an instance: %s", message);
  svLogSetPath("");
}

struct Connecting {
  GDBusConnection* connection = nullptr;
  GError* error = nullptr;
  bool done = false;
};

void OnConnectDone(GObject*, GAsyncResult* result, gpointer data) {
  auto* c = static_cast<Connecting*>(data);
  c->connection = g_dbus_connection_new_for_address_finish(result, &c->error);
  c->done = true;
}

gboolean OnConnectTimeout(gpointer cancel) {
  g_cancellable_cancel(static_cast<GCancellable*>(cancel));
  return G_SOURCE_REMOVE;
}

// A connection to the bus at address within kConnectTimeoutMs, or null. The connecting
// runs in a main context of its own: no toolkit loop runs yet.
GDBusConnection* ConnectWithin(const std::string& address) {
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  GCancellable* cancel = g_cancellable_new();
  GSource* timer = g_timeout_source_new(kConnectTimeoutMs);
  g_source_set_callback(timer, OnConnectTimeout, cancel, nullptr);
  g_source_attach(timer, context);
  Connecting c;
  g_dbus_connection_new_for_address(address.c_str(), kBusFlags, nullptr, cancel, OnConnectDone, &c);
  while (!c.done) g_main_context_iteration(context, TRUE);
  g_source_destroy(timer);
  g_source_unref(timer);
  g_object_unref(cancel);
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
  g_clear_error(&c.error);  // no bus to reach: the start goes on as before
  return c.connection;
}

// ---- The running instance's side ----------------------------------------------------------

// Items fit to hand to the drop: absolute paths or CD drive paths, no line breaks.
bool ItemsFit(const std::vector<std::string>& items) {
  if (items.empty()) return false;
  for (const std::string& item : items)
    if (!IsFullPath(item) || item.find_first_of("\r\n") != std::string::npos)
      return false;
  return true;
}

void OnMethodCall(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                  GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  GVariantIter* iter = nullptr;
  GVariant* options = nullptr;
  g_variant_get(parameters, "(as@a{sv})", &iter, &options);
  std::vector<std::string> items;
  const gchar* item = nullptr;
  while (g_variant_iter_next(iter, "&s", &item)) items.emplace_back(item);
  g_variant_iter_free(iter);
  const gchar* home = nullptr;
  const bool samehome = g_variant_lookup(options, "home", "&s", &home) && home != nullptr &&
                        SamePathOrFile(home, g_homedir.c_str());
  g_variant_unref(options);
  if (!samehome) {
    g_dbus_method_invocation_return_dbus_error(invocation, kOtherHomeError,
                                               "This instance keeps its files in another home folder");
    return;
  }
  if (!ItemsFit(items)) {
    g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.InvalidArgs",
                                               "Open takes one or more absolute paths");
    return;
  }
  g_dbus_method_invocation_return_value(invocation, nullptr);
  if (wxTheApp == nullptr) return;
  wxTheApp->CallAfter([items] {
    if (svShutdownDone()) return;
    DropFilesMakeList(items);
    RaiseMainWindow();
  });
}

const GDBusInterfaceVTable kVTable = {OnMethodCall, nullptr, nullptr, {}};

}  // namespace

std::string SessionBusAddress() {
  const char* env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (env != nullptr && *env != '\0') {
    // "autolaunch:" would start a bus; that is not ours to do.
    if (std::string(env).rfind("autolaunch:", 0) == 0) return "";
    return env;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return "";
  const std::string socket = std::string(runtime) + "/bus";
  struct stat st{};
  if (stat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return "";
  gchar* escaped = g_dbus_address_escape_value(socket.c_str());
  std::string address = std::string("unix:path=") + escaped;
  g_free(escaped);
  return address;
}

void RaiseMainWindow() {
  if (wxFrame* frame = LiveWindow(WINDOWMAIN)) {
    if (frame->IsIconized()) frame->Iconize(false);
    frame->Raise();
  }
}

bool TakeNewInstanceOption(int* argc, char** argv) {
  bool found = false;
  int kept = 0;
  for (int i = 0; i < *argc; ++i) {
    if (i > 0 && std::strcmp(argv[i], kNewInstanceOption) == 0)
      found = true;
    else
      argv[kept++] = argv[i];
  }
  for (int i = kept; i < *argc; ++i) argv[i] = nullptr;
  *argc = kept;
  return found;
}

bool HandOverItems(int argc, const char* const* argv, std::vector<std::string>* items) {
  items->clear();
  for (int i = 1; i < argc; ++i) {
    const std::string item = argv[i];
    // An option is the toolkit's (--display=...), which only a start of its own reads.
    if (item.empty() || item[0] == '-') return false;
    std::string full = LongForm(item);
    if (!IsFullPath(full)) return false;  // the current folder is unknown
    items->push_back(std::move(full));
  }
  return !items->empty();
}

bool HandItemsToRunningInstance(int argc, const char* const* argv) {
  std::vector<std::string> items;
  if (!HandOverItems(argc, argv, &items)) return false;
  const std::string home = HomeFolderOfThisStart();
  const std::string address = SessionBusAddress();
  if (home.empty() || address.empty()) return false;
  GDBusConnection* connection = ConnectWithin(address);
  if (connection == nullptr) return false;
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE("as"));
  for (const std::string& item : items) g_variant_builder_add(&list, "s", item.c_str());
  GVariantBuilder options;
  g_variant_builder_init(&options, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&options, "{sv}", "home", g_variant_new_string(home.c_str()));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_sync(
      connection, kBusName, kObjectPath, kInterface, "Open", g_variant_new("(asa{sv})", &list, &options),
      G_VARIANT_TYPE_UNIT, G_DBUS_CALL_FLAGS_NO_AUTO_START, kCallTimeoutMs, nullptr, &error);
  const bool taken = reply != nullptr;
  if (reply != nullptr) g_variant_unref(reply);
  if (error != nullptr) {
    // No instance runs (no owner of the name), or one of another home folder: nothing to
    // tell. Anything else is worth a line in this home's log before the start goes on.
    gchar* remote = g_dbus_error_get_remote_error(error);
    const bool expected = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_SERVICE_UNKNOWN) ||
                          g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_NAME_HAS_NO_OWNER) ||
                          (remote != nullptr && std::strcmp(remote, kOtherHomeError) == 0);
    g_free(remote);
    if (!expected) LogInHome(home, error->message);
    g_clear_error(&error);
  }
  g_dbus_connection_close_sync(connection, nullptr, nullptr);
  g_object_unref(connection);
  return taken;
}

OpenService OpenServiceStart(GDBusConnection* connection) {
  OpenService service;
  GError* error = nullptr;
  service.node = g_dbus_node_info_new_for_xml(kIntrospection, &error);
  if (service.node != nullptr)
    service.objectid = g_dbus_connection_register_object(connection, kObjectPath, service.node->interfaces[0],
                                                         &kVTable, nullptr, nullptr, &error);
  if (service.objectid == 0) {
    svLog("OpenServiceStart register_object failed: %s", error != nullptr ? error->message : "?");
    g_clear_error(&error);
    OpenServiceStop(connection, &service);
    return service;
  }
  // Without DO_NOT_QUEUE: a later instance waits for the name and takes it over.
  service.nameid = g_bus_own_name_on_connection(connection, kBusName, G_BUS_NAME_OWNER_FLAGS_NONE,
                                                nullptr, nullptr, nullptr, nullptr);
  return service;
}

void OpenServiceStop(GDBusConnection* connection, OpenService* service) {
  if (service->nameid != 0) g_bus_unown_name(service->nameid);
  if (service->objectid != 0) g_dbus_connection_unregister_object(connection, service->objectid);
  if (service->node != nullptr) g_dbus_node_info_unref(service->node);
  *service = OpenService{};
}
