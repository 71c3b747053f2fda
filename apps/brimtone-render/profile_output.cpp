/*
 * Writes a track's call profile as text, CSV and SVG, as the features ask. The constructor settles
 * the paths, Open creates the files, and Write fills and commits them, so Open must have succeeded
 * before Write.
 */
#include "profile_output.h"

#include <utility>

#include "machine/machine_state.h"
#include "machine/output_file.h"
#include "output_names.h"
#include "play_rate.h"

namespace brimtone::render {
namespace {

// The steps run in this order and stop at the first failure, which leaves its reason in why.
bool Put(OutputFile& file, const std::string& text, std::string& why) {
  return file.Write(text.data(), text.size(), why) && file.Finish(why) && file.Commit(why);
}

}  // namespace

ProfileReports::ProfileReports(const FeatureOptions& features, std::string heading,
                               const std::string& suffix)
    : features_(features), heading_(std::move(heading)) {
  // An optional left empty means that the report was not asked for; Open and Write both skip it.
  if (features.profileCsv) csv_.emplace().path = ReportPath(*features.profileCsv, suffix);
  if (features.profileSvg) svg_.emplace().path = ReportPath(*features.profileSvg, suffix);
}

bool ProfileReports::Open(std::string& error) {
  for (std::optional<File>* file : {&csv_, &svg_}) {
    std::string why;
    if (*file && !(*file)->output.Create((*file)->path, false, why)) {
      error = "cannot write " + (*file)->path + ": " + why;
      return false;
    }
  }
  return true;
}

bool ProfileReports::Write(const CallProfile& profile, std::FILE* text, std::string& error) {
  // The rate comes from the global machine's header, so the profiled file must still be loaded.
  const PlayRate rate = PlayRateFor(machine.header);
  if (features_.profile) {
    if (!heading_.empty()) std::fprintf(text, "%s\n", heading_.c_str());
    std::fputs(ProfileText(profile.calls(), rate.periodCycles, rate.usual).c_str(), text);
    std::fputs(ProfileIrqText(profile.irqs(), profile.irqsInCalls()).c_str(), text);
    std::fflush(text);
  }
  const std::string title = "CPU cycles per call" + (heading_.empty() ? "" : ": " + heading_);
  for (std::optional<File>* file : {&csv_, &svg_}) {
    if (!*file) continue;
    // The address of the optional tells which format to produce; only the SVG takes the title and
    // the cycle budget.
    const std::string content = file == &csv_
                                    ? ProfileCsv(profile.calls())
                                    : ProfileSvg(profile.calls(), rate.periodCycles, title);
    std::string why;
    if (!Put((*file)->output, content, why)) {
      error = "cannot write " + (*file)->path + ": " + why;
      return false;
    }
  }
  return true;
}

}  // namespace brimtone::render
