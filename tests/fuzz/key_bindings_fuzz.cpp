// Fuzz target: the key-bindings file read into the command table and checked for keys
// bound twice.
#include "platform/app_paths.h"
#include "engine/key_bindings.h"
#include "fuzz/fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzHome::Get();
  FuzzHome::ResetSettingsForFuzz();
  svLogClear();
  FactoryKeyBindings();
  FuzzWriteFile(g_keybindingspath, data, size);
  LoadKeyBindings(0);
  VerifyKeyBindings(0);
  return 0;
}
