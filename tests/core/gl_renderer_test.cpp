#include "core/gl_renderer.hpp"

#include <gtest/gtest.h>

namespace kivrana {
namespace {

TEST(GlRenderer, TellsCpuRenderersFromGpus) {
  // Software: Mesa's CPU renderers, however the driver words them, and no GL.
  for (const char* name : {"llvmpipe (LLVM 15.0.6, 256 bits)", "softpipe", "Software Rasterizer", "Mesa swrast",
                           "LLVMPIPE", "", "  "}) {
    EXPECT_TRUE(is_software_renderer(name)) << '"' << name << '"';
  }
  // Hardware, virtual GPUs included.
  for (const char* name : {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", "NVIDIA GeForce RTX 3060/PCIe/SSE2",
                           "AMD Radeon RX 6700 XT (radeonsi, navi22, LLVM 15.0.6, DRM 3.49, 6.1.0)",
                           "virgl (Mesa Intel(R) Xe Graphics)", "Apple M2"}) {
    EXPECT_FALSE(is_software_renderer(name)) << '"' << name << '"';
  }
}

}  // namespace
}  // namespace kivrana
