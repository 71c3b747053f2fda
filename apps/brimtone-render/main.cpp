/*
 * Hands the command line to RunRenderTool and returns its exit status.
 */
#include "render_tool.h"

int main(int argc, char** argv) { return brimtone::render::RunRenderTool(argc, argv); }
