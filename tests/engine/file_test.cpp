/*
 * Reads, names and replaces files on the real file system. The read and write tests each build a
 * scratch folder holding regular files, links, pipes or directories, call the engine, and then
 * look both at the returned result or error and at what is left on disk. In the write tests the
 * caller picks the temporary path, so a test can plant something there beforehand and check that a
 * refusal leaves both paths as they were.
 */
#include "engine/file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using engine::ErrorKind;
using test_support::read_file;
using test_support::TempDir;
using test_support::write_file;

TEST(ReadFile, TakesRegularFilesWithinTheCapAndRefusesEverythingElseAtOnce) {
    TempDir dir("file-read");
    write_file(dir.path / "ten", "0123456789");
    fs::create_symlink(dir.path / "ten", dir.path / "link");
    fs::create_directory(dir.path / "folder");
    ASSERT_EQ(::mkfifo((dir.path / "fifo").c_str(), 0600), 0);

    // kind and says are only looked at when ok is false; says is a part of the message, not the
    // whole of it.
    struct Case {
        fs::path path;
        std::uint64_t cap;
        bool ok;
        ErrorKind kind;
        std::string says;
    };
    // The cap is inclusive: the ten bytes of "ten" pass with a cap of 10 and are refused with 9.
    const Case cases[] = {
        {dir.path / "ten", 10, true, {}, ""},
        {dir.path / "link", 10, true, {}, ""},  // a link to a regular file is followed
        {dir.path / "ten", 9, false, ErrorKind::InvalidInput, "larger than 9 bytes"},
        {dir.path / "missing", 10, false, ErrorKind::NotFound, "missing: "},
        {dir.path / "folder", 10, false, ErrorKind::InvalidInput, "not a regular file"},
        {dir.path / "fifo", 10, false, ErrorKind::InvalidInput, "not a regular file"},
        {"/dev/zero", engine::kMiB, false, ErrorKind::InvalidInput, "not a regular file"},
        {"/dev/null", engine::kMiB, false, ErrorKind::InvalidInput, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.string());
        // The clock is read again only after the call returns, so this catches a slow refusal; an
        // open that waited forever for a writer would hang the test instead of failing it.
        const auto start = std::chrono::steady_clock::now();
        auto r = engine::read_file(c.path, c.cap);
        // A pipe with no writer must not be waited on.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
        ASSERT_EQ(r.ok(), c.ok);
        if (c.ok) {
            EXPECT_EQ(std::string(r->begin(), r->end()), "0123456789");
            continue;
        }
        EXPECT_EQ(r.error().kind, c.kind);
        // rfind with position 0 can match only at the start, so this asks whether the message
        // begins with the path.
        EXPECT_EQ(r.error().text.rfind(c.path.string() + ": ", 0), 0u) << r.error().text;
        EXPECT_NE(r.error().text.find(c.says), std::string::npos) << r.error().text;
    }
}

TEST(SizeText, NamesWholeUnits) {
    EXPECT_EQ(engine::size_text(engine::kMiB), "1 MiB");
    EXPECT_EQ(engine::size_text(256 * engine::kMiB), "256 MiB");
    EXPECT_EQ(engine::size_text(2048), "2 kiB");
    // 1000 is no multiple of 1024, so it stays in bytes, while 2048 is exactly 2 kiB.
    EXPECT_EQ(engine::size_text(1000), "1000 bytes");
}

TEST(WriteFileAtomic, CreatesAndReplacesThroughAFreshTemporary) {
    TempDir dir("file-write");
    const fs::path file = dir.path / "profile.txt", temp = dir.path / "profile.tmp";
    ASSERT_TRUE(engine::write_file_atomic(file, temp, "one"));
    EXPECT_EQ(read_file(file), "one");
    // A leftover of an interrupted write is a regular file: it is replaced.
    write_file(temp, "stale");
    ASSERT_TRUE(engine::write_file_atomic(file, temp, "two"));
    EXPECT_EQ(read_file(file), "two");
    EXPECT_FALSE(fs::exists(temp));
    ::chmod(file.c_str(), 0600);
    ASSERT_TRUE(engine::write_file_atomic(file, temp, "three"));
    EXPECT_EQ(read_file(file), "three");
}

TEST(WriteFileAtomic, NeverWritesThroughALinkAndLeavesOddTargetsAlone) {
    TempDir dir("file-hostile");
    const fs::path file = dir.path / "profile.txt", temp = dir.path / "profile.tmp";
    const fs::path victim = dir.path / "victim";
    write_file(victim, "precious");
    write_file(file, "old");

    // A link in the temporary file's place: refused, the file it points to untouched.
    fs::create_symlink(victim, temp);
    auto r = engine::write_file_atomic(file, temp, "new");
    ASSERT_FALSE(r);
    // The message has to name the temporary path, since that is what stands in the way, not the
    // target.
    EXPECT_NE(r.error().text.find(temp.string()), std::string::npos) << r.error().text;
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_EQ(read_file(file), "old");
    EXPECT_TRUE(fs::is_symlink(temp));
    // A dangling link would otherwise create its target.
    fs::remove(temp);
    fs::create_symlink(dir.path / "created", temp);
    EXPECT_FALSE(engine::write_file_atomic(file, temp, "new"));
    EXPECT_FALSE(fs::exists(dir.path / "created"));
    fs::remove(temp);

    // Targets that are not regular files stay what they are.
    const fs::path fifo = dir.path / "fifo", folder = dir.path / "folder";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_directory(folder);
    for (const fs::path& odd : {fifo, folder}) {
        SCOPED_TRACE(odd.string());
        // The temporary path is free here, so the refusal comes from the target alone, and no
        // temporary may be left behind.
        auto refused = engine::write_file_atomic(odd, dir.path / "odd.tmp", "new");
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().text, odd.string() + ": not a regular file");
        EXPECT_FALSE(fs::exists(dir.path / "odd.tmp"));
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
    EXPECT_TRUE(fs::is_directory(folder));

    // A missing folder is the system's error, naming the file.
    auto lost = engine::write_file_atomic(dir.path / "no" / "f", dir.path / "no" / "f.tmp", "x");
    ASSERT_FALSE(lost);
    // Writing reports Io here, whereas reading a missing file gives NotFound.
    EXPECT_EQ(lost.error().kind, ErrorKind::Io);
}

}  // namespace
