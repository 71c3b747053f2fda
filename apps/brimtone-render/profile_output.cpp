#include "profile_output.h"

#include <fstream>

#include "machine/machine_state.h"
#include "output_names.h"
#include "play_rate.h"

namespace brimtone::render {
namespace {

bool WriteText(const std::string& path, const std::string& text, std::string& error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (out) return true;
  error = "cannot write " + path;
  return false;
}

}  // namespace

bool WriteProfileReports(const CallProfile& profile, const FeatureOptions& features,
                         std::FILE* text, const std::string& heading, const std::string& suffix,
                         std::string& error) {
  const PlayRate rate = PlayRateFor(machine.header);
  const double budget = rate.periodCycles;
  if (features.profile) {
    if (!heading.empty()) std::fprintf(text, "%s\n", heading.c_str());
    std::fputs(ProfileText(profile.calls(), budget, rate.usual).c_str(), text);
    std::fflush(text);
  }
  auto named = [&suffix](const std::string& path) {
    return suffix.empty() ? path : WithSuffix(path, suffix);
  };
  if (features.profileCsv &&
      !WriteText(named(*features.profileCsv), ProfileCsv(profile.calls()), error)) {
    return false;
  }
  if (features.profileSvg) {
    const std::string title = "CPU cycles per call" + (heading.empty() ? "" : ": " + heading);
    if (!WriteText(named(*features.profileSvg), ProfileSvg(profile.calls(), budget, title),
                   error)) {
      return false;
    }
  }
  return true;
}

}  // namespace brimtone::render
