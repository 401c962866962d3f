// The independent ".q1q" settings-file writer (tests/tools/q1q_encoder.py),
// written from the format's description without seeing the C++ code: the
// oracle for the bytes our writer makes and the source of files of older
// versions for our reader.
#pragma once

#include <optional>
#include <string>

// A python3 that runs the encoder, or nullopt (tests then skip).
std::optional<std::string> SettingsEncoderPython();

// Runs the encoder with arguments (its command line without -o) and writes
// path; the error output when it fails, nullopt on success.
std::optional<std::string> EncodeSettingsFile(const std::string& arguments, const std::string& path);
