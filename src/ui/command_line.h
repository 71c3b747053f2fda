#pragma once

#include <optional>
#include <string>

namespace brimtone {

struct PlayerOptions {
  // Loaded at start-up in place of the remembered file; made absolute.
  std::optional<std::string> file;
  // Brimtone.dat in the user's configuration folder instead of the current one.
  bool userSettings = false;
};

struct PlayerCommandLine {
  enum Kind { Run, Help, Version, Error } kind = Run;
  std::string text;  // the help, the version, or the error followed by the usage
  PlayerOptions options;
};

// Parses `brimtone [OPTIONS] [FILE]` without touching the window system, so
// that --help, --version and mistakes never open a window. The help names
// the demo folder, if there is one.
PlayerCommandLine ParsePlayerCommandLine(int argc, const char* const* argv,
                                         const std::string& demoFolder = {});

}  // namespace brimtone
