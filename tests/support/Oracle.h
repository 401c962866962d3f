// Calling the independent Python oracles of tests/tools with JSON.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

// Runs tests/tools/SCRIPT (with ARGUMENTS) on a python3 that imports
// MODULES, request on stdin; the parsed answer, or nullopt with *why set
// (no interpreter, or the script failed).
std::optional<nlohmann::json> AskOracle(const std::string& script, const nlohmann::json& request,
                                        const std::string& modules, std::string* why,
                                        const std::string& arguments = "");

// Runs tests/tools/SCRIPT --check on a file holding DUMP; true when the
// script accepts it, else false with *why set (no interpreter, or what the
// script printed against it).
bool OracleAccepts(const std::string& script, const nlohmann::json& dump, const std::string& modules,
                   std::string* why);
