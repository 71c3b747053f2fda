#pragma once

// Internal to the sound engine and its tests.
namespace brimtone {

// With this set, SoundRenderTo steps every voice span by span and mixes each
// sample on its own: the plain form of the rendering loop, which the segment
// renderer must match byte for byte.
inline bool renderSpanBySpan = false;

}  // namespace brimtone
