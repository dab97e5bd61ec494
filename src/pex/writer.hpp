#pragma once
// Writes .pex archives: used by the sample data generator and by tests.
#include <span>

#include "engine/result.hpp"
#include "pex/pex.hpp"
#include "pex/scramble.hpp"

namespace vorl::pex {

// One file of an archive: its name inside the archive ("model/man.elu") and its bytes.
using ArchiveFile = layout::PackEntry;

// The bytes of a .pex archive holding these files, in the order given. The same files give
// the same bytes. Fails on more than 65535 files, an empty name or a size beyond 4 GiB.
engine::Result<Bytes> write_archive(std::span<const ArchiveFile> files);

}  // namespace vorl::pex
