#pragma once
// What a GL renderer's name says about the machine.
#include <string_view>

namespace kivrana {

// True for the CPU renderers (llvmpipe, softpipe, swrast) and for an empty
// name, which stands for no GL at all.
bool is_software_renderer(std::string_view renderer);

}  // namespace kivrana
