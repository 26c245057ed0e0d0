/*
 * Defines the live and saved records, both zero until filled.
 */
#include "settings/settings_record.h"

Settings g_sets;
Settings g_savedsets;
