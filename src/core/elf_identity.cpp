/*
 * Checks the leading bytes of a file as an ELF header and extracts class, byte order and machine;
 * the path overload reads those bytes and hands them to the span overload.
 */
#include "core/elf_identity.hpp"

#include <elf.h>

#include <cstring>
#include <fstream>

namespace kivrana {

Result<ElfIdentity> read_elf_identity(std::span<const unsigned char> bytes) {
  if (bytes.size() < sizeof(Elf32_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
    return Error{"not an ELF executable"};
  const ElfIdentity identity{bytes[EI_CLASS], bytes[EI_DATA], 0};
  if ((identity.elf_class != ELFCLASS32 && identity.elf_class != ELFCLASS64) ||
      (identity.byte_order != ELFDATA2LSB && identity.byte_order != ELFDATA2MSB) || bytes[EI_VERSION] != EV_CURRENT)
    return Error{"not a valid ELF header"};
  if (identity.elf_class == ELFCLASS64 && bytes.size() < sizeof(Elf64_Ehdr)) return Error{"a short ELF header"};
  // e_type and e_machine follow e_ident in both classes, in the file's byte order.
  auto half = [&](std::size_t at) -> std::uint16_t {
    // The bytes 3E 00 give 0x003E in a little-endian file and 0x3E00 in a big-endian one.
    return identity.byte_order == ELFDATA2LSB ? bytes[at] | bytes[at + 1] << 8 : bytes[at] << 8 | bytes[at + 1];
  };
  const std::uint16_t type = half(EI_NIDENT);
  // Position-independent executables carry ET_DYN, so ET_EXEC alone would turn them away.
  if (type != ET_EXEC && type != ET_DYN) return Error{"the ELF file is not an executable"};
  ElfIdentity found = identity;
  found.machine = half(EI_NIDENT + 2);
  return found;
}

Result<ElfIdentity> read_elf_identity(const std::filesystem::path& path) {
  unsigned char header[sizeof(Elf64_Ehdr)] = {};
  std::ifstream file(path, std::ios::binary);
  file.read(reinterpret_cast<char*>(header), sizeof header);
  if (!file && file.gcount() == 0) return Error{"cannot read " + path.string()};
  // Only the bytes really read are passed on, so the size checks see a short file's true length.
  return read_elf_identity(std::span<const unsigned char>(header, static_cast<std::size_t>(file.gcount())));
}

}  // namespace kivrana
