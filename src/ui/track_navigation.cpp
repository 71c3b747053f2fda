/*
 * Moves the shared zero-based track number one step, clamped to the loaded file's range, and
 * leaves storing, restarting and display to one helper.
 */
#include "ui/track_navigation.h"

#include <algorithm>
#include <string>

#include "machine/host.h"
#include "machine/machine_state.h"
#include "player/play_thread.h"

namespace brimtone {
namespace {

void ChangeTrack(int track) {
  machine.currentTrack.store(static_cast<uint8_t>(track));
  // A running thread picks the new track up through the restart.
  if (playerControl.playThread.load()) StartPlayback();
  CurrentHost().SetControlText(
      control::kTrackDisplay,
      std::to_string(track + 1) + " / " + std::to_string(machine.header.totalSongs));
}

}  // namespace

void PreviousTrack() {
  if (!machine.loaded) return;
  ChangeTrack(std::max(machine.currentTrack.load() - 1, 0));
}

void NextTrack() {
  if (!machine.loaded) return;
  // With zero songs this gives 0 rather than -1, which the cast to uint8_t would store as 255.
  const int last = std::max(machine.header.totalSongs - 1, 0);
  ChangeTrack(std::min(machine.currentTrack.load() + 1, last));
}

}  // namespace brimtone
