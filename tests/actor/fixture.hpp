#pragma once
// Data sets for the character tests: the generated sample in memory, and small mounts of a few
// files written in the test.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mkdata.hpp"
#include "pex/pex.hpp"

namespace actor_test {

using Files = std::map<std::string, std::string>;

// A mount holding these files (path -> contents), on top of `base`: a file given here wins.
inline vorl::pex::Index mount(const Files& files, const vorl::pex::Index& base = {}) {
    std::vector<std::pair<std::string, vorl::pex::OverlayEntry>> entries;
    for (const auto& [path, text] : files)
        entries.push_back({path,
                           {vorl::pex::OverlayKind::Contents,
                            std::make_shared<vorl::pex::Bytes>(text.begin(), text.end())}});
    return vorl::pex::with_overlay(base, std::move(entries));
}

// The whole sample data set of the generator, built once.
inline const vorl::pex::Index& sample() {
    static const vorl::pex::Index index = [] {
        mkdata::Tree tree;
        mkdata::run_contents(tree);
        EXPECT_TRUE(tree.errors.empty());
        std::vector<std::pair<std::string, vorl::pex::OverlayEntry>> entries;
        for (auto& [path, file] : tree.files)
            entries.push_back({path,
                               {vorl::pex::OverlayKind::Contents,
                                std::make_shared<vorl::pex::Bytes>(std::move(file.bytes))}});
        return vorl::pex::with_overlay({}, std::move(entries));
    }();
    return index;
}

// A mount without the file.
inline vorl::pex::Index without(const vorl::pex::Index& base, const std::string& path) {
    return vorl::pex::with_overlay(base, {{path, {vorl::pex::OverlayKind::NotInPacks, nullptr}}});
}

}  // namespace actor_test
