/*
 * Passes the files to layout::build unchanged; ArchiveFile is its own PackEntry.
 */
#include "pex/writer.hpp"

namespace vorl::pex {

engine::Result<Bytes> write_archive(std::span<const ArchiveFile> files) {
    return layout::build(files);
}

}  // namespace vorl::pex
