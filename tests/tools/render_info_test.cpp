// brimtone-render --info and --info --json on headers built in the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tools/nsf_image.h"
#include "tools/tool_runner.h"

namespace brimtone {
namespace {

using test::NsfImage;
using test::RunRender;
using test::ToolRun;

// A header field changed after the image is built.
struct Patch {
  // Counted from the start of the file, where the header lies. The bytes are copied in without a
  // bounds check, so offset plus length must stay inside the image.
  int offset;
  std::vector<uint8_t> bytes;
};

// Adds no terminating zero, which lets a case fill a 32-byte text field to its last byte.
std::vector<uint8_t> Text(const std::string& text) { return {text.begin(), text.end()}; }

// One header and what both reports must say about it. A case lists only what it is about: lines or
// keys it leaves out are not checked, except playRateHz, which is compared for every case.
struct InfoCase {
  const char* name;
  std::vector<Patch> patches;
  // Each is searched for as a part of the whole report. A "\n" at the end pins the end of the
  // line, so "Expansion:      FDS\n" fails if anything follows the chip's name.
  std::vector<std::string> lines;  // of the text report
  nlohmann::json fields;           // of the JSON object
  // The rate when PLAY runs once per NTSC frame, 60.0978 Hz. Cases on the PAL machine or with a
  // speed of their own replace it.
  double playRateHz = 1789772.75 / 29781;
};

TEST(RenderInfoTest, ReportsEveryHeaderCaseAsTextAndAsJson) {
  // Speeds are stored low byte first: 1D 4E is 0x4E1D, or 19997 us. The period of 8333 us is
  // 8333e-6 * 1789772.75 = 14914.18 cycles, while 16666 us, about 29828 cycles, is close enough to
  // a frame to be played as 29781. Expansion bits add up: 0x19 is VRC6 (1), MMC5 (8) and Namco 163
  // (0x10). The 32-byte title ends where the artist begins, at 0x0E + 32 = 0x2E, so reading on for
  // a terminator would append "next".
  const std::vector<InfoCase> cases = {
      {"plain",
       {{0x0E, Text("Song")}, {0x2E, Text("Someone")}, {0x4E, Text("2024 Us")}},
       {"Title:          Song", "Artist:         Someone", "Copyright:      2024 Us",
        "Version:        1", "Tracks:         1", "Starting track: 1", "Load address:   $8000",
        "Init address:   $8000", "Play address:   $8003", "Expansion:      none",
        "Bank-switched:  no", "Region:         NTSC", "NTSC speed:     16639 us (60.0998 Hz)",
        "PAL speed:      0 (not set)",
        "Play rate used: 60.0978 Hz (PLAY every 29781 cycles of the NTSC CPU clock, once a "
        "frame)"},
       {{"title", "Song"},
        {"artist", "Someone"},
        {"copyright", "2024 Us"},
        {"version", 1},
        {"tracks", 1},
        {"loadAddress", 0x8000},
        {"initAddress", 0x8000},
        {"playAddress", 0x8003},
        {"expansion", 0},
        {"chips", nlohmann::json::array()},
        {"bankSwitched", false},
        {"region", "NTSC"},
        {"ntscSpeed", 16639},
        {"palSpeed", 0},
        {"playPeriodCycles", 29781},
        {"playOncePerFrame", true},
        {"machine", "NTSC"}}},
      {"empty title, a control character dropped, Latin-1 decoded",
       {{0x2E, {'A', 0x01, '\\', 0xE9, 'z'}}},
       {"Title:          \n", "Artist:         A\\\xC3\xA9z"},
       {{"title", ""}, {"artist", "A\\\xC3\xA9z"}}},
      {"a title of all 32 bytes has no terminator",
       {{0x0E, Text(std::string(32, 'T'))}, {0x2E, Text("next")}},
       {"Title:          " + std::string(32, 'T') + "\n"},
       {{"title", std::string(32, 'T')}}},
      {"one chip", {{0x7B, {0x10}}}, {"Expansion:      Namco 163\n"}, {{"chips", {"Namco 163"}}}},
      {"the Sunsoft 5B",
       {{0x7B, {0x20}}},
       {"Expansion:      Sunsoft 5B\n"},
       {{"expansion", 0x20}, {"chips", {"Sunsoft 5B"}}}},
      {"the FDS", {{0x7B, {0x04}}}, {"Expansion:      FDS\n"}, {{"chips", {"FDS"}}}},
      {"several chips, all played",
       {{0x7B, {0x19}}},
       {"Expansion:      VRC6, MMC5, Namco 163\n"},
       {{"expansion", 0x19},
        {"chips", {"VRC6", "MMC5", "Namco 163"}},
        {"chipsNotPlayed", nlohmann::json::array()}}},
      // A bit of no known chip is named alone, not taken for several chips.
      {"one unknown bit",
       {{0x7B, {0x80}}},
       {"Expansion:      unknown $80 (an unknown bit: Brimtone plays only the 2A03)\n"},
       {{"expansion", 0x80}, {"chips", {"unknown $80"}}, {"chipsNotPlayed", {"unknown $80"}}}},
      {"the other unknown bit",
       {{0x7B, {0x40}}},
       {"Expansion:      unknown $40 (an unknown bit: Brimtone plays only the 2A03)\n"},
       {{"chips", {"unknown $40"}}}},
      {"both unknown bits",
       {{0x7B, {0xC0}}},
       {"Expansion:      unknown $40, unknown $80 (unknown bits: Brimtone plays only the 2A03)\n"},
       {{"expansion", 0xC0}}},
      // Beside a chip that plays, an unknown bit is named as not played.
      {"a chip and an unknown bit",
       {{0x7B, {0x81}}},
       {"Expansion:      VRC6, unknown $80 (not played: unknown $80)\n"},
       {{"chips", {"VRC6", "unknown $80"}}, {"chipsNotPlayed", {"unknown $80"}}}},
      {"several chips and an unknown bit",
       {{0x7B, {0x49}}},
       {"Expansion:      VRC6, MMC5, unknown $40 (not played: unknown $40)\n"},
       {{"expansion", 0x49}}},
      {"chips played beside bits of chips that are not",
       {{0x7B, {0xC3}}},
       {"Expansion:      VRC6, VRC7, unknown $40, unknown $80 (not played: unknown $40, "
        "unknown $80)\n"},
       {{"chips", {"VRC6", "VRC7", "unknown $40", "unknown $80"}},
        {"chipsNotPlayed", {"unknown $40", "unknown $80"}}}},
      {"bank-switched",
       {{0x70, {0, 1, 2, 3, 4, 5, 6, 0x1F}}},
       {"Bank-switched:  yes, initial banks 00 01 02 03 04 05 06 1F"},
       {{"bankSwitched", true}, {"banks", {0, 1, 2, 3, 4, 5, 6, 31}}}},
      {"PAL",
       {{0x7A, {0x01}}, {0x78, {0x1D, 0x4E}}},
       {"Region:         PAL", "PAL speed:      19997 us (50.0075 Hz)",
        "Play rate used: 50.0070 Hz (PLAY every 33247.5 cycles of the PAL CPU clock, once a "
        "frame)"},
       {{"region", "PAL"},
        {"palSpeed", 19997},
        {"machine", "PAL"},
        {"playPeriodCycles", 33247.5},
        {"playOncePerFrame", true}},
       1662607.0 / 33247.5},
      {"NTSC and PAL",
       {{0x7A, {0x03}}},
       {"Region:         NTSC and PAL", "cycles of the NTSC CPU clock"},
       {{"region", "NTSC and PAL"}, {"machine", "NTSC"}}},
      {"an odd play rate",
       {{0x6E, {0x8D, 0x20}}},
       {"NTSC speed:     8333 us (120.0048 Hz)",
        "Play rate used: 120.0048 Hz (PLAY every 14914.18 cycles of the NTSC CPU clock)\n"},
       {{"ntscSpeed", 8333}, {"playOncePerFrame", false}},
       1e6 / 8333},
      {"a speed near the usual one is once a frame",
       {{0x6E, {0x1A, 0x41}}},
       {"NTSC speed:     16666 us (60.0024 Hz)", "Play rate used: 60.0978 Hz"},
       {{"playPeriodCycles", 29781}, {"playOncePerFrame", true}}},
      {"zero tracks and a zero starting track",
       {{0x06, {0}}, {0x07, {0}}},
       {"Tracks:         255 (stored as 0)", "Starting track: 1 (stored as 0)"},
       {{"tracks", 255}, {"tracksStored", 0}, {"startingTrack", 1}, {"startingTrackStored", 0}}},
  };
  const test::ScratchDir dir;
  for (const InfoCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Two RTS instructions, at $8000 for INIT and at $8003 for PLAY, so the two addresses in the
    // report differ and cannot be mistaken for each other.
    NsfImage image{{0x60, 0x00, 0x00, 0x60}};
    image.play = 0x8003;
    std::vector<uint8_t> bytes = image.Bytes();
    // The patches go into the finished bytes, so a case can store values in the header without a
    // matching field in NsfImage.
    for (const Patch& patch : c.patches) {
      std::copy(patch.bytes.begin(), patch.bytes.end(), bytes.begin() + patch.offset);
    }
    // Every case reuses this name, so the runs below must come after the write and see only their
    // own header.
    const std::string file = dir.File("info.nsf");
    test::WriteFileBytes(file, std::string(bytes.begin(), bytes.end()));

    // Run inside the scratch folder, where a render without -o would leave info.wav; the last
    // check of the loop looks for that file.
    const ToolRun text = RunRender({file, "--info"}, {dir.path, ""});
    EXPECT_EQ(text.status, 0) << text.err;
    for (const std::string& line : c.lines) {
      EXPECT_NE(text.out.find(line), std::string::npos) << "no line " << line << " in\n"
                                                        << text.out;
    }
    const ToolRun json = RunRender({file, "--info", "--json"});
    EXPECT_EQ(json.status, 0) << json.err;
    // With exceptions turned off, bad JSON gives a discarded value instead of a throw. It is not
    // an object, so the next line fails the test and shows the output.
    const nlohmann::json parsed = nlohmann::json::parse(json.out, nullptr, false);
    ASSERT_TRUE(parsed.is_object()) << json.out;
    for (const auto& [key, value] : c.fields.items()) {
      // A missing key reads as null, which equals none of the expected values, so it fails under
      // its own name.
      EXPECT_EQ(parsed.value(key, nlohmann::json()), value) << key;
    }
    // The rate is a computed fraction, so it is compared with a small tolerance. A missing key
    // reads as 0.0 and fails.
    EXPECT_NEAR(parsed.value("playRateHz", 0.0), c.playRateHz, 1e-9);
    EXPECT_FALSE(std::filesystem::exists(dir.File("info.wav"))) << "--info rendered";
  }
}

// A file that cannot be loaded keeps status 2 under --info, while options that do not fit together
// give 1, as they do when rendering.
TEST(RenderInfoTest, RefusedFilesAndMisusedOptions) {
  const test::ScratchDir dir;
  test::WriteFileBytes(dir.File("junk.nsf"), std::string(300, 'x'));
  const ToolRun refused = RunRender({dir.File("junk.nsf"), "--info"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_TRUE(refused.out.empty());
  const std::string file = NsfImage{{0x60}}.WriteTo(dir.File("ok.nsf"));
  // Without --info the option has no report to shape, so it is refused and no render is started.
  const ToolRun json = RunRender({file, "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_NE(json.err.find("--json requires --info"), std::string::npos) << json.err;

  // The header report takes no render options, rather than passing over them.
  struct Misuse {
    std::vector<std::string> options;
    std::string says;
  };
  // The last two rows pair an option that --info accepts, --json or --yes, with one it does not:
  // the message must name the offending one, whichever comes first.
  const Misuse misuses[] = {
      {{"-o", dir.File("a.wav")}, "-o,--output does not go with --info"},
      {{"--all"}, "--all does not go with --info"},
      {{"-t", "1"}, "-t,--track does not go with --info"},
      {{"-s", "5"}, "-s,--seconds does not go with --info"},
      {{"--trace", dir.File("t.log")}, "--trace does not go with --info"},
      {{"--json", "--profile"}, "--profile does not go with --info"},
      {{"--stems", "--yes"}, "--stems does not go with --info"},
  };
  for (const Misuse& m : misuses) {
    std::vector<std::string> args = {file, "--info"};
    args.insert(args.end(), m.options.begin(), m.options.end());
    SCOPED_TRACE(m.says);
    const ToolRun run = RunRender(args, {dir.path, ""});
    EXPECT_EQ(run.status, 1);
    // The whole of standard error is compared, so a second complaint or a missing newline fails as
    // well.
    EXPECT_EQ(run.err, "brimtone-render: " + m.says + ", which only prints the header\n");
    EXPECT_TRUE(run.out.empty()) << run.out;
  }
  // The options that shape the report itself.
  const ToolRun both = RunRender({file, "--info", "--json", "--yes"}, {dir.path, ""});
  EXPECT_EQ(both.status, 0) << both.err;
  // A default-constructed iterator marks the end, so the distance is the number of entries:
  // junk.nsf and ok.nsf. Counting at the very end covers all the refused runs above that had this
  // folder as their current directory.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path),
                          std::filesystem::directory_iterator()),
            2)
      << "something besides the two NSF files was written";
}

}  // namespace
}  // namespace brimtone
