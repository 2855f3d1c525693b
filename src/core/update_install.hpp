#pragma once
// Installs an offered update over the running program's executable: download
// into a private temporary file beside it, verify the signature and the signed
// version, unpack, check that it is an executable for this machine, then
// replace the old file in one rename. Every failure leaves the old file as it
// was and no temporary file behind.
#include <cstdint>
#include <filesystem>

#include "core/elf_identity.hpp"
#include "core/minisign.hpp"
#include "core/update_check.hpp"

namespace kivrana {

inline constexpr std::uint64_t MAX_UNPACKED_BYTES = 256 * 1024 * 1024;

struct InstallTarget {
  std::filesystem::path executable;  // resolved path of the file to replace
  ElfIdentity machine;                // what the package must be built for
  std::uint64_t max_unpacked_bytes = MAX_UNPACKED_BYTES;
};

// Installs of the same executable, also from other processes, run one after
// the other (a lock file beside it).
Status install_update(const UpdateTransport& transport, const UpdateOffer& offer, const MinisignKey& key,
                      const InstallTarget& target);

}  // namespace kivrana
