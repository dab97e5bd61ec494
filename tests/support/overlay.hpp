#pragma once
// A data set with small texts laid over it: each (path, text) replaces or adds that file.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pex/pex.hpp"

namespace test_support {

inline vorl::pex::Index with_files(const vorl::pex::Index& base,
                                   std::vector<std::pair<std::string, std::string>> list) {
    std::vector<std::pair<std::string, vorl::pex::OverlayEntry>> entries;
    for (auto& [path, text] : list)
        entries.push_back({path,
                           {vorl::pex::OverlayKind::Contents,
                            std::make_shared<vorl::pex::Bytes>(text.begin(), text.end())}});
    return vorl::pex::with_overlay(base, std::move(entries));
}

}  // namespace test_support
