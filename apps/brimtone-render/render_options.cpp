/*
 * Turns the command line into RenderOptions, or into a text to print instead. Numbers are first
 * bound as plain strings, and after the parse they are checked one by one, so that a refusal can
 * quote what was typed. The first problem found ends the work with a one-line error. The options
 * may be partly filled by then, so they are fit for use only when the result's kind is Run.
 * Features and mix settings are declared and checked by helpers of their own, called in the same
 * two stages.
 */
#include "render_options.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <set>
#include <vector>

#include "cli/help_format.h"
#include "machine/loader.h"
#include "option_text.h"
#include "player/frame_loop.h"

namespace brimtone::render {
namespace {

// The first argument nobody took, said as what it is.
std::string Unexpected(const std::vector<std::string>& extras) {
  if (extras.empty()) return "unexpected argument";
  const std::string& first = extras.front();
  // A lone "-" is no option, so it is reported as an unexpected argument.
  if (first.size() > 1 && first[0] == '-') return "unknown option " + first;
  return "unexpected argument " + Quoted(first) + ": one FILE only";
}

}  // namespace

uint64_t FramesForSeconds(double seconds, const PlayTiming& timing) {
  // Rounding up makes the frames cover the whole time: a length that comes to 2.1 frames gives 3,
  // and one of exactly 2 stays 2.
  return static_cast<uint64_t>(std::ceil(seconds * timing.cpuClockHz / timing.bufferCycles));
}

std::string DefaultOutputFor(const std::string& nsfFile) {
  // Taking the filename alone drops FILE's directory, and only the last extension is replaced:
  // music/a.b.nsf becomes a.b.wav.
  return std::filesystem::path(nsfFile).filename().replace_extension(".wav").string();
}

ParseResult ParseRenderOptions(int argc, const char* const* argv, RenderOptions& options) {
  CLI::App app{
      "Renders one track of an NSF file to a sound file, frame by frame as the player\n"
      "plays it: the 2A03 and every expansion chip the header names, together (VRC6,\n"
      "VRC7, FDS, MMC5, Namco 163, Sunsoft 5B). PLAY is called once a frame of 29781\n"
      "CPU cycles, or every header play speed from 1000 to 65535 us not within 1% of\n"
      "16639; a PAL-only file plays on the PAL machine, once a PAL frame of 33247.5\n"
      "cycles or at its PAL speed alike. A frame of sound is 29781 cycles, or 27665\n"
      "of the PAL clock: the same 16.64 ms.",
      "brimtone-render"};
  app.formatter(std::make_shared<HelpFormatter>());
  app.set_help_flag("-h,--help", "print this help and exit");
  app.set_version_flag("--version", std::string("brimtone-render ") + BRIMTONE_VERSION,
                       "print the version and exit");
  app.footer(
      "Exit status: 0 done, 1 bad arguments, 2 the file was refused, 3 an output could\n"
      "not be written. An output appears only once it is complete; a failed or\n"
      "interrupted render leaves an existing file of that name as it was.");
  // The parser keeps references to these strings and fills them in parse(), so they must live
  // until the checks below have read them.
  std::string track, seconds, frames, traceFrom, traceTo;
  // Checked after the parse, so that an unknown option is named as such
  // rather than taken for a missing FILE.
  auto* fileOption =
      app.add_option("FILE", options.nsfFile, "the NSF, NSFe or M3U playlist file to render")
          ->type_name("FILE");
  auto* trackOption =
      app.add_option("-t,--track", track,
                     "track, from 1, or a playlist's entry (default: the playlist's first entry, "
                     "else the file's starting track)")
          ->type_name("TRACK");
  auto* secondsOption =
      app.add_option("-s,--seconds", seconds,
                     "length in seconds, rounded up to whole frames (default: the track's time and "
                     "fade, else 150; at most 43200)")
          ->type_name("SECONDS");
  auto* framesOption =
      app.add_option("--frames", frames,
                     "length in frames of 29781 CPU cycles (27665 of the PAL clock), instead of "
                     "--seconds")
          ->type_name("N");
  // Giving both lengths is a parse error, so the checks below never have to choose between them.
  secondsOption->excludes(framesOption);
  app.add_option("-o,--output", options.output,
                 "OUT.wav or OUT.flac (16-bit, mono 44100 Hz unless --stereo or --rate say "
                 "otherwise), or - for raw signed 16-bit little-endian PCM on standard output, "
                 "left then right in stereo (default: FILE's name with .wav in the current "
                 "directory)")
      ->type_name("OUT");
  auto* traceOption = app.add_option("--trace", options.tracePath,
                                     "write the instruction trace of the chosen calls to LOG")
                          ->type_name("LOG");
  auto* traceFromOption = app.add_option("--trace-from", traceFrom,
                                         "with --trace: first traced call, 0 is INIT (default 0)")
                              ->type_name("N")
                              ->needs(traceOption);
  auto* traceToOption =
      app.add_option("--trace-to", traceTo, "with --trace: last traced call (default: the first)")
          ->type_name("N")
          ->needs(traceOption);
  app.add_flag("--append", options.append, "with --trace: append to LOG instead of emptying it")
      ->needs(traceOption);
  app.add_flag("--yes", options.yes, "open files with an unexpected version number");
  app.add_flag("-q,--quiet", options.quiet,
               "no progress bar (drawn on a terminal only, fitted to its width or COLUMNS)");
  // Like the strings above, these hold the arguments as given until CheckFeatureOptions and
  // CheckMixOptions examine them after the parse.
  FeatureArgs featureArgs;
  AddFeatureOptions(app, options.features, featureArgs);
  MixArgs mixArgs;
  AddMixOptions(app, options.mix, mixArgs);

  // The order of the handlers matters: help, version and leftover arguments are all thrown as
  // kinds of ParseError, so the general handler has to come last or it would take them for plain
  // errors.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return {ParseResult::Help, app.help()};
  } catch (const CLI::CallForVersion& version) {
    // The exception's text is the version string set above; it lacks the line end that standard
    // output needs.
    return {ParseResult::Help, std::string(version.what()) + "\n"};
  } catch (const CLI::ExtrasError&) {
    return {ParseResult::Error, Unexpected(app.remaining())};
  } catch (const CLI::ParseError& error) {
    return {ParseResult::Error, error.what()};
  }

