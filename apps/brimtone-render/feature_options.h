#pragma once

#include <optional>
#include <string>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace brimtone::render {

// The options beyond rendering one track as the player plays it: the header
// report, every track, one file per voice, fade and silence, and the cycle
// report of the routine calls.
// The longest stretch of a track the loop search plays by default.
constexpr double kDefaultLoopSearchMinutes = 15;

struct FeatureOptions {
  bool info = false;
  bool json = false;
  bool lengths = false;  // with --info: each track's intro and loop
  // Intro, this many loops and the fade, where a loop is found.
  std::optional<unsigned> loops;
  double loopSearchMinutes = kDefaultLoopSearchMinutes;
  bool all = false;
  bool stems = false;
  std::string format = "wav";  // of the files --all writes into its folder
  double fadeSeconds = 0;
  bool fadeGiven = false;
  bool includeSfx = false;  // with --all
  std::optional<double> silenceSeconds;
  bool profile = false;
  std::optional<std::string> profileCsv;
  std::optional<std::string> profileSvg;

  bool CountsCalls() const { return profile || profileCsv || profileSvg; }
};

// The option texts as given, checked after parsing.
struct FeatureArgs {
  std::string fade;
  std::string silence;
  std::string loops;
  std::string loopSearch;
  const CLI::Option* loopsOption = nullptr;
  const CLI::Option* loopSearchOption = nullptr;
  const CLI::Option* fadeOption = nullptr;
  const CLI::Option* silenceOption = nullptr;
};

// Adds the options to the app, after --track.
void AddFeatureOptions(CLI::App& app, FeatureOptions& options, FeatureArgs& args);

// Checks the values and sets the default output for --all (FILE's name
// without its extension, as a folder in the current directory). Returns
// the error's one line, or nothing.
std::string CheckFeatureOptions(const FeatureArgs& args, const std::string& nsfFile,
                                FeatureOptions& options, std::string& output);

}  // namespace brimtone::render
