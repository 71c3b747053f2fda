#pragma once

#include <CLI/CLI.hpp>
#include <string>

namespace brimtone {

// The help text's layout: each option with the name of its value and its
// description wrapped beside it. Requirements, defaults and conflicts are
// said in the descriptions, in words, rather than as tags between them; the
// positional arguments, which the program checks itself, show as required
// unless it takes them as optional.
class HelpFormatter final : public CLI::Formatter {
 public:
  explicit HelpFormatter(bool optionalPositionals = false)
      : optionalPositionals_(optionalPositionals) {}
  std::string make_option(const CLI::Option* option, bool positional) const override;
  std::string make_option_opts(const CLI::Option* option) const override;
  std::string make_option_usage(const CLI::Option* option) const override;

 private:
  bool optionalPositionals_;
};

}  // namespace brimtone
