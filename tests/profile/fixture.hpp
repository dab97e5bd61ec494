#pragma once
// Temporary folders, a data set made on the spot, and systems run one at a time on a bare world.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/ecs.hpp"
#include "pex/writer.hpp"
#include "support/systems.hpp"
#include "support/temp_dir.hpp"

namespace profile_test {

namespace fs = std::filesystem;

using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

// A game folder with system.pex holding the given files (names below "system/").
inline vorl::pex::Index data_set(const TempDir& dir,
                                 const std::vector<std::pair<std::string, std::string>>& files) {
    std::vector<vorl::pex::ArchiveFile> entries;
    for (const auto& [name, text] : files)
        entries.push_back({name, vorl::pex::Bytes(text.begin(), text.end())});
    auto archive = vorl::pex::write_archive(entries);
    EXPECT_TRUE(archive);
    std::ofstream(dir.path / "system.pex", std::ios::binary)
        .write(reinterpret_cast<const char*>(archive->data()),
               static_cast<std::streamsize>(archive->size()));
    auto index = vorl::pex::open(dir.path);
    EXPECT_TRUE(index) << (index ? "" : index.error().text);
    return *index;
}

using test_support::add_system;
using test_support::Sys;

template <class T>
void send(engine::World& w, T message) {
    w.resource_mut<engine::Messages<T>>()->write(std::move(message));
}

}  // namespace profile_test
