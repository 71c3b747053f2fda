#pragma once

namespace brimtone::render {

// The tool's exit statuses.
constexpr int kExitOk = 0;
constexpr int kExitUsage = 1;    // bad arguments
constexpr int kExitRefused = 2;  // the NSF file was not loaded
constexpr int kExitOutput = 3;   // the audio or the trace log could not be written

}  // namespace brimtone::render
