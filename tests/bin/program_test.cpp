// Runs the program on the generated sample data set, as a user would.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string build_dir() {
    const char* b = std::getenv("VORL_BUILD");
    return b ? b : "build";
}

struct Outcome {
    int code = -1;
    std::string err;
};

// Runs a shell command line; standard error is kept.
Outcome run(const std::string& line) {
    fs::path err = fs::temp_directory_path() / ("vorl-bin-err-" + std::to_string(::getpid()));
    int status = std::system((line + " 2>" + err.string() + " >/dev/null").c_str());
    Outcome r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream f(err);
    r.err.assign(std::istreambuf_iterator<char>(f), {});
    fs::remove(err);
    return r;
}

std::pair<unsigned, unsigned> png_size(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    unsigned char h[24] = {};
    f.read(reinterpret_cast<char*>(h), 24);
    auto be = [&](int at) { return (unsigned(h[at]) << 24) | (unsigned(h[at + 1]) << 16) | (unsigned(h[at + 2]) << 8) | h[at + 3]; };
    return {be(16), be(20)};
}

class Program : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sample_ = fs::temp_directory_path() / ("vorl-sample-" + std::to_string(::getpid()));
        ASSERT_EQ(run(build_dir() + "/vorl-mkdata " + sample_.string()).code, 0);
    }
    static void TearDownTestSuite() { fs::remove_all(sample_); }
    void SetUp() override {
        out_ = fs::temp_directory_path() / ("vorl-out-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(out_);
        fs::create_directories(out_);
    }
    void TearDown() override { fs::remove_all(out_); }
    std::string play(const std::string& env, const std::string& args) {
        return env + " VORL_NOVSYNC=1 " + build_dir() + "/vorl-play " + args;
    }
    static fs::path sample_;
    fs::path out_;
};
fs::path Program::sample_;

}  // namespace

TEST_F(Program, ShotOfTheArenaHasTheRequestedSize) {
    fs::path shot = out_ / "x.png";
    Outcome r = run(play("", sample_.string() + " arena --shot " + shot.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    ASSERT_TRUE(fs::exists(shot)) << r.err;
    EXPECT_EQ(png_size(shot), std::make_pair(1280u, 720u));
    EXPECT_NE(r.err.find("Screenshot saved to " + shot.string()), std::string::npos);

    fs::path small = out_ / "small.png";
    r = run(play("VORL_SHOT_SIZE=320x200", sample_.string() + " arena --shot " + small.string()));
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(png_size(small), std::make_pair(320u, 200u));
}

TEST_F(Program, SequenceWritesTheFramesBeforeTheShot) {
    Outcome r = run(play("VORL_SEQ=0.1", sample_.string() + " arena --shot " + (out_ / "seq_%.png").string()));
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(out_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    // The last three files are the shot frame and the two frames 3 and 6 before it.
    ASSERT_GE(names.size(), 3u);
    auto frame = [](const std::string& n) { return std::stoi(n.substr(4, n.size() - 8)); };
    int last = frame(names.back());
    EXPECT_EQ(frame(names[names.size() - 2]), last - 3);
    EXPECT_EQ(frame(names[names.size() - 3]), last - 6);
}

TEST_F(Program, ExitCodes) {
    struct Case {
        std::string args;
        int code;
        std::string says;
    } cases[] = {
        {"--shot", 2, "usage: vorl-play"},
        {sample_.string() + " nowhere --shot " + (out_ / "n.png").string(), 2, "no map named nowhere"},
        {out_.string() + " arena --shot " + (out_ / "e.png").string(), 1, out_.string()},
        {(out_ / "missing").string() + " arena", 1, "missing"},
        {"--bots lots", 2, "--bots: bad number lots"},
    };
    for (const auto& c : cases) {
        Outcome r = run(play("", c.args));
        EXPECT_EQ(r.code, c.code) << c.args << "\n" << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.args << "\n" << r.err;
    }
    Outcome help = run(play("", "--help"));
    EXPECT_EQ(help.code, 0);
}

TEST_F(Program, UnsavableShotFailsTheRun) {
    Outcome r = run(play("", sample_.string() + " arena --shot " + (out_ / "no/such/folder/x.png").string()));
    EXPECT_EQ(r.code, 1) << r.err;
    EXPECT_NE(r.err.find("Cannot save screenshot, IO error: "), std::string::npos) << r.err;
}
