// Feeds arbitrary bytes to the archive reader: the directory, every local header and every
// entry are read. The first input byte picks the form of the rest: odd means "unscrambled", so
// the whole body (everything before the end record) is scrambled before reading, letting the
// fuzzer work on plain headers. Run: build/<folder>/pex_fuzz -max_total_time=300 CORPUS_DIR
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pex/scramble.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorl::pex;
    if (size == 0) return 0;
    std::vector<std::uint8_t> bytes(data + 1, data + size);
    if ((data[0] & 1) && bytes.size() > layout::kEndSize) {
        layout::scramble(std::span(bytes).first(bytes.size() - layout::kEndSize), 0);
    }
    const layout::MemorySource source(bytes);
    auto dir = layout::read_directory(source, "fuzz.pex");
    if (!dir) return 0;
    for (const layout::DirEntry& d : *dir) (void)layout::read_entry(source, d.entry, d.name);
    return 0;
}
