#pragma once

namespace brimtone::render {

// The whole tool: parses the arguments, loads the file, renders the frames
// and returns the exit status.
int RunRenderTool(int argc, const char* const* argv);

}  // namespace brimtone::render
