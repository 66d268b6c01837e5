// The media generator gives the same bytes on every run, and the build's media folder is
// what the current generator makes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/media/media_files.h"
#include "tests/support/test_support.h"

namespace media_test {
namespace {

// Every file the generator writes under its media folder; each is compared byte for byte between
// runs and with the build's copy.
constexpr const char* kMediaFiles[] = {
    "font16.png",     "briskwell.png",  "osric/map.png", "osric/bkg.png", "osric/Doggy.png", "osric/Penguin.png",
    "osric/Bone.png", "osric/Fish.png", "woof1.wav",     "woof2.wav",     "woof3.wav",       "woof4.wav",
    "woof5.wav",      "Penguin.wav",    "music.mp3",     "null.mp3",
};

class GeneratorRuns : public ::testing::Test {
 protected:
  // The folder name carries the process id so parallel test processes do not share it; anything
  // left from an earlier run is removed first.
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("zorvik-media-test-" + std::to_string(getpid()));
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  // Runs the generator into a fresh folder; returns that folder.
  std::filesystem::path Generate(const std::string& name) {
    const std::filesystem::path out = root_ / name;
    // Each path is put in single quotes for the shell; the three arguments are the media folder,
    // the contact sheet and the icon folder.
    const std::string command = std::string("'" KVN_BINARY_DIR "/tools/media/zorvik-mediagen' '") + out.string() +
                                "/Media' '" + out.string() + "/sheet.png' '" + out.string() + "/icons'";
    // std::system gives 0 here only when the generator exits with status 0, so a failed run shows
    // the command it used.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return out;
  }

  std::filesystem::path root_;
};

TEST_F(GeneratorRuns, TwoRunsWriteIdenticalBytes) {
  const std::filesystem::path first = Generate("first");
  const std::filesystem::path second = Generate("second");
  for (const char* file : kMediaFiles) {
    const std::vector<unsigned char> a = ReadBytes((first / "Media" / file).string());
    EXPECT_FALSE(a.empty()) << file;
    EXPECT_EQ(a, ReadBytes((second / "Media" / file).string())) << file << " differs between runs";
    // The third comparison ties the build's media to the current generator: if the generator
    // changes, the build's files no longer match.
    EXPECT_EQ(a, ReadBytes(MediaPath(file))) << file << " in the build is not what the generator makes";
  }
  EXPECT_EQ(ReadBytes((first / "sheet.png").string()), ReadBytes((second / "sheet.png").string()));
  // Icons are checked only between the two runs, at each of the three sizes.
  for (const char* size : {"16x16", "48x48", "256x256"}) {
    const std::string icon = std::string("icons/hicolor/") + size + "/apps/zorvik.png";
    const std::vector<unsigned char> a = ReadBytes((first / icon).string());
    EXPECT_FALSE(a.empty()) << icon;
    EXPECT_EQ(a, ReadBytes((second / icon).string())) << icon << " differs between runs";
  }
}

TEST_F(GeneratorRuns, RefusesAWrongCommandLineAndAnUnwritableFolder) {
  const std::string generator = KVN_BINARY_DIR "/tools/media/zorvik-mediagen";
  const std::string file = (root_ / "plain-file").string();
  kvn::test::WriteFile(file, "x");
  // The first four cases give 0, 1, 2 and 4 arguments, where 3 are needed; the fifth asks for a
  // media folder under a regular file, which cannot be made.
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "usage: "},
      {{(root_ / "Media").string()}, "usage: "},
      {{(root_ / "Media").string(), "a.png"}, "usage: "},
      {{(root_ / "Media").string(), "a.png", "icons", "extra"}, "usage: "},
      {{file + "/Media", (root_ / "sheet.png").string(), (root_ / "icons").string()}, "zorvik-mediagen: "},
  };
  for (const auto& c : cases) {
    std::vector<std::string> argv{generator};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const kvn::test::ProcessResult run = kvn::test::RunProcess(argv, {});
    EXPECT_NE(run.exitStatus, 0) << c.args.size() << " arguments";
    // rfind from position 0 returns 0 only when the error output begins with the expected message.
    EXPECT_EQ(run.err.rfind(c.message, 0), 0u) << run.err;
    if (std::string(c.message) == "usage: ") {
      EXPECT_NE(run.err.find("MEDIA_FOLDER CONTACT_SHEET.png ICON_FOLDER"), std::string::npos) << run.err;
    }
  }
  // root_/Media is the folder the wrong-count cases named, so its absence shows they stopped
  // before writing.
  EXPECT_FALSE(std::filesystem::exists(root_ / "Media")) << "a refused command line writes nothing";
  EXPECT_FALSE(std::filesystem::exists(root_ / "icons"));
}

}  // namespace
}  // namespace media_test
