/*
 * Registers the feature options with CLI11 and checks their values once the command line has been
 * parsed. Flags, names and file paths go straight into FeatureOptions; the numbers are first kept
 * as text in FeatureArgs, so that CheckFeatureOptions can parse them itself and quote them in its
 * own messages. AddFeatureOptions must run before parsing and CheckFeatureOptions after it, on the
 * same two structs, which have to stay in place meanwhile because CLI11 writes into them. The
 * first error found is returned, and an empty string means that all is well.
 */
#include "feature_options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "audio_sink.h"
#include "machine/loader.h"
#include "option_text.h"
#include "render_options.h"

namespace brimtone::render {
namespace {

// Both ends of the range are allowed. On false, seconds may hold a value out of range and must not
// be used.
bool ParseLength(const std::string& text, double& seconds) {
  return ParseFinite(text, seconds) && seconds >= 0 && seconds <= kMaxSeconds;
}

std::string NotALength(const char* option, const std::string& text) {
  return std::string(option) + " \"" + text + "\" is not a length from 0 to " +
         std::to_string(static_cast<int>(kMaxSeconds)) + " seconds";
}

// An option that was not given passes. The returned text is the whole error line, and is empty for
// a usable path.
std::string CheckReportPath(const char* option, const std::optional<std::string>& path) {
  if (!path) return {};
  if (path->empty()) return std::string(option) + " FILE is empty";
  if (*path == "-") return std::string(option) + " FILE must be a file name, not -";
  if (!PathFits(*path)) {
    return std::string(option) + " FILE's path is longer than " + std::to_string(kMaxPathBytes) +
           " bytes";
  }
  return {};
}

constexpr unsigned long kMaxLoops = 10000;

}  // namespace

void AddFeatureOptions(CLI::App& app, FeatureOptions& options, FeatureArgs& args) {
  // Kept so that the options that make sense only with --info can name it in needs(), which makes
  // parsing fail without it.
  auto* info =
      app.add_flag("--info", options.info,
                   "print the file's header and exit; takes only --json, --yes, --lengths and "
                   "--loop-search");
  app.add_flag("--json", options.json, "with --info: the header as one JSON object")->needs(info);
  app.add_flag("--lengths", options.lengths,
               "with --info: search each track for where its music loops or ends")
      ->needs(info);
  // The option handle is kept besides the text, since its count tells an option that was left out
  // from one given an empty value.
  args.loopsOption =
      app.add_option("--loops", args.loops,
                     "play the intro and N loops of the music, then fade over --fade SECONDS "
                     "(default 5); for a track with no loop found, the usual length")
          ->type_name("N");
  args.loopSearchOption =
      app.add_option("--loop-search", args.loopSearch,
                     "search at most MINUTES of each track for its loop (default 15)")
          ->type_name("MINUTES");
  // CLI11 looks up the name given to excludes at once, so --track must already be in the app.
  auto* all = app.add_flag("--all", options.all,
                           "render every track, in the playlist's order when there is one; OUT "
                           "is then a folder (not a .wav or .flac name) of \"NN Title.wav\" files")
                  ->excludes("--track");
  app.add_flag("--include-sfx", options.includeSfx,
               "with --all: also the tracks the file marks as sound effects")
      ->needs(all);
  app.add_option("--format", options.format, "with --all: wav or flac (default wav)")
      ->type_name("FORMAT")
      ->needs(all);
  app.add_flag("--stems", options.stems,
               "also one file per voice, named after OUT with the voice: OUT.square1.wav");
  args.fadeOption =
      app.add_option("--fade", args.fade,
                     "fade the last SECONDS to silence (default 0, or after a track's time "
                     "its fade, else 8)")
          ->type_name("SECONDS");
  args.silenceOption = app.add_option("--stop-on-silence", args.silence,
                                      "end a track once its sound has held one level for SECONDS")
                           ->type_name("SECONDS");
  app.add_flag("--profile", options.profile,
               "report the CPU cycles of INIT and of every PLAY call");
  app.add_option("--profile-csv", options.profileCsv,
                 "write one line per call to FILE (a name, not -): call, frame, start cycle, "
                 "cycles, returned")
      ->type_name("FILE");
  app.add_option("--profile-svg", options.profileSvg,
                 "draw the cycles of each call against the budget into FILE")
      ->type_name("FILE");
}

// Values are stored as they are checked, so after an error options may be partly filled in.
std::string CheckFeatureOptions(const FeatureArgs& args, const std::string& nsfFile,
                                FeatureOptions& options, std::string& output) {
  if (options.format != "wav" && options.format != "flac") {
    return "--format \"" + options.format + "\" is not wav or flac";
  }
  if (args.fadeOption->count() && !ParseLength(args.fade, options.fadeSeconds)) {
    return NotALength("--fade", args.fade);
  }
  // Tells an explicit --fade 0 from no --fade at all, as both leave fadeSeconds at 0.
  options.fadeGiven = args.fadeOption->count() > 0;
  if (args.loopsOption->count()) {
    uint64_t loops = 0;
    // ParseDecimal is given only an upper limit, so 0 is refused here.
    if (!ParseDecimal(args.loops, kMaxLoops, loops) || loops == 0) {
      return "--loops " + Quoted(args.loops) + " is not a count from 1 to " +
             std::to_string(kMaxLoops);
    }
    options.loops = static_cast<unsigned>(loops);
  }
  if (args.loopSearchOption->count()) {
    double minutes = 0;
    // ParseLength limits the bare number to kMaxSeconds, which is sixty times too many when the
    // number means minutes; hence the second limit.
    if (!ParseLength(args.loopSearch, minutes) || minutes <= 0 || minutes > kMaxSeconds / 60) {
      return "--loop-search " + Quoted(args.loopSearch) + " is not a length above 0 and up to " +
             std::to_string(static_cast<int>(kMaxSeconds / 60)) + " minutes";
    }
    options.loopSearchMinutes = minutes;
  }
  if (args.silenceOption->count()) {
    double seconds = 0;
    // Unlike a fade, a silence of 0 seconds is refused.
    if (!ParseLength(args.silence, seconds) || seconds <= 0) {
      return "--stop-on-silence \"" + args.silence + "\" is not a length above 0 and up to " +
             std::to_string(static_cast<int>(kMaxSeconds)) + " seconds";
    }
    options.silenceSeconds = seconds;
  }
  if (std::string error = CheckReportPath("--profile-csv", options.profileCsv); !error.empty()) {
    return error;
  }
  if (std::string error = CheckReportPath("--profile-svg", options.profileSvg); !error.empty()) {
    return error;
  }
  // For music/game.nsf the folder is game. This comes before the two checks below so that they see
  // the default too: song.wav.nsf gives song.wav, which is then refused as a sound file's name.
  if (options.all && output.empty()) {
    output = std::filesystem::path(nsfFile).filename().replace_extension().string();
  }
  AudioFormat named = AudioFormat::Raw;
  // AudioFormatFor also accepts -, which is left to the next check and its clearer message. The
  // format itself is not used.
  if (options.all && output != "-" && AudioFormatFor(output, named)) {
    return "--all writes a folder of files: OUT \"" + output +
           "\" names a sound file, give the folder's name";
  }
  if ((options.all || options.stems) && output == "-") {
    return std::string(options.all ? "--all" : "--stems") +
           " writes several files: OUT must be a name, not -";
  }
  return {};
}

}  // namespace brimtone::render
