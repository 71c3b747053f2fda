#pragma once

#include <string>

namespace brimtone {

enum class FileKind {
  Loadable,    // of a kind the loader opens
  Unknown,     // readable, but of no kind the loader opens
  Unreadable,  // cannot be opened or read: the loader's own messages say why
};

// The kind of the file at path, told by its first bytes or by its name,
// without loading it.
FileKind KindOfFile(const std::string& path);

// Why a file of an unknown kind was not loaded, naming it.
std::string UnknownKindMessage(const std::string& path);

}  // namespace brimtone
