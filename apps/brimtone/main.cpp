#include <memory>

#include "player/play_thread.h"
#include "ui/startup.h"

#if __has_include("player/sdl/sdl_wave_output.h")
#include "player/sdl/sdl_wave_output.h"
#define BRIMTONE_HAVE_SDL_OUTPUT 1
#endif

int main(int argc, char** argv) {
#ifdef BRIMTONE_HAVE_SDL_OUTPUT
  brimtone::SetWaveOutputFactory([] { return std::make_unique<brimtone::SdlWaveOutput>(); });
#endif
  return brimtone::RunBrimtone(argc, argv);
}
