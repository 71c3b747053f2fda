#pragma once

#include <cstdio>
#include <string>

#include "call_profile.h"
#include "feature_options.h"

namespace brimtone::render {

// Writes what the options ask of a counted render: the report on `text`
// (under a heading when one is given), the CSV and the SVG files, each
// with `suffix` before its extension when one is given. False, with the
// reason in error, when a file could not be written.
bool WriteProfileReports(const CallProfile& profile, const FeatureOptions& features,
                         std::FILE* text, const std::string& heading, const std::string& suffix,
                         std::string& error);

}  // namespace brimtone::render
