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
