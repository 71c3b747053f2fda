#include "ui/track_navigation.h"

#include <algorithm>
#include <string>

#include "machine/file_info.h"
#include "machine/host.h"
#include "machine/machine_state.h"
#include "player/play_thread.h"

namespace brimtone {
namespace {

// Positions of the playlist when there is one, else the tracks.
int PositionCount() {
  return fileInfo.playlist.empty() ? machine.header.totalSongs
                                   : static_cast<int>(fileInfo.playlist.size());
}

int CurrentPosition() {
  return fileInfo.playlist.empty() ? machine.currentTrack.load() : fileInfo.position;
}

void ChangePosition(int position) {
  SelectPosition(position);
  // A running thread picks the new track up through the restart.
  if (playerControl.playThread.load()) StartPlayback();
}

}  // namespace

void PreviousTrack() {
  if (!machine.loaded) return;
  ChangePosition(std::max(CurrentPosition() - 1, 0));
}

void NextTrack() {
  if (!machine.loaded) return;
  const int last = std::max(PositionCount() - 1, 0);
  ChangePosition(std::min(CurrentPosition() + 1, last));
}

}  // namespace brimtone
