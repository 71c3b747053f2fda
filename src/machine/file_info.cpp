/*
 * Keeps the loaded file's record and moves the current track and its display together to a place
 * in the order of play.
 */
#include "machine/file_info.h"

#include <string>

#include "machine/host.h"
#include "machine/machine_state.h"

namespace brimtone {

FileInfo fileInfo;

void SelectPosition(int position) {
  const auto& order = fileInfo.Order();
  const int count = order.empty() ? machine.header.totalSongs : static_cast<int>(order.size());
  fileInfo.position = position;
  if (position >= 0 && position < static_cast<int>(order.size())) {
    machine.currentTrack.store(order[static_cast<size_t>(position)].track);
  } else {
    // With no order, or a position outside it, the position itself is the track, cut to eight
    // bits.
    machine.currentTrack.store(static_cast<uint8_t>(position));
  }
  CurrentHost().SetControlText(control::kTrackDisplay,
                               std::to_string(position + 1) + " / " + std::to_string(count));
}

}  // namespace brimtone
