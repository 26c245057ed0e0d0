// The small settings files kept beside the settings record: text, one key=value line
// per setting, blank lines and lines starting with '#' ignored, spaces around the key
// and the value dropped. GUI thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

// Reads the file at path, handing each setting line to apply(key, value); a line apply
// refuses (false), or one without '=', is logged as "<who> bad line N '<text>'" and
// skipped. 0, also for a missing file; 1 after "<who> cannot open '<path>' errno N".
int ReadKeyValueFile(const std::string& path, const char* who,
                     const std::function<bool(std::string_view, std::string_view)>& apply);
