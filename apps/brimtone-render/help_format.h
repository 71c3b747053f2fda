#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace brimtone::render {

// The help text's layout: each option with the name of its value and its
// description wrapped beside it. Requirements, defaults and conflicts are
// said in the descriptions, in words, rather than as tags between them; the
// positional arguments, which the tool checks itself, show as required.
class HelpFormatter final : public CLI::Formatter {
 public:
  std::string make_option(const CLI::Option* option, bool positional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_option_usage(const CLI::Option* option) const override;
};

}  // namespace brimtone::render
