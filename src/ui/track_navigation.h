#pragma once

namespace brimtone {

// The << and >> buttons: step the current track within the loaded file's
// tracks, without wrapping, restart it when it plays and show it.
void PreviousTrack();
void NextTrack();

}  // namespace brimtone
