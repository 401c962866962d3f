// The lines of a descriptor file that --record wrote, by key: "KEY TYPE
// VALUE" becomes KEY -> " TYPE VALUE". Missing files give no keys.
#pragma once

#include <map>
#include <string>

std::map<std::string, std::string> RecordedKeys(const std::string& file);
