// bench-deps: vorl_pex
// Mounting a generated game folder (several archives, a few hundred entries) and reading
// every entry.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "pex/pex.hpp"
#include "pex/writer.hpp"

namespace {

namespace fs = std::filesystem;
using vorl::pex::Bytes;

// Text-like data that deflates about as well as the data set's XML and model files.
Bytes sample_file(std::mt19937& rng, std::size_t size) {
    // The count must stay in step with the % 10 below. Lengths are taken up to the terminating
    // zero, so a word cannot hold a zero byte itself.
    static const char* words[] = {"<NODE ", "name=\"", "Bip01 ",  "0.250 ",  "1.000 ",
                                  "-3.75 ", "/>\n",    "texture", ".dds\" ", "\x01\x02\x03\x04"};
    Bytes b;
    while (b.size() < size) {
        const char* w = words[rng() % 10];
        b.insert(b.end(), w, w + std::char_traits<char>::length(w));
    }
    // The last word may run past the wanted size; this cuts it off, so the file is exactly size
    // bytes.
    b.resize(size);
    return b;
}

// Writes the game folder when made and removes it when destroyed. Five archives of 80 files give
// 400 keys, each the archive's path and the file's name, such as "model/woman/dir1/file5".
struct Sample {
    fs::path root;
    std::vector<std::string> keys;
    Sample() {
        // mkdtemp replaces the X characters in place, so it needs a string it can write to.
        std::string tmpl = (fs::temp_directory_path() / "vorl-pex-bench-XXXXXX").string();
        root = ::mkdtemp(tmpl.data());
        std::mt19937 rng(42);
        const char* archives[] = {"system", "model", "model/woman", "sfx", "maps/arena"};
        for (const char* a : archives) {
            std::vector<vorl::pex::ArchiveFile> files;
            for (int i = 0; i < 80; ++i) {
                const std::string name =
                    "dir" + std::to_string(i % 4) + "/file" + std::to_string(i);
                // Sizes run from 512 to 33,279 bytes.
                files.push_back({name, sample_file(rng, 512 + rng() % 32768)});
                keys.push_back(std::string(a) + "/" + name);
            }
            const Bytes bytes = *vorl::pex::write_archive(files);
            const fs::path file = root / (std::string(a) + ".pex");
            // Names such as "model/woman" need a folder of their own before the archive can be
            // written.
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
        }
    }
    ~Sample() { fs::remove_all(root); }
};

// Made on first use and shared by both benchmarks, so the archives are written once, outside the
// timed loops.
const Sample& sample() {
    static Sample s;
    return s;
}

void BM_Mount(benchmark::State& state) {
    const Sample& s = sample();
    for (auto _ : state) {
        auto index = vorl::pex::open(s.root);
        benchmark::DoNotOptimize(index);
    }
    state.counters["entries"] = static_cast<double>(s.keys.size());
}
BENCHMARK(BM_Mount)->Unit(benchmark::kMicrosecond);

void BM_ReadEveryEntry(benchmark::State& state) {
    const Sample& s = sample();
    // Mounted before the loop, so only the reads are timed.
    const auto index = *vorl::pex::open(s.root);
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const std::string& key : s.keys) {
            auto r = vorl::pex::read(index, key);
            // Summed over all iterations, because SetBytesProcessed expects the total for the
            // whole run.
            bytes += r->size();
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
    state.counters["entries"] = static_cast<double>(s.keys.size());
}
BENCHMARK(BM_ReadEveryEntry)->Unit(benchmark::kMillisecond);

}  // namespace