  auto fail = [](std::string text) { return ParseResult{ParseResult::Error, std::move(text)}; };
  if (options.features.info) {
    // The header report takes only these, with each track's loop search;
    // every other option is for a render.
    const std::set<std::string> kInfoOptions = {"FILE",  "--info",    "--json",
                                                "--yes", "--lengths", "--loop-search"};
    // Only options that were really given count here. The test looks at each option's main name,
    // while the message shows all its names. It refuses even --quiet, which is not in the set.
    for (const CLI::Option* option : app.get_options()) {
      if (option->count() > 0 && kInfoOptions.count(option->get_name()) == 0) {
        return fail(option->get_name(false, true) +
                    " does not go with --info, which only prints the header");
      }
    }
  }
  if (fileOption->count() == 0) return fail("FILE is required");
  if (options.nsfFile.empty()) return fail("FILE is empty");
  if (!PathFits(options.nsfFile)) {
    return fail("FILE's path is longer than " + std::to_string(kMaxPathBytes) + " bytes");
  }
  if (trackOption->count()) {
    uint64_t value = 0;
    // Zero is refused apart, because the upper limit passed to ParseDecimal does not exclude it
    // and later code subtracts 1 from the track.
    if (!ParseDecimal(track, 255, value) || value == 0) {
      return fail("--track " + Quoted(track) + " is not a track number from 1 to 255");
    }
    options.track = static_cast<unsigned>(value);
  }

  // The limit for --frames comes from the limit in seconds, at the default timing, so neither
  // option allows a longer render than the other.
  const uint64_t maxFrames = FramesForSeconds(kMaxSeconds);
  options.lengthGiven = framesOption->count() + secondsOption->count() > 0;
  if (framesOption->count()) {
    if (!ParseDecimal(frames, maxFrames, options.frames) || options.frames == 0) {
      return fail("--frames " + Quoted(frames) + " is not a frame count from 1 to " +
                  std::to_string(maxFrames));
    }
  } else {
    // Without --seconds the test below stops at its first term and length keeps the default of
    // 150.
    double length = kDefaultSeconds;
    if (secondsOption->count() &&
        (!ParseFinite(seconds, length) || length <= 0 || length > kMaxSeconds)) {
      return fail("--seconds " + Quoted(seconds) + " is not a length above 0 and up to " +
                  std::to_string(static_cast<int>(kMaxSeconds)) + " seconds");
    }
    options.frames = FramesForSeconds(length);
    // This is set for the default length too, so lengthGiven is what tells a length that was asked
    // for from one that was not. With --frames it stays empty.
    options.seconds = length;
  }

  // This runs before the default name is filled in, so output is still empty here when no -o was
  // given.
  if (const std::string error =
          CheckFeatureOptions(featureArgs, options.nsfFile, options.features, options.output);
      !error.empty()) {
    return fail(error);
  }
  if (const std::string error = CheckMixOptions(mixArgs, options.mix); !error.empty()) {
    return fail(error);
  }
  if (options.output.empty()) options.output = DefaultOutputFor(options.nsfFile);

  if (options.tracePath) {
    if (options.tracePath->empty()) return fail("--trace LOG is empty");
    if (!PathFits(*options.tracePath)) {
      return fail("--trace LOG's path is longer than " + std::to_string(kMaxPathBytes) + " bytes");
    }
    // The trace fields are 32 bits wide; parsing against their largest value keeps the casts below
    // from cutting a number short.
    const uint64_t max = std::numeric_limits<uint32_t>::max();
    uint64_t from = 0, to = 0;
    if (traceFromOption->count() && !ParseDecimal(traceFrom, max, from)) {
      return fail("--trace-from " + Quoted(traceFrom) + " is not a call number");
    }
    // The range starts as the first call alone: --trace-from 5 without --trace-to traces call 5
    // only, and with neither option just call 0, INIT.
    to = from;
    if (traceToOption->count() && !ParseDecimal(traceTo, max, to)) {
      return fail("--trace-to " + Quoted(traceTo) + " is not a call number");
    }
    options.traceFrom = static_cast<uint32_t>(from);
    options.traceTo = static_cast<uint32_t>(to);
  }
  // A default ParseResult has the kind Run and no text, which tells the caller to go on.
  return {};
}

}  // namespace brimtone::render
