/*
 * Lists the files a run is going to write and finds out whether one of them would land on an input
 * or on another output. RunOutputsFor builds each path with the naming helpers for mixes, stems
 * and reports, and pairs it with the words a message uses for it. OutputClash then compares the
 * places behind the paths rather than their spelling, by file identity where a file exists and by
 * resolved path otherwise. It creates nothing, so it can run before any output is opened.
 */
#include "run_outputs.h"

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <utility>

#include "machine/file_info.h"
#include "machine/machine_state.h"
#include "option_text.h"
#include "output_names.h"
#include "track_jobs.h"
#include "voice_stems.h"

namespace brimtone::render {
namespace {

// The path with its links and dots resolved as far as they exist, so that
// two spellings of one place compare equal before either is made. An output
// is written through a link, also one to a file not made yet.
std::string Resolved(const std::string& path) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(path, error);
  // The limit ends the walk when links point at each other in a circle.
  for (int links = 0; links < 40 && std::filesystem::is_symlink(absolute, error); ++links) {
    const std::filesystem::path target = std::filesystem::read_symlink(absolute, error);
    if (error) break;
    // A relative target counts from the link's directory: /a/out.wav pointing to b.wav gives
    // /a/b.wav. An absolute target replaces the whole path.
    absolute = absolute.parent_path() / target;
  }
  std::filesystem::path full = std::filesystem::weakly_canonical(absolute, error);
  if (error) full = absolute.lexically_normal();
  return full.string();
}

// An existing file's identity, which also catches hard links.
bool FileIdentity(const std::string& path, std::pair<dev_t, ino_t>& identity) {
  struct stat info {};
  // stat follows links, so a link and its target give the same pair. A path that cannot be
  // examined counts as having no identity, and is compared by name alone.
  if (stat(path.c_str(), &info) != 0) return false;
  identity = {info.st_dev, info.st_ino};
  return true;
}

}  // namespace

std::vector<RunOutput> RunOutputsFor(const RenderOptions& options, AudioFormat format,
                                     const std::vector<PlannedTrack>& plan) {
  const FeatureOptions& features = options.features;
  std::vector<RunOutput> outputs;
  const std::vector<Voice> voices = StemVoices(options);
  for (const PlannedTrack& planned : plan) {
    const unsigned number = planned.number;
    const std::string of = features.all ? " of track " + std::to_string(number) : "";
    // A playlist's entry without a title of its own may take its file's
    // track title once that file is loaded; its number keeps it apart.
    const std::string mix =
        MixPathFor(options, format, number,
                   planned.entry.title.empty() ? fileInfo.title : planned.entry.title);
    // Raw audio for a single track goes to standard output and is left out; with --all each track
    // has a file whatever the format.
    if (format != AudioFormat::Raw || features.all) {
      outputs.push_back({features.all ? "the file" + of : "the audio output OUT", mix});
    }
    for (const Voice& voice : voices) {
      outputs.push_back(
          {std::string("the ") + voice.name + " stem" + of, WithSuffix(mix, voice.name)});
    }
    // Each track needs its own report files under --all, so its number goes into their names; a
    // single track keeps the names as given.
    const std::string suffix = features.all ? TrackNumber(number) : "";
    if (features.profileCsv) {
      outputs.push_back({"--profile-csv FILE" + of, ReportPath(*features.profileCsv, suffix)});
    }
    if (features.profileSvg) {
      outputs.push_back({"--profile-svg FILE" + of, ReportPath(*features.profileSvg, suffix)});
    }
  }
  if (options.tracePath) outputs.push_back({"--trace LOG", *options.tracePath});
  return outputs;
}

std::string OutputClash(const std::vector<std::string>& inputs,
                        const std::vector<RunOutput>& outputs) {
  std::vector<RunOutput> sources;
  for (size_t i = 0; i < inputs.size(); ++i) {
    sources.push_back({i == 0 ? "the NSF file" : "a file the playlist plays", inputs[i]});
  }
  std::map<std::string, const RunOutput*> byPath;
  std::map<std::pair<dev_t, ino_t>, const RunOutput*> byFile;
  // Returns the entry that already holds this place, or records the new one and returns null. The
  // maps keep pointers into sources and outputs, so neither vector may change from here on.
  const auto find = [&](const RunOutput& output) -> const RunOutput* {
    std::pair<dev_t, ino_t> identity;
    const bool exists = FileIdentity(output.path, identity);
    if (exists) {
      if (const auto found = byFile.find(identity); found != byFile.end()) return found->second;
    }
    const std::string resolved = Resolved(output.path);
    if (const auto found = byPath.find(resolved); found != byPath.end()) return found->second;
    byPath.emplace(resolved, &output);
    if (exists) byFile.emplace(identity, &output);
    return nullptr;
  };
  // Inputs go in first, so that an output meeting one is reported against it. The result is
  // ignored because a playlist may well play the same file several times.
  for (const RunOutput& source : sources) find(source);
  for (const RunOutput& output : outputs) {
    const RunOutput* earlier = find(output);
    if (!earlier) continue;
    const std::string named = output.what + " " + Quoted(output.path);
    // The pointer itself tells which kind of entry was met. The list of inputs must not be empty,
    // as its first element is read here.
    if (earlier == &sources.front()) return named + " is the NSF file itself";
    for (const RunOutput& source : sources) {
      if (earlier == &source) return named + " is " + source.what;
    }
    // With -o a.wav --trace ./a.wav both paths resolve alike, and the line names the trace log
    // first and then OUT.
    return named + " is also " + earlier->what + " " + Quoted(earlier->path);
  }
  return {};
}

}  // namespace brimtone::render
