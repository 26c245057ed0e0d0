// Factory and default settings.
#pragma once

// Fills g_sets with the built-in factory values. Returns 0.
int FactorySettings();
// Fills g_sets from the default settings file, or with the factory values. Returns 0 or 1.
int LoadDefaultSettings();
