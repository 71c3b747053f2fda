/*
 * Turns the command line into a PlayerCommandLine, whose kind tells the caller whether to run,
 * print text or report a mistake. CLI11 signals help, version and errors by exceptions from parse;
 * they are caught here and become return values. On a plain run text stays empty and the options
 * alone are filled in.
 */
#include "ui/command_line.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <memory>
#include <system_error>

#include "cli/help_format.h"

namespace brimtone {
namespace {

// A relative FILE names a file in the folder the program was started from;
// the dialog shows and remembers it whole.
std::string AbsolutePath(const std::string& file) {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(file, error);
  // The error_code overload reports failure instead of throwing; the name then goes on as typed.
  // Whether the file exists is not looked at.
  return error ? file : path.string();
}

}  // namespace

PlayerCommandLine ParsePlayerCommandLine(int argc, const char* const* argv,
                                         const std::string& demoFolder) {
  CLI::App app{
      "Plays NSF music files (NES Sound Format) in a small dialog: the 2A03 and every\n"
      "expansion chip the header names, together (VRC6, VRC7, FDS, MMC5, Namco 163,\n"
      "Sunsoft 5B). PLAY is called once a frame of 29781 CPU cycles, or every\n"
      "header play speed from 1000 to 65535 us not within 1% of 16639; a PAL-only\n"
      "file plays on the PAL machine, once a PAL frame of 33247.5 cycles or at its\n"
      "PAL speed alike.",
      "brimtone"};
  if (!demoFolder.empty()) app.footer("Demo NSF files to try are in " + demoFolder + "/.");
  app.formatter(std::make_shared<HelpFormatter>(true));
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag("--version", "brimtone " BRIMTONE_VERSION, "print the version and exit");
  // CLI11 keeps references to file and result.options.userSettings and writes them during parse,
  // so both must outlive that call.
  PlayerCommandLine result;
  std::string file;
  auto* fileOption =
      app.add_option("FILE", file,
                     "NSF, NSFe or M3U file to load at start-up, in place of the file the "
                     "settings remember")
          ->type_name("FILE");
  app.add_flag("--user-settings", result.options.userSettings,
               "keep the settings file Brimtone.dat in $XDG_CONFIG_HOME/brimtone/ (default "
               "~/.config/brimtone/) instead of the current folder; the desktop entry starts "
               "the player with it");

  // CallForHelp and CallForVersion derive from ParseError, so their handlers must stand before its
  // own; otherwise --help would come out as an error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return {PlayerCommandLine::Help, app.help(), {}};
  } catch (const CLI::CallForVersion& version) {
    return {PlayerCommandLine::Version, std::string(version.what()) + "\n", {}};
  } catch (const CLI::ParseError& error) {
    return {
        PlayerCommandLine::Error, "brimtone: " + std::string(error.what()) + "\n" + app.help(), {}};
  }
  // The count tells an empty FILE from an absent one: an empty argument is refused, while no
  // argument leaves options.file unset.
  if (fileOption->count()) {
    if (file.empty()) {
      return {PlayerCommandLine::Error, "brimtone: FILE is empty\n" + app.help(), {}};
    }
    result.options.file = AbsolutePath(file);
  }
  return result;
}

}  // namespace brimtone
