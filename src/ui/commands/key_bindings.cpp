#include "ui/commands/key_bindings.h"

// The command table arrives with the key commands; until then there are no keys.
void FactoryKeyBindings() {}

int LoadKeyBindings(int interactive) {
  (void)interactive;
  return 0;
}
