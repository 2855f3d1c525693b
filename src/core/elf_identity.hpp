#pragma once
// What an executable is built for: its ELF class, byte order and machine.
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/result.hpp"

namespace kivrana {

struct ElfIdentity {
  unsigned char elf_class = 0;   // 32- or 64-bit
  unsigned char byte_order = 0;  // little or big endian
  std::uint16_t machine = 0;     // e_machine
  bool operator==(const ElfIdentity&) const = default;
};

// From the start of a file; fails unless it is the header of an ELF executable
// or position-independent executable.
Result<ElfIdentity> read_elf_identity(std::span<const unsigned char> bytes);

// The identity of the executable file at `path`.
Result<ElfIdentity> read_elf_identity(const std::filesystem::path& path);

}  // namespace kivrana
