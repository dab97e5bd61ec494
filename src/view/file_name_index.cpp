/*
 * Builds the name index in two passes, archive keys first and overlay keys second, that share one
 * rule for contested names, so the order of visits decides the winner.
 */
#include "view/file_name_index.hpp"

#include <algorithm>
#include <vector>

#include "pex/index.hpp"

namespace vorl::view {

FileNameIndex file_name_index(const pex::Index& index, std::string_view prefix) {
    FileNameIndex names;
    if (!index.data) return names;
    const auto visit = [&](const std::string& key) {
        const std::size_t slash = key.rfind('/');
        std::string name = slash == std::string::npos ? key : key.substr(slash + 1);
        const bool preferred = key.compare(0, prefix.size(), prefix) == 0;
        if (!preferred && names.count(name)) return;
        names[std::move(name)] = key;
    };
    for (const std::string& key : index.data->archive_keys) visit(key);

    std::vector<const std::string*> overlay;
    for (const auto& [key, entry] : index.data->overlay) {
        if (entry.kind == pex::OverlayKind::Contents) overlay.push_back(&key);
    }
    // Sorting by key makes the winner among equal names independent of the order in which the
    // container yields its entries.
    std::sort(overlay.begin(), overlay.end(), [](auto* a, auto* b) { return *a < *b; });
    for (const std::string* key : overlay) visit(*key);
    return names;
}

}  // namespace vorl::view
