/*
 * Lays out CLI11 help entries in two columns, the name and value type at the left and the
 * description wrapped beside them.
 */
#include "cli/help_format.h"

#include <sstream>

namespace brimtone {
namespace {

constexpr size_t kLineWidth = 80;
constexpr size_t kDescriptionColumn = 24;

// The words of text in lines that fit beside the name column.
std::string Wrapped(const std::string& text) {
  const std::string indent(kDescriptionColumn, ' ');
  std::istringstream words(text);
  std::string out, line, word;
  while (words >> word) {
    // 80 - 24 leaves 56 characters: a 50-character line takes a 5-character word, not a
    // 6-character one. An empty line takes any word, so a longer one overruns.
    if (!line.empty() && kDescriptionColumn + line.size() + 1 + word.size() > kLineWidth) {
      out += line + "\n" + indent;
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  return out + line + "\n";
}

}  // namespace

std::string HelpFormatter::make_option(const CLI::Option* option, bool positional) const {
  const std::string name = "  " + make_option_name(option, positional) + make_option_opts(option);
  const std::string description = make_option_desc(option);
  if (description.empty()) return name + "\n";
  // A space must part the columns: a 23-character name shares its line, a 24-character one sends
  // the description below.
  if (name.size() + 1 > kDescriptionColumn) {
    return name + "\n" + std::string(kDescriptionColumn, ' ') + Wrapped(description);
  }
  return name + std::string(kDescriptionColumn - name.size(), ' ') + Wrapped(description);
}

std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
  // Flags have type size 0, so they show no value.
  if (!option->nonpositional() || option->get_type_size() == 0) return {};
  return " " + option->get_type_name();
}

std::string HelpFormatter::make_option_usage(const CLI::Option* option) const {
  const std::string name = make_option_name(option, true);
  // The constructor's setting alone decides the brackets, not the option's own required state.
  return optionalPositionals_ ? "[" + name + "]" : name;
}

}  // namespace brimtone
