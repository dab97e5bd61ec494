/*
 * Checks the way of a profile from the environment to the disk and back: which path is chosen,
 * what a load does with a missing, damaged or odd file, and how a save goes through a temporary
 * file beside the target. A loaded profile carries its own path, so write_profile needs no other
 * argument. The second argument of load_from is the current time for rental expiry, passed in as a
 * plain number so that results stay fixed. Tests that create files do so in a TempDir of their
 * own.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/log.hpp"
#include "fixture.hpp"
#include "profile/profile.hpp"
#include "support/permissions.hpp"

using namespace vorl;
using namespace profile_test;
using profile::Env;

namespace {

TEST(ProfileFile, PathFromTheEnvironment) {
    using P = std::optional<fs::path>;
    // The Env values stand in order of precedence: an explicit file, then three base folders. The
    // flag switches off the folders only: with it set, the first row still yields /x/p.txt, while
    // the fourth, which has no explicit file, yields no path. An empty string falls through like
    // an unset value.
    struct Case {
        Env env;
        bool skip;
        P want;
    } cases[] = {
        {{"/x/p.txt", "/app", "/xdg", "/home/u"}, true, P("/x/p.txt")},
        {{"", "/app", "/xdg", "/home/u"}, false, P("/app/vorlnet/profile.txt")},  // empty = unset
        {{"", {}, {}, "/home/u"}, true, P()},
        {{{}, "/app", "/xdg", "/home/u"}, true, P()},
        {{{}, "/app", "/xdg", "/home/u"}, false, P("/app/vorlnet/profile.txt")},
        {{{}, {}, "/xdg", "/home/u"}, false, P("/xdg/vorlnet/profile.txt")},
        {{{}, {}, "", "/home/u"}, false, P("/home/u/.config/vorlnet/profile.txt")},
        {{{}, {}, {}, "/home/u"}, false, P("/home/u/.config/vorlnet/profile.txt")},
        {{{}, {}, {}, {}}, false, P()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(profile::profile_path(c.env, c.skip), c.want) << c.want.value_or("none");
}

TEST(ProfileFile, TemporaryFileNeverIsTheFileItself) {
    EXPECT_EQ(profile::temp_path("/a/profile.txt"), fs::path("/a/profile.tmp"));
    EXPECT_EQ(profile::temp_path("/a/profile"), fs::path("/a/profile.tmp"));
    // Swapping the extension would give p.tmp back, and a save would then write straight into the
    // real file, so a second .tmp is appended.
    EXPECT_EQ(profile::temp_path("/a/p.tmp"), fs::path("/a/p.tmp.tmp"));
    EXPECT_EQ(profile::temp_path("/a/.tmp"), fs::path("/a/.tmp.tmp"));
}

TEST(ProfileFile, DefaultName) {
    using V = std::optional<std::string_view>;
    // The first usable candidate is returned as it is, outer spaces included. Blank text and bytes
    // that are not valid UTF-8 count as absent.
    EXPECT_EQ(profile::default_name(V(" mia "), V("Tom")), " mia ");
    EXPECT_EQ(profile::default_name(V("   "), V("Mia")), "Mia");
    EXPECT_EQ(profile::default_name(V("\xff"), V()), "Player");
    EXPECT_EQ(profile::default_name(V(), V()), "Player");
}

TEST(ProfileFile, MissingFileGivesDefaultsAndTheFirstSaveCreatesIt) {
    TempDir dir("profile");
    const fs::path path = dir.path / "vorlnet" / "profile.txt";
    // A missing file is no error. The load creates nothing, but the path is kept in the profile so
    // that a later save knows its target; here that save also has to create the vorlnet folder.
    auto p = profile::load_from(path, 0);
    ASSERT_TRUE(p) << p.error().text;
    EXPECT_EQ(p->bounty, 20000u);
    EXPECT_EQ(p->path, path);
    EXPECT_FALSE(fs::exists(path));

    p->xp = 1234;
    p->name = "Mia";
    ASSERT_TRUE(profile::write_profile(*p));
    EXPECT_FALSE(fs::exists(dir.path / "vorlnet" / "profile.tmp"));
    auto again = profile::load_from(path, 0);
    ASSERT_TRUE(again) << again.error().text;
    EXPECT_EQ(*again, *p);
    EXPECT_EQ(read_file(path), profile::serialize(*p));
}

TEST(ProfileFile, ProfileWithoutPathIsNeverWritten) {
    TempDir dir("profile");
    auto p = profile::load_from(std::nullopt, 0);
    ASSERT_TRUE(p);
    EXPECT_FALSE(p->path);
    // Having no path counts as success, so a caller does not mistake it for a failed save.
    EXPECT_TRUE(profile::write_profile(*p));
    EXPECT_TRUE(fs::is_empty(dir.path));
}

TEST(ProfileFile, MalformedOrUnreadableFileIsAnErrorAndStaysUntouched) {
    TempDir dir("profile");
    const fs::path path = dir.path / "profile.txt";
    // The good first line does not rescue the load: one bad line fails the whole file instead of
    // giving a profile with bounty 5.
    write_file(path, "bounty=5\nhello\n");
    auto p = profile::load_from(path, 0);
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().text, path.string() + ": bad line \"hello\"");
    EXPECT_EQ(read_file(path), "bounty=5\nhello\n");

    // C3 opens a two-byte UTF-8 sequence and 28 cannot continue it, so the file is refused
    // although its key is known.
    write_file(path, "name=\xC3\x28\n");
    p = profile::load_from(path, 0);
    ASSERT_FALSE(p);
    EXPECT_EQ(p.error().text, path.string() + ": not valid UTF-8");

    p = profile::load_from(dir.path, 0);  // a folder cannot be read as a file
    ASSERT_FALSE(p);
    // rfind with position 0 is a starts-with test: the message must begin with the path, whatever
    // reason follows.
    EXPECT_EQ(p.error().text.rfind(dir.path.string() + ": ", 0), 0u) << p.error().text;
}

TEST(ProfileFile, AKeySetTwiceIsWarnedAboutAndTheFileLeftAsItIs) {
    TempDir dir("profile");
    const fs::path path = dir.path / "profile.txt";
    const std::string text = "bounty=5000\nname=Mia\nbounty=1\n";
    write_file(path, text);
    engine::LogCapture log;
    // The capture holds a pointer to the local log, so it is reset before log goes out of scope
    // and before an ASSERT can return early.
    engine::capture_log_lines(&log);
    auto p = profile::load_from(path, 0);
    engine::capture_log_lines(nullptr);
    ASSERT_TRUE(p) << p.error().text;
    EXPECT_EQ(p->bounty, 1u);
    EXPECT_EQ(log.err, "profile: " + path.string() +
                           ": bounty is set on 2 lines; line 3 is kept: \"bounty=1\"\n");
    EXPECT_EQ(read_file(path), text);
}

TEST(ProfileFile, OnlyARegularFileOfAtMostOneMebibyteIsRead) {
    TempDir dir("profile-kinds");
    const fs::path fifo = dir.path / "fifo", big = dir.path / "big.txt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The five bytes of "name=" and the newline come on top of kMaxFileBytes, which puts this file
    // six bytes over the limit.
    write_file(big, "name=" + std::string(profile::kMaxFileBytes, 'a') + "\n");
    const struct {
        fs::path path;
        std::string says;
    } cases[] = {
        {fifo, "not a regular file"},         // would wait for a writer forever
        {"/dev/zero", "not a regular file"},  // would grow without bound
        {"/dev/null", "not a regular file"}, {dir.path, "not a regular file"},
        {big, "larger than 1 MiB"},
    };
    for (const auto& c : cases) {
        auto p = profile::load_from(c.path, 0);
        ASSERT_FALSE(p) << c.path;
        EXPECT_EQ(p.error().text, c.path.string() + ": " + c.says);
    }
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST(ProfileFile, SaveNeverWritesThroughALinkNorReplacesWhatIsNotAFile) {
    TempDir dir("profile-hostile");
    const fs::path path = dir.path / "profile.txt", victim = dir.path / "victim.txt";
    write_file(victim, "precious");
    auto p = profile::load_from(path, 0);
    ASSERT_TRUE(p);
    // profile.tmp is the name temp_path gives for this target. Opening it for writing would follow
    // the link and overwrite the victim, so the save has to stop here.
    fs::create_symlink(victim, dir.path / "profile.tmp");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(profile::write_profile(*p));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "profile: cannot save " + path.string() + ": " + (dir.path / "profile.tmp").string() +
                  " exists and is not a regular file; left alone\n");
    EXPECT_EQ(read_file(victim), "precious");
    EXPECT_FALSE(fs::exists(path));

    // A profile path that became a pipe is refused and stays a pipe.
    fs::remove(dir.path / "profile.tmp");
    // With the link removed the temporary name is free, so the refusal now has to come from the
    // target itself. A rename onto a pipe would succeed and replace it, hence the need to look at
    // its kind first.
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(profile::write_profile(*p));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "profile: cannot save " + path.string() + ": not a regular file\n");
    EXPECT_TRUE(fs::is_fifo(path));
    EXPECT_FALSE(fs::exists(dir.path / "profile.tmp"));
}

TEST(ProfileFile, ExpiredRentalsAreRemovedAtLoad) {
    profile::Profile p = profile::default_profile();
    p.owned = {2010000, 2100001, 3000001, 3000002, 3000003};  // the starter primary was sold
    // A rental is over once its end is not later than now: at 100, those ending at 100 and 99 go
    // and the one ending at 101 stays.
    p.rented = {{3000001, 100}, {3000002, 99}, {3000003, 101}};
    p.equipped[profile::Primary] = 3000001;
    p.equipped[profile::Chest] = 3000002;
    p.equipped[profile::Feet] = 3000003;

    EXPECT_EQ(profile::expire_rentals(p, 100), (std::vector<std::uint32_t>{3000001, 3000002}));
    // The emptied primary slot falls back to 2050000, which is also put back among the owned
    // items. The chest slot has no such fallback and becomes 0.
    EXPECT_EQ(p.equipped[profile::Primary], 2050000u);
    EXPECT_EQ(p.equipped[profile::Chest], 0u);
    EXPECT_EQ(p.equipped[profile::Feet], 3000003u);
    EXPECT_EQ(p.owned, (std::set<std::uint32_t>{2010000, 2050000, 2100001, 3000003}));
    EXPECT_EQ(p.rented, (std::map<std::uint32_t, std::uint64_t>{{3000003, 101}}));

    TempDir dir("profile");
    write_file(dir.path / "p.txt", "rented=5:10,6:20\nowned=5,6\n");
    testing::internal::CaptureStdout();
    // The load runs the expiry itself: at time 15 the rental that ended at 10 is gone, and item 5
    // leaves the owned set with it.
    auto loaded = profile::load_from(dir.path / "p.txt", 15);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "profile: rental of item 5 expired and was removed\n");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->owned, (std::set<std::uint32_t>{6}));
}

TEST(ProfileFile, SaveIntoReadOnlyFolderReportsAndKeepsTheOldFile) {
    TempDir dir("profile");
    const fs::path folder = dir.path / "ro";
    fs::create_directories(folder);
    auto p = profile::load_from(folder / "profile.txt", 0);
    ASSERT_TRUE(p);
    ASSERT_TRUE(profile::write_profile(*p));
    const std::string old = read_file(folder / "profile.txt");
    // Without write permission on the folder no new file can be made in it, so the save fails with
    // the old profile intact. Read and search rights stay, as the check at the end still reads the
    // file.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);

    p->bounty = 1;
    std::string err;
    {
        // A privileged process ignores the folder's mode bits, so both saves run while this guard
        // is alive.
        test_support::NoPermissionOverride guard;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(profile::write_profile(*p));
        profile::save_profile(*p);  // the game's call: nothing to handle, play goes on
        err = testing::internal::GetCapturedStderr();
    }
    const std::string line =
        "profile: cannot save " + (folder / "profile.txt").string() + ": Permission denied\n";
    EXPECT_EQ(err, line + line);
    EXPECT_EQ(read_file(folder / "profile.txt"), old);
    // A failed save does not roll back the profile in memory.
    EXPECT_EQ(p->bounty, 1u);
}

}  // namespace
