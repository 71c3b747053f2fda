// brimtone-render run as a separate process, checked against the frame loop
// driven directly in another fresh process on the same file.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/test_paths.h"
#include "tools/nsf_image.h"
#include "tools/render_fixture.h"
#include "tools/tool_runner.h"

namespace brimtone {
namespace {

using test::Demo;
using test::kTool;
using test::LineCount;
using test::NsfImage;
using test::PlayerBytes;
using test::ReadFileBytes;
using test::RenderCliTest;
using test::RunRender;
using test::SoundFileBytes;
using test::ToolRun;
using test::WriteFileBytes;

// Each row of the table is one run of the tool that must fail before it does any work. The checks
// share one form: status 1, nothing on standard output, and a single line on standard error that
// starts with the tool's name and contains the row's text. What the runs may have left behind is
// checked once, after the loop.
TEST_F(RenderCliTest, BadArgumentsExitWith1AndOneLineSayingWhatIsWrong) {
  const std::string demo = Demo();
  const std::string disguised = Path("song.wav");  // an NSF file named like an output
  // The copy's name ends in .wav, which is a valid ending for an output, so the row that passes it
  // as both FILE and OUT can only be refused for being the input.
  std::filesystem::copy_file(demo, disguised);
  struct Case {
    std::vector<std::string> args;
    // A fragment that may stand anywhere in the message, so a row pins just the words that tell
    // its mistake from the others.
    std::string says;
  };
  // Several rows sit just past a limit: 43201 seconds against 43200, track 256 against 255, track
  // 4 of a file with 3, and call 4294967296, which is 2^32 and one more than 32 bits hold. The
  // names of 4100 letters exceed 4095 bytes before any folder is put in front of them.
  const Case cases[] = {
      {{}, "FILE is required"},
      {{demo, "--bogus"}, "unknown option --bogus"},
      {{"--bogus"}, "unknown option --bogus"},
      {{demo, "extra.nsf"}, "unexpected argument \"extra.nsf\""},
      {{demo, "-s", "3", "--frames", "4"}, "excludes"},
      {{demo, "--frames", "0"}, "--frames \"0\" is not a frame count"},
      {{demo, "--frames", "12x"}, "--frames \"12x\""},
      {{demo, "--frames", "0x10"}, "--frames \"0x10\""},
      {{demo, "--frames", "99999999999999999999999"}, "is not a frame count"},
      {{demo, "-s", "0"}, "--seconds \"0\" is not a length"},
      {{demo, "-s", "nan"}, "--seconds \"nan\""},
      {{demo, "-s", "1e400"}, "--seconds \"1e400\""},
      {{demo, "-s", "43201"}, "up to 43200 seconds"},
      {{demo, "-t", "0"}, "--track \"0\" is not a track number"},
      {{demo, "-t", "two"}, "--track \"two\""},
      {{demo, "-t", "256"}, "from 1 to 255"},
      {{demo, "-t", "4"}, "has 3 tracks"},
      {{demo, "--trace-from", "3"}, "--trace-from requires --trace"},
      {{demo, "--append"}, "--append requires --trace"},
      {{demo, "--trace", Path("t.log"), "--trace-to", "x"},
       "--trace-to \"x\" is not a call number"},
      {{demo, "--trace", Path("t.log"), "--trace-from", "4294967296"}, "--trace-from"},
      {{demo, "-o", Path("out.mp3")}, "must end in .wav or .flac, or be -"},
      // Longer than any path the system opens; shorter ones are tried.
      {{std::string(4100, 'a') + ".nsf"}, "longer than 4095 bytes"},
      {{demo, "--trace", std::string(4100, 'l')}, "longer than 4095 bytes"},
      {{disguised, "-o", disguised}, "is the NSF file itself"},
      {{demo, "--trace", demo}, "is the NSF file itself"},
      {{demo, "-o", Path("a.wav"), "--trace", Path("a.wav")}, "is also the audio output"},
      // --all makes a folder: a sound file's name for it is a mistake.
      {{demo, "--all", "-o", Path("out.wav")},
       "OUT \"" + Path("out.wav") + "\" names a sound file"},
      {{demo, "--all", "-o", Path("out.FLAC")}, "names a sound file"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // Each argument is cut to 40 characters for the trace, or the 4100-letter names would bury the
    // message of a failing row.
    for (const auto& arg : c.args) shown += arg.substr(0, 40) + " ";
    SCOPED_TRACE(shown);
    // The tool runs with dir_ as its current directory, so a file written under a default name
    // would land there too and be found by the listing after the loop.
    const ToolRun run = RunRender(c.args, {dir_, ""});
    EXPECT_EQ(run.status, 1);
    // LineCount counts newline characters, so the message must also end in one: text without a
    // newline would count as 0.
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test: the result is 0 when the message opens with kTool and npos otherwise.
    EXPECT_EQ(run.err.rfind(kTool, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
  }
  // Nothing was written anywhere, and the files named twice are intact.
  EXPECT_EQ(ReadFileBytes(disguised), ReadFileBytes(demo));
  // The listing is not recursive, but a folder made by --all would itself be an entry here and
  // fail the comparison.
  for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename(), "song.wav");
  }
}

// Every file a run writes is distinct from the input and from the others,
// however it is spelt or linked; a clash is refused before anything is
// written.
TEST_F(RenderCliTest, EveryOutputIsDistinctFromTheInputAndTheOthers) {
  // The clashes aim at a copy in the test's own folder, so a run that did write over its input
  // would spoil this copy and not the demo the other tests read.
  const std::string song = Path("song.nsf");
  std::filesystem::copy_file(Demo(), song);
  std::filesystem::create_symlink(song, Path("link.nsf"));
  // A symbolic link can be resolved to the song's path, but a hard link is an equal name for the
  // same file: comparing resolved paths would miss it, and only the file's identity gives it away.
  std::filesystem::create_hard_link(song, Path("hard.nsf"));
  // The relative target is taken from the link's own folder, so writing to dangling.wav would
  // create later.wav beside it. As neither leads to an existing file, the clash has to be found
  // from the names.
  std::filesystem::create_symlink("later.wav", Path("dangling.wav"));  // to no file yet
  // The name --all derives for track 2 inside OUT. The folder does not exist, so the tool has to
  // work out its output names before it makes anything.
  const std::string track2 = Path("out/02 Brimtone Demo.wav");
  struct Case {
    std::vector<std::string> options;
    std::string says;
  };
  // Some rows clash with names the user never typed: OUT a.wav with --stems yields a.square1.wav
  // and a.noise.wav, and --all turns the profile p.csv into p.02.csv for track 2. The messages
  // quote each path as it was given, so dir_/./p appears with its dot.
  const Case cases[] = {
      {{"--profile-csv", song}, "--profile-csv FILE \"" + song + "\" is the NSF file itself"},
      {{"--profile-svg", Path("link.nsf")}, "is the NSF file itself"},
      {{"--profile-csv", Path("hard.nsf")}, "is the NSF file itself"},
      {{"-o", Path("a.wav"), "--profile-csv", Path("a.wav")},
       "--profile-csv FILE \"" + Path("a.wav") + "\" is also the audio output OUT \"" +
           Path("a.wav") + "\""},
      {{"--trace", Path("t.log"), "--profile-svg", Path("t.log")},
       "--trace LOG \"" + Path("t.log") + "\" is also --profile-svg FILE \"" + Path("t.log") +
           "\""},
      {{"--profile-csv", Path("p"), "--profile-svg", dir_ + "/./p"},
       "--profile-svg FILE \"" + dir_ + "/./p\" is also --profile-csv FILE \"" + Path("p") + "\""},
      {{"-o", Path("dangling.wav"), "--trace", Path("later.wav")},
       "--trace LOG \"" + Path("later.wav") + "\" is also the audio output OUT \"" +
           Path("dangling.wav") + "\""},
      {{"-o", Path("a.wav"), "--stems", "--profile-csv", Path("a.square1.wav")},
       "--profile-csv FILE \"" + Path("a.square1.wav") + "\" is also the square1 stem"},
      {{"-o", Path("a.wav"), "--stems", "--trace", Path("a.noise.wav")},
       "--trace LOG \"" + Path("a.noise.wav") + "\" is also the noise stem"},
      {{"--all", "-o", Path("out"), "--trace", track2},
       "--trace LOG \"" + track2 + "\" is also the file of track 2 \"" + track2 + "\""},
      {{"--all", "--stems", "-o", Path("out"), "--trace", Path("out/03 Brimtone Demo.dmc.wav")},
       "is also the dmc stem of track 3"},
      {{"--all", "-o", Path("out"), "--profile-csv", Path("p.csv"), "--trace", Path("p.02.csv")},
       "is also --profile-csv FILE of track 2 \"" + Path("p.02.csv") + "\""},
      // The files of a profile do not go to standard output.
      {{"-o", "-", "--profile-csv", "-"}, "--profile-csv FILE must be a file name, not -"},
      {{"--profile-svg", "-"}, "--profile-svg FILE must be a file name, not -"},
  };
  const auto listing = [this] {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    // A directory iterator gives its entries in no fixed order, so without sorting two listings of
    // an unchanged folder could compare unequal.
    std::sort(names.begin(), names.end());
    return names;
  };
  // Taken once the song and its three links exist, so it holds those four names, and every refused
  // run must leave exactly them.
  const std::vector<std::string> before = listing();
  for (const Case& c : cases) {
    std::vector<std::string> args = {song, "--frames", "2"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    SCOPED_TRACE(testing::PrintToString(c.options));
    const ToolRun run = RunRender(args, {dir_, ""});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
    EXPECT_EQ(run.err.rfind(kTool, 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_TRUE(run.out.empty());
    EXPECT_EQ(listing(), before);
  }
  // The listings compare names only. A song that was emptied or overwritten would keep its name,
  // so its bytes are compared as well.
  EXPECT_EQ(ReadFileBytes(song), ReadFileBytes(Demo()));

  // A playlist's files are inputs too, whichever entry plays them.
  WriteFileBytes(Path("list.m3u"), "song.nsf::NSF,2,Two\nlink.nsf::NSF,1,One\n");
  // A new listing is needed because list.m3u has been added since the first one.
  const std::vector<std::string> withList = listing();
  // The playlist names song.nsf and link.nsf but not hard.nsf, which is still refused because it
  // is the same file under another name.
  for (const std::string& clash : {song, Path("hard.nsf"), Path("link.nsf")}) {
    SCOPED_TRACE(clash);
    const ToolRun run = RunRender(
        {Path("list.m3u"), "--frames", "2", "-o", Path("a.wav"), "--trace", clash}, {dir_, ""});
    EXPECT_EQ(run.status, 1);
    // The message repeats the name given to --trace, not the path it resolves to, so each of the
    // three spellings has its own expected text.
    EXPECT_NE(run.err.find("--trace LOG \"" + clash + "\" is a file the playlist plays"),
              std::string::npos)
        << run.err;
    EXPECT_EQ(listing(), withList);
  }
  EXPECT_EQ(ReadFileBytes(song), ReadFileBytes(Demo()));
  // A stem that is not made clashes with nothing.
  const ToolRun muted = RunRender({song, "--frames", "2", "-o", Path("a.wav"), "--stems", "--mute",
                                   "square1", "--trace", Path("a.square1.wav")},
                                  {dir_, ""});
  // The rows above refuse a.square1.wav as a second output because --stems would write it. Muting
  // square1 takes that stem out of the set, so the same name is free for the log.
  EXPECT_EQ(muted.status, 0) << muted.err;
}

// Both options must succeed without a FILE, although a plain run without one is an error.
TEST_F(RenderCliTest, HelpAndVersionGoToStandardOutput) {
  const ToolRun help = RunRender({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.err.empty()) << help.err;
  // Said in words in the descriptions, not as tags among them.
  for (const char* tag : {"REQUIRED", "Needs:", "Excludes:", "FILE FILE"}) {
    EXPECT_EQ(help.out.find(tag), std::string::npos) << tag;
  }
  // Short and long names are searched for together with their placeholder, so a renamed value such
  // as TRACK or OUT fails here as well as a missing option.
  for (const char* option : {"-t,--track TRACK", "-s,--seconds SECONDS", "--frames N",
                             "-o,--output OUT", "--trace LOG", "--trace-from N", "--trace-to N",
                             "--append", "--yes", "-q,--quiet", "--version", "Exit status"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
  EXPECT_NE(help.out.find("the file's starting track"), std::string::npos) << help.out;
  size_t start = 0;
  // start and end bound one line without its newline, so a line of exactly 80 characters passes
  // and one of 81 fails. Text after the last newline is not measured.
  for (size_t end; (end = help.out.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 80u) << help.out.substr(start, end - start);
  }

  const ToolRun version = RunRender({"--version"});
  EXPECT_EQ(version.status, 0);
  // BRIMTONE_VERSION is joined to its neighbours as a string literal at compile time, so it must
  // be a quoted string in this test's build and the same one the tool was built with.
  EXPECT_EQ(version.out, "brimtone-render " BRIMTONE_VERSION "\n");
}

// A file that cannot be loaded gives status 2, apart from the 1 of a wrong command line, so a
// script can tell the two. The explicit -o lets each case also show that no output was begun.
TEST_F(RenderCliTest, RefusedFilesExitWith2AndTheLoadersMessage) {
  NsfImage version2{{0x60}};
  version2.version = 3;
  NsfImage lowLoad{{0x60}, 0x7000, 0x7000};
  lowLoad.load = 0x7000;
  // 128 bytes are just the size of an NSF header, with no program after it. The content is no
  // valid header either, so the expected message shows that the length is judged first; the 300
  // bytes of junk.nsf pass that test and fail on the header.
  WriteFileBytes(Path("short.nsf"), std::string(128, 'N'));
  WriteFileBytes(Path("junk.nsf"), std::string(300, 'x'));
  version2.WriteTo(Path("v2.nsf"));
  lowLoad.WriteTo(Path("low.nsf"));
  // Only a regular file is read: a FIFO is refused at once, not waited on.
  ASSERT_EQ(mkfifo(Path("pipe.nsf").c_str(), 0600), 0);
  // On Linux a folder can often be opened for reading and fails only when it is read, so it needs
  // a case of its own beside the missing file.
  std::filesystem::create_directory(Path("folder.nsf"));
  struct Case {
    std::string file;
    std::string says;
  };
  const Case cases[] = {
      {Path("missing.nsf"), "Error: Unable to open file: " + Path("missing.nsf") + " for reading"},
      {Path("pipe.nsf"), "Error: Unable to open file: " + Path("pipe.nsf") + " for reading"},
      {Path("folder.nsf"), "Error: Unable to open file: " + Path("folder.nsf") + " for reading"},
      {Path("short.nsf"), "Error: File is not long enough."},
      {Path("junk.nsf"), "Error: File has invalid header or is not a valid NSF file"},
      {Path("v2.nsf"), "Warning: File has an invalid version number.  Open anyway? No"},
      {Path("low.nsf"), "Error: Load address is below $8000. Brimtone does not support"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const ToolRun run = RunRender({c.file, "-o", Path("out.wav")});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
    EXPECT_NE(run.err.find(kTool + c.says), std::string::npos) << run.err;
    EXPECT_FALSE(std::filesystem::exists(Path("out.wav")));
  }
}

TEST_F(RenderCliTest, LoaderWarningsAndTheVersionQuestionWithYes) {
  NsfImage version2{{0x60}};
  version2.version = 3;
  NsfImage noTracks{{0x60}};
  noTracks.songs = 0;
  struct Case {
    // Points at the images above, which must outlive the table. Each case writes its image to the
    // same file.nsf, replacing the one before.
    const NsfImage* image;
    std::vector<std::string> extra;
    std::string says;
  };
  const Case cases[] = {
      {&version2, {"--yes"}, "Warning: File has an invalid version number.  Open anyway? Yes"},
      {&noTracks, {}, "Warning: NSF has a total of zero tracks! Brimtone will assume 255 tracks."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    const std::string file = c.image->WriteTo(Path("file.nsf"));
    // The samples go to standard output, which leaves standard error to the warning alone, and the
    // line count below relies on that.
    std::vector<std::string> args = {file, "--frames", "2", "-o", "-"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const ToolRun run = RunRender(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(LineCount(run.err), 1) << run.err;
    EXPECT_EQ(run.err.find(kTool + c.says), 0u) << run.err;
    // A warning must not alter the sound. The strings are compared inside EXPECT_TRUE, not
    // EXPECT_EQ, so that a mismatch does not print kilobytes of binary samples.
    EXPECT_TRUE(run.out == PlayerBytes(file, -1, 2));
  }
}

TEST_F(RenderCliTest, LengthOptionsRenderWholeFramesAsThePlayerQueuesThem) {
  const std::string demo = Demo();
  struct Case {
    std::vector<std::string> args;
    int track;  // from 0; -1 for the file's first
    int frames;
  };
  // Seconds become frames at 1789772.75 / 29781 = 60.0978 a second, and a part of a frame counts
  // as a whole one: 2.5 seconds are 150.2 frames and give 151, and 150 seconds are 9014.7 and give
  // 9015. Tracks count from 1 on the command line but from 0 in PlayerBytes, so -t 2 pairs with 1.
  const Case cases[] = {
      {{"--frames", "1"}, -1, 1},
      {{"--frames", "240", "-t", "2"}, 1, 240},
      {{"-s", "1"}, -1, 61},  // 60.1 frames, rounded up
      {{"-s", "0.001"}, -1, 1},
      {{"-t", "3", "-s", "2.5"}, 2, 151},
      {{}, -1, 9015},  // 150 seconds
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    std::vector<std::string> args = {demo, "-o", "-", "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = RunRender(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(run.err.empty()) << run.err;
    const std::string expected = PlayerBytes(demo, c.track, c.frames);
    // The sizes are compared first because a wrong number of frames then shows as two numbers,
    // where the comparison of the bytes says only that they differ.
    EXPECT_EQ(run.out.size(), expected.size());
    EXPECT_TRUE(run.out == expected) << "the bytes differ from the player's";
  }
}

// The demo as a PAL-only file and at another play speed: the same frames
// the player queues, as many for a length in seconds as on NTSC.
TEST_F(RenderCliTest, OtherRegionsAndSpeedsRenderAsThePlayerQueuesThem) {
  std::string pal = ReadFileBytes(Demo());
  // Stops the test before the header bytes below are indexed: the last of them, 0x7A, is byte 122.
  ASSERT_GT(pal.size(), 128u);
  // Copied before the region byte is changed, so each file differs from the demo in one respect
  // only.
  std::string fast = pal;
  pal[0x7A] = 0x01;
  // The play period in microseconds, low byte first: 8333 is 0x208D, stored as 8D 20. PLAY then
  // runs about 120 times a second, yet one second is still 61 frames, because lengths count frames
  // and not calls of PLAY.
  fast[0x6E] = static_cast<char>(8333 & 0xFF);
  fast[0x6F] = static_cast<char>(8333 >> 8);
  WriteFileBytes(Path("pal.nsf"), pal);
  WriteFileBytes(Path("fast.nsf"), fast);
  struct Case {
    std::string file;
    std::vector<std::string> args;
    int frames;
  };
  const Case cases[] = {
      {Path("pal.nsf"), {"-s", "1"}, 61},  // 27665 cycles of 1662607 Hz: 60.1 a second
      {Path("pal.nsf"), {"-s", "2.5"}, 151},
      {Path("pal.nsf"), {"--frames", "7"}, 7},
      {Path("fast.nsf"), {"-s", "1"}, 61},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " " + testing::PrintToString(c.args));
    std::vector<std::string> args = {c.file, "-o", "-", "-q"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = RunRender(args);
    EXPECT_EQ(run.status, 0) << run.err;
    const std::string expected = PlayerBytes(c.file, -1, c.frames);
    EXPECT_EQ(run.out.size(), expected.size());
    EXPECT_TRUE(run.out == expected) << "the bytes differ from the player's";
  }
}

TEST_F(RenderCliTest, SoundFilesHoldTheRawSamplesAndRepeatByteForByte) {
  const std::string demo = Demo();
  const std::string raw = RunRender({demo, "-t", "3", "--frames", "300", "-o", "-"}).out;
  // The raw samples become the reference for both sound files, so they are first proved equal to
  // the player's, and the test stops here if they are not.
  ASSERT_TRUE(raw == PlayerBytes(demo, 2, 300));
  struct Case {
    const char* name;
    int majorFormat;
  };
  // The upper-case ending shows that the format is chosen without regard to case.
  const Case cases[] = {{"song.wav", SF_FORMAT_WAV}, {"song.FLAC", SF_FORMAT_FLAC}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string runs[2];
    for (std::string& bytes : runs) {
      const ToolRun run = RunRender({demo, "-t", "3", "--frames", "300", "-o", Path(c.name)});
      ASSERT_EQ(run.status, 0) << run.err;
      // Both runs write to the same path, so the first file must be read into memory before the
      // second run replaces it.
      bytes = ReadFileBytes(Path(c.name));
    }
    EXPECT_TRUE(runs[0] == runs[1]) << "two runs wrote different files";
    SF_INFO info;
    // SoundFileBytes clears and fills info, so the checks of the format have to follow this call.
    // A file that cannot be opened yields the text "unreadable", which fails the comparison.
    EXPECT_TRUE(SoundFileBytes(Path(c.name), info) == raw);
    EXPECT_EQ(info.samplerate, 44100);
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.format, c.majorFormat | SF_FORMAT_PCM_16);
  }
}

TEST_F(RenderCliTest, DefaultOutputIsTheFilesNameAsWavInTheCurrentDirectory) {
  const std::string demo = Demo();
  const std::string cwd = Path("work");
  std::filesystem::create_directory(cwd);
  // The tool runs in an empty folder that does not hold the demo, so finding demo.wav there shows
  // that the name comes from the input and the place from the current directory.
  const ToolRun run = RunRender({demo, "--frames", "3"}, {cwd, ""});
  EXPECT_EQ(run.status, 0) << run.err;
  SF_INFO info;
  EXPECT_TRUE(SoundFileBytes(cwd + "/demo.wav", info) == PlayerBytes(demo, -1, 3));
}

TEST_F(RenderCliTest, TraceLogIsThePlayersLog) {
  const std::string demo = Demo();
  struct Case {
    std::vector<std::string> options;
    // Handed to PlayerBytes as they stand. In the last case the range runs backwards, 6 to 1,
    // which is not refused: the tool must log just what the player does.
    uint32_t from, to;
    bool overwrite;
  };
  const Case cases[] = {
      {{}, 0, 0, true},
      {{"--trace-from", "3"}, 3, 3, true},  // "to" follows "from"
      {{"--trace-from", "2", "--trace-to", "4"}, 2, 4, true},
      {{"--trace-from", "2", "--trace-to", "4", "--append"}, 2, 4, false},
      {{"--trace-from", "6", "--trace-to", "1"}, 6, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.options));
    const std::string old = "earlier lines\r\n";
    // Both logs start with the same old line, so a run that overwrites and one that appends leave
    // different files.
    WriteFileBytes(Path("tool.log"), old);
    WriteFileBytes(Path("player.log"), old);
    std::vector<std::string> args = {demo, "--frames", "8", "-o", "-", "--trace", Path("tool.log")};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = RunRender(args);
    EXPECT_EQ(run.status, 0) << run.err;
    // This call also writes player.log, so it has to come before the two logs are compared.
    EXPECT_TRUE(run.out == PlayerBytes(demo, -1, 8, Path("player.log"), c.from, c.to, c.overwrite));
    const std::string log = ReadFileBytes(Path("tool.log"));
    EXPECT_TRUE(log == ReadFileBytes(Path("player.log"))) << "the logs differ";
    // The old line must still open the log exactly when the case appends.
    EXPECT_EQ(log.rfind(old, 0) == 0, !c.overwrite);
  }
}

TEST_F(RenderCliTest, ProgressBarOnlyOnATerminalAndNotWithQuiet) {
  const std::string demo = Demo();
  const auto shown = test::RunRenderOnTerminal({demo, "--frames", "200", "-o", Path("a.wav")});
  if (!shown) GTEST_SKIP() << "no terminal available";
  EXPECT_NE(shown->find("\r["), std::string::npos) << *shown;
  EXPECT_NE(shown->find("100%"), std::string::npos) << *shown;
  const auto quiet =
      test::RunRenderOnTerminal({demo, "--frames", "200", "-q", "-o", Path("b.wav")});
  // A run that found no terminal gives no string and would not compare equal, so this also shows
  // that the quiet run did take place.
  EXPECT_EQ(quiet, std::string());
  // Here standard error is captured and is no terminal, so the bar must stay away even without -q.
  EXPECT_TRUE(RunRender({demo, "--frames", "200", "-o", Path("c.wav")}).err.empty());
}

// A file's expansion voices are heard: its render differs from the render
// of the same file with the header's expansion byte cleared, in the frames
// where the chip sounds, and naming a second chip beside it (the VRC6,
// which the file never writes) changes nothing. The demos' voices sound throughout; db_vrc7
// sounds a VRC7 tone for 2 seconds of every 7.2 (after a 2A03 square for 4
// and a second of silence), 120 of each 433 frames; db_fds its FDS tone for
// 2 seconds of every 7.2, then holds its wave halted at a level for one
// more: 194 of each 433 frames, of which the first window holds 180; db_5b
// its 5B tone, then its level held, alike.
TEST_F(RenderCliTest, ExpansionVoicesChangeTheFramesTheySoundIn) {
  struct Case {
    std::string file;
    char expansion;
    int frames;
    int window;   // frames
    int atLeast;  // of them that differ, in every whole window
  };
  std::vector<Case> cases = {{test::DemoPath("vrc7_demo.nsf"), 2, 1024, 256, 254},
                             {test::DemoPath("s5b_demo.nsf"), 32, 1024, 256, 254}};
  // The path is empty when the shared file is not there, and its case is then left out, so the
  // test can run with the two demos alone.
  if (const std::string shared = test::SharedNsfPath("db_vrc7.nsf"); !shared.empty()) {
    cases.push_back({shared, 2, 3600, 433, 118});
  }
  if (const std::string shared = test::SharedNsfPath("db_fds.nsf"); !shared.empty()) {
    cases.push_back({shared, 4, 3600, 433, 175});
  }
  if (const std::string shared = test::SharedNsfPath("db_5b.nsf"); !shared.empty()) {
    cases.push_back({shared, 32, 3600, 433, 178});
  }
  constexpr size_t kFrameBytes = 2 * 735;  // about a frame of 16-bit samples
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::string image = ReadFileBytes(c.file);
    ASSERT_GT(image.size(), 0x80u);
    // The byte must hold this one chip's bit and no other, or clearing it would silence more than
    // the voice under test.
    EXPECT_EQ(image[0x7B], c.expansion);
    image[0x7B] = 0;
    WriteFileBytes(Path("cleared.nsf"), image);
    // Adds bit 1, the VRC6, to the chip's own: 2 becomes 3, 4 becomes 5 and 32 becomes 33.
    image[0x7B] = static_cast<char>(c.expansion | 1);
    WriteFileBytes(Path("two_chips.nsf"), image);
    const std::string frames = std::to_string(c.frames);
    // The engine's mix: behind the filter a change decays into the frames after it.
    auto render = [&](const std::string& file) {
      return RunRender({file, "--frames", frames, "-q", "-o", "-", "--filter", "none"});
    };
    const ToolRun with = render(c.file);
    const ToolRun without = render(Path("cleared.nsf"));
    const ToolRun twoChips = render(Path("two_chips.nsf"));
    ASSERT_EQ(with.status, 0) << with.err;
    ASSERT_EQ(without.status, 0) << without.err;
    // The comparison below reads both outputs at the same offsets, so they must be equally long.
    ASSERT_EQ(with.out.size(), without.out.size());
    EXPECT_TRUE(twoChips.out == with.out) << "a second chip named, never written: as alone";
    const size_t blocks = with.out.size() / kFrameBytes;
    // Only whole windows are judged. At 44100 Hz a frame is nearer 734 samples than 735, so 1024
    // frames make about 1022 blocks: three windows of 256 are checked and the rest is passed over.
    for (size_t start = 0; start + c.window <= blocks; start += c.window) {
      int differ = 0;
      for (size_t b = start; b < start + c.window; ++b) {
        // A block counts as one however many of its samples differ, so differ can reach at most
        // c.window.
        differ += with.out.compare(b * kFrameBytes, kFrameBytes, without.out, b * kFrameBytes,
                                   kFrameBytes) != 0;
      }
      EXPECT_GE(differ, c.atLeast) << "frames from " << start;
    }
  }
}

}  // namespace
}  // namespace brimtone
