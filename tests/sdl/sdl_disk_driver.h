#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace brimtone::test {

// Points SDL at its disk driver, which writes the stream it is fed to a file
// instead of a sound card; delayMs is the time it takes per callback, -1 for
// real time. Read when the audio subsystem starts, i.e. at Open.
inline void UseSdlDiskDriver(const std::string& file, int delayMs = -1) {
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
  if (delayMs >= 0) {
    setenv("SDL_DISKAUDIODELAY", std::to_string(delayMs).c_str(), 1);
  } else {
    unsetenv("SDL_DISKAUDIODELAY");
  }
}

inline std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                              std::istreambuf_iterator<char>());
}

// Where the first non-zero byte lies; size() when there is none. The device
// plays silence (zero bytes) until the first buffer reaches it.
inline size_t FirstSound(const std::vector<uint8_t>& bytes) {
  size_t i = 0;
  while (i < bytes.size() && bytes[i] == 0) ++i;
  return i;
}

}  // namespace brimtone::test
