// The small settings files kept beside the settings record: text, one key=value line
// per setting, blank lines and lines starting with '#' ignored, spaces around the key
// and the value dropped. GUI thread.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

// Reads the file at path, handing each setting line to apply(key, value); a line apply
// refuses (false), or one without '=', is logged as "<who> bad line N '<text>'" and
// skipped. 0, also for a missing file; 1 after "<who> cannot open '<path>' errno N".
int ReadKeyValueFile(const std::string& path, const char* who,
                     const std::function<bool(std::string_view, std::string_view)>& apply);
// Writes the file at path whole (settings/replacing_file.h): write prints its lines
// into the file it is given. 0, or 1 after "<who> cannot create '<path>' errno N" or
// "<who> cannot write '<path>' errno N" (the old file then stays).
int WriteKeyValueFile(const std::string& path, const char* who,
                      const std::function<void(std::FILE*)>& write);
