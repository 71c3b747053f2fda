// NSFe files, NSF2 metadata and M3U playlists in brimtone-render: what
// they play, how long, and what --info and --all make of their metadata.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "sound/vrc7/vrc7_tables.h"
#include "support/nsfe_image.h"
#include "support/test_paths.h"
#include "tools/nsf_image.h"
#include "tools/render_fixture.h"
#include "tools/tool_runner.h"

namespace brimtone {
namespace {

using test::Bytes;
using test::PlayerBytes;

// The length comes from the iterators, so zero bytes in a chunk or a program are kept.
std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The log with the file's own name taken out, which is all two logs of the
// same calls may differ in.
std::string LogWithout(const std::string& path, const std::string& name) {
  std::string log = test::ReadFileBytes(path);
  // Each search starts again from the front of the log, so the loop ends only because FILE does
  // not contain the name. An empty name, or one that is part of FILE, would be found again without
  // end; the callers pass full paths.
  for (size_t at; (at = log.find(name)) != std::string::npos;) log.replace(at, name.size(), "FILE");
  return log;
}

// Each file is rebuilt as an NSFe and both are played by the same reference player, so a
// difference in the samples or in the logged calls comes from how the two formats are read.
TEST(RenderNsfeTest, AnNsfeOfAnNsfsFieldsPlaysAndTracesExactlyAsTheNsf) {
  BRIMTONE_SHARED_NSF_OR_SKIP(manifest, "MANIFEST.md");
  test::ScratchDir dir;
  int files = 0;
  for (const auto& item :
       std::filesystem::directory_iterator(std::filesystem::path(manifest).parent_path())) {
    if (item.path().extension() != ".nsf") continue;
    const std::string nsfBytes = test::ReadFileBytes(item.path().string());
    // The size is tested first so that reading byte 5 stays in range. An NSF header takes 128
    // bytes, so a file no longer than that has no program, and byte 5 is the version: NSF2 files
    // are passed over.
    if (nsfBytes.size() <= 128 || nsfBytes[5] != 1) continue;
    SCOPED_TRACE(item.path().filename().string());
    ++files;
    const Bytes nsf(nsfBytes.begin(), nsfBytes.end());
    const std::string nsfePath = dir.File(item.path().stem().string() + ".nsfe");
    test::WriteFileBytes(nsfePath, AsString(test::NsfeFromNsf(nsf)));
    // Byte 6 of the header is the track count. Two tracks at most keep the run short; a file of
    // one track compares that one.
    const int tracks = std::min<int>(nsf[6], 2);
    for (int track = 0; track < tracks; ++track) {
      const std::string nsfLog = dir.File("nsf.log"), nsfeLog = dir.File("nsfe.log");
      const std::string expected = PlayerBytes(item.path().string(), track, 90, nsfLog, 0, 3);
      const std::string actual = PlayerBytes(nsfePath, track, 90, nsfeLog, 0, 3);
      // A failure comes back as text in place of samples. Two runs that failed alike could compare
      // equal below, so the reference is checked before the comparison means anything.
      ASSERT_NE(expected.rfind("reference failed", 0), 0u) << expected;
      EXPECT_EQ(actual.size(), expected.size()) << "track " << track;
      EXPECT_TRUE(actual == expected) << "track " << track;
      // Each log has its own path taken out, as the two files are named differently; what is left
      // has to agree in full.
      EXPECT_EQ(LogWithout(nsfeLog, nsfePath), LogWithout(nsfLog, item.path().string()))
          << "track " << track;
    }
  }
  // Without this the test would pass on a folder in which no file got past the checks above.
  EXPECT_GT(files, 0);
}

TEST(RenderNsfeTest, AVrc7ChunksPatchSetReplacesTheBuiltInInstruments) {
  const test::ScratchDir dir;
  const std::string demo = test::DemoPath("vrc7_demo.nsf");
  const std::string demoBytes = test::ReadFileBytes(demo);
  ASSERT_GT(demoBytes.size(), 128u) << demo;
  const Bytes nsf(demoBytes.begin(), demoBytes.end());
  // The chunk goes before NEND, the last 8 bytes.
  const auto withChunk = [&](const Bytes& chunk) {
    // A chunk is a 4-byte length and a 4-byte name before its data, so the empty NEND is 8 bytes.
    // It ends the file, and a chunk put after it would not be read.
    Bytes nsfe = test::NsfeFromNsf(nsf);
    nsfe.insert(nsfe.end() - 8, chunk.begin(), chunk.end());
    return nsfe;
  };
  Bytes romSet = {0};
  // The set is the leading byte and then 8 bytes for each patch, so patch n, counted from 0,
  // starts at 1 + 8n.
  for (const auto& patch : vrc7::kInstrumentRom) romSet.insert(romSet.end(), patch, patch + 8);
  Bytes otherSet = romSet;
  // Starting at 9 passes the leading byte and the first patch, which stays as it is. The first
  // byte changed is 11, the third of the second patch. The XOR flips the low six bits, which hold
  // the level, and leaves the upper two alone.
  for (size_t i = 9; i < otherSet.size(); i += 8) otherSet[i + 2] ^= 0x3F;  // modulator levels
  test::WriteFileBytes(dir.File("rom.nsfe"), AsString(withChunk(test::Chunk("VRC7", romSet))));
  test::WriteFileBytes(dir.File("other.nsfe"), AsString(withChunk(test::Chunk("VRC7", otherSet))));
  test::WriteFileBytes(dir.File("plain.nsfe"), AsString(withChunk(test::Chunk("VRC7", {0}))));
  const std::string expected = PlayerBytes(demo, -1, 120);
  // The same patches given by the file change nothing, and neither does a chunk with its leading
  // byte alone, which leaves the built-in set in use.
  EXPECT_TRUE(PlayerBytes(dir.File("rom.nsfe"), -1, 120) == expected);
  EXPECT_TRUE(PlayerBytes(dir.File("plain.nsfe"), -1, 120) == expected);
  // This shows that the chunk is read at all: were it ignored, the two comparisons above would
  // still hold.
  EXPECT_FALSE(PlayerBytes(dir.File("other.nsfe"), -1, 120) == expected);
}

// INIT sounds square 1 at a pitch set by the track number; PLAY returns.
const Bytes kToneProgram = {0xAA, 0xA9, 0x0F, 0x8D, 0x15, 0x40, 0xA9, 0xBF, 0x8D,
                            0x00, 0x40, 0x8A, 0x0A, 0x0A, 0x0A, 0x09, 0x40, 0x8D,
                            0x02, 0x40, 0xA9, 0x00, 0x8D, 0x03, 0x40, 0x60, 0x60};
// PLAY enters at the next to last of the program's 27 bytes. The files below that carry
// kToneProgram give this address, so a change to the length of the program has to be carried over
// here.
constexpr uint16_t kTonePlay = 0x8000 + 25;

using test::Chunk;
using test::Concat;
using test::Le32s;
using test::Text;

// Four tracks: Alpha (1 s + 0.5 s fade), Beta (a sound effect, 2 s), an
// untitled one, Delta; played as 3, 1, 2, 4.
Bytes ToneNsfe(const std::vector<Bytes>& extra = {}) {
  // The numbers in psfx and plst count from 0: psfx 1 is Beta, and plst 2, 0, 1, 3 plays tracks 3,
  // 1, 2, 4. In time and fade -1 means none given, so the untitled track has no length and Beta
  // takes the default fade, while Delta's 0 is a fade that is given. Names for two of the four
  // tracks are enough in taut.
  std::vector<Bytes> chunks = {
      Chunk("INFO", test::Info(0x8000, 0x8000, kTonePlay, 0, 0, 4, 0)),
      Chunk("auth", Concat({Text("The Game"), Text("Composer")})),
      Chunk("tlbl", Concat({Text("Alpha"), Text("Beta"), Text(""), Text("Delta")})),
      Chunk("taut", Concat({Text("Ann"), Text("Bob")})),
      Chunk("time", Le32s({1000, 2000, -1, 700})),
      Chunk("fade", Le32s({500, -1, -1, 0})),
      Chunk("psfx", {1}),
      Chunk("plst", {2, 0, 1, 3}),
      Chunk("DATA", kToneProgram)};
  // The extra chunks go in after DATA but ahead of NEND, where the file ends.
  chunks.insert(chunks.end(), extra.begin(), extra.end());
  chunks.push_back(Chunk("NEND", {}));
  return test::Nsfe(chunks);
}

// Gives the samples from standard output, or a text starting with "failed" when the tool's status
// is not 0. Callers look for that prefix, since two failed runs may give equal texts.
std::string Raw(const std::vector<std::string>& args) {
  std::vector<std::string> all = args;
  all.insert(all.end(), {"-o", "-", "-q"});
  const test::ToolRun run = test::RunRender(all);
  return run.status == 0 ? run.out : "failed: " + run.err;
}

TEST(RenderNsfeTest, ATracksTimeAndFadeGiveItsLengthUnlessOptionsSayOtherwise) {
  const test::ScratchDir dir;
  const std::string file = dir.File("tones.nsfe");
  test::WriteFileBytes(file, AsString(ToneNsfe()));
  // A file's time and fade add up, while -s gives the whole length with the fade inside it. Alpha
  // is 1 + 0.5 = 1.5 s, Beta 2 + 8 = 10 s, Delta 0.7 + 0 s, and Alpha with --fade 2 is 1 + 2 = 3
  // s. With -s alone the file's fade is dropped: 0.25 s is 15.02 frames, rounded up to 16.
  const struct {
    const char* name;
    std::vector<std::string> args;
    std::vector<std::string> same;  // as the file of this length and fade
  } cases[] = {
      {"time then fade", {"-t", "1"}, {"-t", "1", "-s", "1.5", "--fade", "0.5"}},
      {"time with the default fade", {"-t", "2"}, {"-t", "2", "-s", "10", "--fade", "8"}},
      {"a fade of 0 is a fade given", {"-t", "4"}, {"-t", "4", "-s", "0.7"}},
      {"--fade replaces the file's fade",
       {"-t", "1", "--fade", "2"},
       {"-t", "1", "-s", "3", "--fade", "2"}},
      {"-s gives the whole length", {"-t", "1", "-s", "0.25"}, {"-t", "1", "--frames", "16"}},
      {"without -t the playlist's first entry", {"-s", "0.5"}, {"-t", "3", "-s", "0.5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args = {file}, same = {file};
    args.insert(args.end(), c.args.begin(), c.args.end());
    same.insert(same.end(), c.same.begin(), c.same.end());
    const std::string rendered = Raw(args);
    ASSERT_EQ(rendered.rfind("failed", 0), std::string::npos) << rendered;
    // The sizes show a wrong length by its numbers. The samples are compared as a plain true or
    // false, so that a mismatch does not print both renders.
    EXPECT_EQ(rendered.size(), Raw(same).size());
    EXPECT_TRUE(rendered == Raw(same));
  }
  // The tracks differ, so that the playlist's choice shows.
  EXPECT_FALSE(Raw({file, "-t", "1", "-s", "0.5"}) == Raw({file, "-t", "3", "-s", "0.5"}));
  // A track without a time plays the default 150 s.
  EXPECT_EQ(Raw({file, "-t", "3"}).size(), Raw({file, "-t", "3", "-s", "150"}).size());
}

// A set, because a folder is listed in no fixed order. Folders inside it are listed by name and
// not entered. A folder that does not exist makes the iterator throw, which fails the test.
std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& item : std::filesystem::directory_iterator(folder)) {
    names.insert(item.path().filename().string());
  }
  return names;
}

TEST(RenderNsfeTest, AllRendersThePlaylistInOrderNamedByTitle) {
  const test::ScratchDir dir;
  const std::string file = dir.File("tones.nsfe");
  test::WriteFileBytes(file, AsString(ToneNsfe()));
  const test::ToolRun run = test::RunRender({file, "--all", "-q", "-o", dir.File("out")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The untitled track takes the game's title; the sound effect is left out.
  EXPECT_EQ(FilesIn(dir.File("out")),
            (std::set<std::string>{"01 The Game.wav", "02 Alpha.wav", "04 Delta.wav"}));
  // The number in a file's name is its place in the playlist, but -t on an NSFe counts the file's
  // own tracks: Alpha is second in the playlist and track 1. Beta's place, 3, stays free above
  // when it is left out.
  EXPECT_TRUE(test::SoundFileBytes(dir.File("out/02 Alpha.wav")) == Raw({file, "-t", "1"}));

  const test::ToolRun sfx =
      test::RunRender({file, "--all", "--include-sfx", "-q", "-o", dir.File("sfx")});
  ASSERT_EQ(sfx.status, 0) << sfx.err;
  // Beta now fills the gap at its place in the playlist.
  EXPECT_EQ(FilesIn(dir.File("sfx")).count("03 Beta.wav"), 1u);

  // A sound effect asked for by itself plays, with its stems too.
  test::WriteFileBytes(dir.File("beta.m3u"), "tones.nsfe::NSF,2,Beta\n");
  // Here -t 1 picks the list's first entry, and that entry's track 2 is Beta, which psfx marks as
  // a sound effect.
  for (const char* stems : {"", "--stems"}) {
    SCOPED_TRACE(stems);
    std::vector<std::string> args = {dir.File("beta.m3u"),
                                     "-t",
                                     "1",
                                     "-q",
                                     "-o",
                                     dir.File(std::string("beta") + stems + ".wav")};
    // An empty string would still reach the tool as an argument of its own.
    if (*stems) args.push_back(stems);
    const test::ToolRun one = test::RunRender(args);
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(std::filesystem::exists(dir.File(std::string("beta") + stems + ".wav")));
  }
}

TEST(RenderNsfeTest, FileNamesKeepTheirCharactersButNotThoseADriveRefuses) {
  const std::string accents = [] {
    std::string text;
    // The character takes two bytes, which makes a title of 300 bytes, more than a file name can
    // hold.
    for (int i = 0; i < 150; ++i) text += "\xC3\xA9";
    return text;
  }();
  // Each refused character turns into one underscore and the spaces beside it stay. Spaces and
  // dots at either end are removed, and a tab within the title counts as refused. When nothing is
  // left of the title and the file has no game title, the name is the number alone, without a
  // space after it.
  const struct {
    std::string title;
    std::string name;
  } cases[] = {
      {"Boss: Fight/1 \xE3\x83\x9C\xE3\x82\xB9", "01 Boss_ Fight_1 \xE3\x83\x9C\xE3\x82\xB9.wav"},
      {"a\\b*c?d\"e<f>g|h", "01 a_b_c_d_e_f_g_h.wav"},
      {" .Tab\there. ", "01 Tab_here.wav"},
      // Control characters other than tab are dropped as the text is read.
      {"\x01\x1F", "01.wav"},
  };
  for (const auto& c : cases) {
    // A folder for each case, so that the listing holds that case's file and no other.
    const test::ScratchDir dir;
    const std::string file = dir.File("one.nsfe");
    test::WriteFileBytes(
        file, AsString(test::Nsfe({Chunk("INFO", test::Info(0x8000, 0x8000, kTonePlay, 0, 0, 1, 0)),
                                   Chunk("tlbl", Text(c.title)), Chunk("DATA", kToneProgram)})));
    const test::ToolRun run =
        test::RunRender({file, "--all", "--frames", "1", "-q", "-o", dir.File("out")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(FilesIn(dir.File("out")), std::set<std::string>{c.name}) << c.title;
  }
  // Cut to 255 bytes between two characters.
  const test::ScratchDir dir;
  const std::string file = dir.File("long.nsfe");
  test::WriteFileBytes(
      file, AsString(test::Nsfe({Chunk("INFO", test::Info(0x8000, 0x8000, kTonePlay, 0, 0, 1, 0)),
                                 Chunk("tlbl", Text(accents)), Chunk("DATA", kToneProgram)})));
  ASSERT_EQ(test::RunRender({file, "--all", "--frames", "1", "-q", "-o", dir.File("out")}).status,
            0);
  const std::set<std::string> names = FilesIn(dir.File("out"));
  ASSERT_EQ(names.size(), 1u);
  const std::string name = *names.begin();
  EXPECT_LE(name.size(), 255u);
  // The number with its space and the extension take 7 bytes, which leaves 248 for the title, or
  // 124 whole characters. Keeping two-byte characters whole can cost one byte at most, hence the
  // lower bound of 254.
  EXPECT_GE(name.size(), 254u);
  // The last six bytes are one whole character and the extension. A cut inside a character would
  // leave its first byte alone before the dot.
  EXPECT_EQ(name.substr(name.size() - 6), "\xC3\xA9.wav");
  // With stems, every stem's name fits too: the title is cut shorter.
  const test::ToolRun stems =
      test::RunRender({file, "--all", "--stems", "--frames", "30", "-q", "-o", dir.File("stems")});
  ASSERT_EQ(stems.status, 0) << stems.err;
  const std::set<std::string> stemNames = FilesIn(dir.File("stems"));
  // The mix and at least one stem must be there, or the lengths checked below would say nothing
  // about stems.
  EXPECT_GE(stemNames.size(), 2u);
  for (const std::string& stem : stemNames) EXPECT_LE(stem.size(), 255u) << stem;
}

// As for an NSF, --info shows what the file says beside what is used.
TEST(RenderNsfeTest, InfoShowsTheTrackCountsTheChunksGive) {
  const test::ScratchDir dir;
  const std::string file = dir.File("none.nsfe");
  test::WriteFileBytes(
      file, AsString(test::Nsfe({Chunk("INFO", test::Info(0x8000, 0x8000, kTonePlay, 0, 0, 0, 0)),
                                 Chunk("DATA", kToneProgram)})));
  const test::ToolRun text = test::RunRender({file, "--info"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_NE(text.out.find("Tracks:         255 (stored as 0)"), std::string::npos) << text.out;
  const test::ToolRun json = test::RunRender({file, "--info", "--json"});
  const nlohmann::json info = nlohmann::json::parse(json.out);
  // The JSON gives the count in use and the stored one as two values, where the text puts both on
  // one line.
  EXPECT_EQ(info["tracks"], 255);
  EXPECT_EQ(info["tracksStored"], 0);
}

TEST(RenderNsfeTest, InfoReportsTheMetadataOfEveryTrack) {
  const test::ScratchDir dir;
  const std::string file = dir.File("tones.nsfe");
  // In regn the first byte is a set of bits, 0x03 for NTSC and PAL together, and the second names
  // the preferred one, 1 for PAL.
  test::WriteFileBytes(
      file,
      AsString(ToneNsfe({Chunk("text", Text("Ripped\nby hand")), Chunk("regn", {0x03, 0x01})})));
  const test::ToolRun json = test::RunRender({file, "--info", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  const nlohmann::json info = nlohmann::json::parse(json.out);
  EXPECT_EQ(info["format"], "NSFe");
  EXPECT_EQ(info["title"], "The Game");
  EXPECT_EQ(info["artist"], "Composer");
  EXPECT_EQ(info["text"], "Ripped\nby hand");
  EXPECT_EQ(info["regions"], "NTSC, PAL");
  EXPECT_EQ(info["preferredRegion"], "PAL");
  ASSERT_EQ(info["trackList"].size(), 4u);
  // The track list is in the file's order, so index 0 is track 1, whatever the playlist says.
  EXPECT_EQ(info["trackList"][0]["title"], "Alpha");
  EXPECT_EQ(info["trackList"][0]["author"], "Ann");
  EXPECT_EQ(info["trackList"][0]["timeMs"], 1000);
  EXPECT_EQ(info["trackList"][0]["fadeMs"], 500);
  EXPECT_EQ(info["trackList"][1]["soundEffect"], true);
  // The fade stored for Beta is -1, so this is the default that a render would use.
  EXPECT_EQ(info["trackList"][1]["renderFadeSeconds"], 8.0);
  EXPECT_TRUE(info["trackList"][2]["timeMs"].is_null());
  ASSERT_EQ(info["playlist"].size(), 4u);
  // The playlist's stored 2 is shown as track 3, counted from 1 as -t takes it.
  EXPECT_EQ(info["playlist"][0]["track"], 3);
  const test::ToolRun text = test::RunRender({file, "--info"});
  for (const char* line :
       {"Format:         NSFe", "Track 1:        Alpha by Ann, 0:01.000 + fade 0:00.500",
        "Track 2:        Beta by Bob, 0:02.000 + fade 0:08.000 (default), sound effect",
        "Track 3:        (no title), no time", "Playlist:       the file's own",
        "  1:            track 3", "Text:\nRipped\nby hand\n"}) {
    EXPECT_NE(text.out.find(line), std::string::npos) << line << " in\n" << text.out;
  }
}

TEST(RenderNsfeTest, InfoDecodesShiftJisHeaderText) {
  const test::ScratchDir dir;
  test::NsfImage image{{0x60}};
  std::vector<uint8_t> bytes = image.Bytes();
  const std::string title = "\x83\x68\x83\x89\x83\x53\x83\x93";
  // The title field of an NSF header starts at 0x0E and has room for 32 bytes. These eight are
  // four characters of two bytes each, which become three bytes each in UTF-8 below.
  std::copy(title.begin(), title.end(), bytes.begin() + 0x0E);
  test::WriteFileBytes(dir.File("jp.nsf"), std::string(bytes.begin(), bytes.end()));
  const test::ToolRun json = test::RunRender({dir.File("jp.nsf"), "--info", "--json"});
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(nlohmann::json::parse(json.out)["title"],
            "\xE3\x83\x89\xE3\x83\xA9\xE3\x82\xB4\xE3\x83\xB3");
  // --all names the file with the decoded title, not with _ for each byte.
  ASSERT_EQ(
      test::RunRender({dir.File("jp.nsf"), "--all", "--frames", "1", "-q", "-o", dir.File("out")})
          .status,
      0);
  EXPECT_EQ(FilesIn(dir.File("out")),
            std::set<std::string>{"01 \xE3\x83\x89\xE3\x83\xA9\xE3\x82\xB4\xE3\x83\xB3.wav"});
}

TEST(RenderNsfeTest, APlaylistRendersItsEntriesEachFromItsFile) {
  const test::ScratchDir dir;
  std::filesystem::create_directories(dir.File("Music"));
  // The list names this file with a backslash and in lower case, so finding it depends on the tool
  // accepting both on a drive that tells cases apart.
  test::WriteFileBytes(dir.File("Music/Tones.NSFE"), AsString(ToneNsfe()));
  test::NsfImage plain{kToneProgram};
  plain.play = kTonePlay;
  plain.songs = 2;
  plain.WriteTo(dir.File("plain.nsf"));
  const std::string list = dir.File("game.m3u");
  // The backslash before the comma keeps it in the title. The first entry lasts 0.5 + 0.25 = 0.75
  // s. In the second, $01 is hexadecimal and counts from 0, so it is track 2, while plain decimal
  // numbers count from 1; its 1 s and the default fade of 8 s make 9 s. The GBS line is not an
  // entry.
  test::WriteFileBytes(list,
                       "# two files\r\n"
                       "music\\tones.nsfe::NSF,4,Fourth\\, from the list,0:00.5,,0:00.25\r\n"
                       "plain.nsf::NSF,$01,Plain two,1\r\n"
                       "plain.nsf::GBS,1,skipped\r\n");
  // -t names the playlist's entry; its times win over the file's.
  EXPECT_TRUE(Raw({list}) ==
              Raw({dir.File("Music/Tones.NSFE"), "-t", "4", "-s", "0.75", "--fade", "0.25"}));
  EXPECT_TRUE(Raw({list, "-t", "2"}) ==
              Raw({dir.File("plain.nsf"), "-t", "2", "-s", "9", "--fade", "8"}));
  // With the GBS line passed over the list has two entries, so 3 is past its end even though the
  // text has three lines of tracks.
  const test::ToolRun beyond = test::RunRender({list, "-t", "3", "-o", "-"});
  EXPECT_EQ(beyond.status, 2);
  EXPECT_NE(beyond.err.find("--track 3: " + list + " has 2 entries"), std::string::npos)
      << beyond.err;

  const test::ToolRun all = test::RunRender({list, "--all", "-q", "-o", dir.File("out")});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(FilesIn(dir.File("out")),
            (std::set<std::string>{"01 Fourth, from the list.wav", "02 Plain two.wav"}));

  const test::ToolRun info = test::RunRender({list, "--info", "--json"});
  ASSERT_EQ(info.status, 0) << info.err;
  const nlohmann::json parsed = nlohmann::json::parse(info.out);
  ASSERT_EQ(parsed["playlist"].size(), 1u) << "the entries of the first entry's file";
  EXPECT_EQ(parsed["playlist"][0]["title"], "Fourth, from the list");
  EXPECT_EQ(parsed["playlist"][0]["timeMs"], 500);
  // The information covers the first entry's file alone, and the tool says so on the error stream,
  // which leaves the JSON on standard output whole.
  EXPECT_NE(info.err.find("names 2 files"), std::string::npos) << info.err;
}

TEST(RenderNsfeTest, AStartingTrackPastTheTrackCountPlaysAsTheHeaderSays) {
  const test::ScratchDir dir;
  test::NsfImage image{kToneProgram};
  image.play = kTonePlay;
  image.songs = 3;
  std::vector<uint8_t> bytes = image.Bytes();
  // Byte 7 is the starting track, counted from 1. It is set in the finished bytes to lie past the
  // 3 tracks given above.
  bytes[7] = 5;
  test::WriteFileBytes(dir.File("past.nsf"), std::string(bytes.begin(), bytes.end()));
  const std::string rendered = Raw({dir.File("past.nsf"), "--frames", "20"});
  ASSERT_EQ(rendered.rfind("failed", 0), std::string::npos) << rendered;
  // PlayerBytes counts tracks from 0, so 4 is the header's 5: the number is neither cut to the
  // last track nor replaced by the first.
  EXPECT_TRUE(rendered == PlayerBytes(dir.File("past.nsf"), 4, 20));
}

TEST(RenderNsfeTest, MixOptionsHoldForEveryFileOfAPlaylist) {
  const test::ScratchDir dir;
  test::NsfImage plain{kToneProgram};
  plain.play = kTonePlay;
  plain.WriteTo(dir.File("a.nsf"));
  plain.WriteTo(dir.File("b.nsf"));
  test::WriteFileBytes(dir.File("two.m3u"), "a.nsf::NSF,1,A\nb.nsf::NSF,1,B\n");
  // The tone program sounds the 2A03 alone, so muting that chip has to leave silence in both
  // files.
  const test::ToolRun run = test::RunRender({dir.File("two.m3u"), "--all", "--frames", "30",
                                             "--mute", "2a03", "-q", "-o", dir.File("out")});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"01 A.wav", "02 B.wav"}) {
    const std::string bytes = test::SoundFileBytes(dir.File("out/") + name);
    // An empty result would equal a string of no zeros in the next check and pass as silence.
    ASSERT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(bytes, std::string(bytes.size(), '\0')) << name << ": the second file is muted too";
  }
}

TEST(RenderNsfeTest, APlaylistWithoutAPlayableTrackIsRefusedClearly) {
  const test::ScratchDir dir;
  test::NsfImage plain{kToneProgram};
  plain.play = kTonePlay;
  plain.WriteTo(dir.File("one.nsf"));
  // With all set, the output is a folder, otherwise one file. The last case has a playable first
  // entry, so it shows that the files are looked for before the first render starts.
  const struct {
    const char* text;
    bool all;
    std::string says;
  } cases[] = {
      {"# nothing\n", false, "names no NSF track"},
      {"missing.nsf::NSF,1\n", false, "Unable to open file"},
      {"one.nsf::NSF,5\n", false, "has no track 5"},
      // Nothing is rendered when a later entry's file is missing.
      {"one.nsf::NSF,1\nmissing.nsf::NSF,1\n", true, "which cannot be found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    test::WriteFileBytes(dir.File("list.m3u"), c.text);
    // Cases share these names within one folder, which works because each must leave nothing
    // behind.
    const std::string out = dir.File(c.all ? "out" : "out.wav");
    std::vector<std::string> args = {dir.File("list.m3u"), "-o", out};
    if (c.all) args.push_back("--all");
    const test::ToolRun run = test::RunRender(args);
    // A list that cannot be played ends with status 2, as a track number past the list's end does.
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

}  // namespace
}  // namespace brimtone
