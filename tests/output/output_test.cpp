// The audio output list: reading the tool's output, stepping round the system default, labels.
#include <gtest/gtest.h>

#include "output/output.hpp"

using namespace vorl;
using output::Output;

TEST(OutputList, BlocksGiveEntriesInPrintedOrder) {
    const char* text =
        "Sink #0\r\n\tState: RUNNING\r\n\tName: alsa_output.pci\r\n"
        "\tDescription: Built-in Audio\r\n\n"
        "Sink #1\n\tName: first\n\tName: usb.headset\n\tDescription: USB Headset\n"
        "Description: stray\n\tName: dropped at the end";
    EXPECT_EQ(output::parse(text), (std::vector<Output>{{"alsa_output.pci", "Built-in Audio"},
                                                        {"usb.headset", "USB Headset"}}));
    EXPECT_TRUE(output::parse("").empty());
    EXPECT_TRUE(output::parse("name: lower case\nDescription: x").empty());
}

TEST(OutputList, SteppingWrapsRoundTheSystemDefault) {
    const std::vector<Output> abc = {{"A", "a"}, {"B", "b"}, {"C", "c"}};
    struct Case {
        const char* from;
        std::int8_t d;
        const char* to;
    } cases[] = {{"B", 1, "C"}, {"B", -1, "A"},   {"C", 1, ""}, {"", -1, "C"},
                 {"", 1, "A"},  {"gone", 1, "A"}, {"A", -1, ""}};
    for (const Case& c : cases) EXPECT_EQ(output::next(abc, c.from, c.d), c.to) << c.from;
    for (std::int8_t d : {-1, 1}) {
        EXPECT_EQ(output::next({}, "A", d), "");
        EXPECT_EQ(output::next({}, "", d), "");
    }
}

TEST(OutputList, LabelsNameTheDefaultTheDeviceOrTheMissingName) {
    const std::vector<Output> list = {{"A", "Speakers"}, {"A", "Second"}};
    EXPECT_EQ(output::label(list, ""), "System default");
    EXPECT_EQ(output::label(list, "A"), "Speakers");
    EXPECT_EQ(output::label(list, "a"), "a (not connected)");
    EXPECT_EQ(output::label({}, "hdmi"), "hdmi (not connected)");
}

TEST(OutputList, AMissingOrFailingToolGivesNothing) {
    // This machine has no sound server: the tool is missing or fails; either way no list, and
    // the answer comes within the time-out.
    const auto text = output::run_pactl({"list", "sinks"});
    if (text) GTEST_SKIP() << "a sound server answers here";
    EXPECT_TRUE(output::list().empty());
}

#ifndef _WIN32
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

// A stand-in tool first on the search path: the words reach it as they stand (no shell reads
// them), LC_ALL is "C", a failing exit gives nothing, and a tool that hangs is given up on.
class FakeTool : public testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() / ("vorl-output-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        if (const char* p = std::getenv("PATH")) path_ = p;
        ::setenv("PATH", (dir_.string() + ":" + path_).c_str(), 1);
        ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    }
    void TearDown() override {
        ::setenv("PATH", path_.c_str(), 1);
        ::unsetenv("LC_ALL");
        std::filesystem::remove_all(dir_);
    }
    void tool(const std::string& body) {
        const auto file = dir_ / "pactl";
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    std::filesystem::path dir_;
    std::string path_;
};

TEST_F(FakeTool, WordsReachTheToolUnchangedWithTheCLocale) {
    tool(R"(printf '%s|' "$@"; printf 'LC_ALL=%s' "$LC_ALL")");
    const auto text = output::run_pactl({"list", "a b", "$(echo x)", "'q'; exit 3"});
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, "list|a b|$(echo x)|'q'; exit 3|LC_ALL=C");
}

TEST_F(FakeTool, AFailingOrHangingToolGivesNothing) {
    tool("echo 'Sink #0'; echo '\tName: a'; exit 1");
    EXPECT_FALSE(output::run_pactl({"list", "sinks"}));
    tool("exec sleep 120");
    EXPECT_FALSE(output::run_pactl({"list", "sinks"}, std::chrono::milliseconds(100)));
    tool("printf 'Sink #0\\n\\tName: a\\n\\tDescription: A\\n'");
    EXPECT_EQ(output::list(), (std::vector<Output>{{"a", "A"}}));
    EXPECT_EQ(output::read_later().get(), (std::vector<Output>{{"a", "A"}}));
}
#endif
