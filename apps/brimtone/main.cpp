/*
 * Installs the SDL wave output factory before handing control to RunBrimtone.
 */
#include "player/play_thread.h"
#include "player/sdl/sdl_wave_output.h"
#include "ui/startup.h"

int main(int argc, char** argv) {
  brimtone::SetWaveOutputFactory(&brimtone::MakeSdlWaveOutput);
  return brimtone::RunBrimtone(argc, argv);
}
