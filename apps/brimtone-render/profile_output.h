#pragma once

#include <cstdio>
#include <optional>
#include <string>

#include "call_profile.h"
#include "feature_options.h"
#include "machine/output_file.h"

namespace brimtone::render {

// What the options ask of a counted render: the report on a stream (under a
// heading when one is given) and the CSV and SVG files, each with `suffix`
// before its extension when one is given. The files are created before the
// render, so that one that cannot be written fails at once, and appear
// whole at Write.
class ProfileReports {
 public:
  ProfileReports(const FeatureOptions& features, std::string heading, const std::string& suffix);
  // False, with the line to show in error, when a file cannot be created.
  bool Open(std::string& error);
  bool Write(const CallProfile& profile, std::FILE* text, std::string& error);

 private:
  struct File {
    std::string path;
    OutputFile output;
  };

  const FeatureOptions& features_;
  std::string heading_;
  std::optional<File> csv_;
  std::optional<File> svg_;
};

}  // namespace brimtone::render
