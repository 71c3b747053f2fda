// What brimtone-render leaves behind when it cannot finish: nothing under
// an output's name, no temporary file, and an existing file as it was.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "machine/loader.h"
#include "tools/nsf_image.h"
#include "tools/render_fixture.h"
#include "tools/tool_runner.h"

namespace brimtone {
namespace {

using test::Demo;
using test::kTool;
using test::LineCount;
using test::MakeDeepFolder;
using test::PlayerBytes;
using test::ReadFileBytes;
using test::RunRender;
using test::SoundFileBytes;
using test::ToolRun;
using test::WriteFileBytes;

using Folder = std::map<std::string, std::string>;

// The folder's entries with the bytes of each file.
Folder Contents(const std::string& dir) {
  // Keyed by name, so two snapshots compare equal whatever order the folder lists its entries in.
  // Subfolders are not entered.
  Folder files;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    // Anything but a regular file gets a fixed text instead of being opened: opening a FIFO for
    // reading would block until a writer came.
    files[entry.path().filename().string()] =
        entry.is_regular_file() ? ReadFileBytes(entry.path().string()) : "(not a file)";
  }
  return files;
}

// The entries and their sizes, to show which differ.
std::string Listing(const Folder& folder) {
  // Sizes keep a failure message short where the bytes may be audio. A file changed without
  // changing length looks the same here, though the comparison of the folders still tells them
  // apart.
  std::string listing;
  for (const auto& [name, bytes] : folder) {
    listing += name + " (" + std::to_string(bytes.size()) + " bytes) ";
  }
  return listing;
}

// True once the condition holds; false after ten seconds.
template <typename Condition>
bool Eventually(Condition condition) {
  // The condition is tested before the clock, so it runs at least once, and one that holds at the
  // first try costs no sleep. The steady clock keeps a change of the system time from moving the
  // deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A tmpfs of 64 KB at `at`, in a mount namespace of this process's own, so
// that it goes with the process; false where mounting is not allowed.
bool MountSmallFileSystem(const std::string& at) {
  // The mount point has to exist first, and the folder stays behind when a later step fails.
  std::filesystem::create_directory(at);
  // The order matters: a namespace of its own, then every mount made private, then the tmpfs.
  // Where / is shared, a new namespace still passes its mounts back to the old one until they are
  // made private. The first step that fails ends the chain and leaves its errno for the caller's
  // skip message. Renders started afterwards inherit the namespace and so see the small file
  // system.
  return unshare(CLONE_NEWNS) == 0 &&
         mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
         mount("tmpfs", at.c_str(), "tmpfs", 0, "size=64k") == 0;
}

class RenderOutputsTest : public test::RenderCliTest {
 protected:
  // An output and a log from an earlier run, which a failed render must
  // leave as they are.
  static Folder PlaceOldFiles(const std::string& dir) {
    // Known bytes under both names, so a file that was truncated, replaced or appended to differs
    // from the snapshot.
    WriteFileBytes(dir + "/old.wav", "old audio");
    WriteFileBytes(dir + "/old.log", "old log\r\n");
    // The snapshot takes in whatever else the folder already holds, so a test that compares with
    // it must finish its other preparations first.
    return Contents(dir);
  }

  // One row of a table, filled by position: a row that needs stdoutPath must also give
  // fileSizeLimit, as the /dev/full row does with 0.
  struct Failure {
    const char* name;
    std::vector<std::string> args;
    // Matched after the tool's own prefix. A text ending in a line break fixes the whole message,
    // as a single line is allowed; one without leaves the rest open, such as a reason that may
    // vary.
    std::string says;  // the start of the one line
    uint64_t fileSizeLimit = 0;
    std::string stdoutPath = {};
  };

  // Each render exits with 3 and one line, and leaves the folders as they
  // were.
  void ExpectFailures(const std::vector<Failure>& failures, const std::vector<std::string>& dirs) {
    // Taken once, before the first render, and before[i] belongs to dirs[i]. Damage done by one
    // row is therefore reported again for the rows after it.
    std::vector<Folder> before;
    for (const std::string& dir : dirs) before.push_back(Contents(dir));
    for (const Failure& f : failures) {
      SCOPED_TRACE(f.name);
      // The braces take the folder, the path for standard output and then the size limit, which is
      // not the order of the fields in Failure.
      const ToolRun run = RunRender(f.args, {dir_, f.stdoutPath, f.fileSizeLimit});
      EXPECT_EQ(run.status, 3);
      EXPECT_EQ(LineCount(run.err), 1) << run.err;
      // Searching backwards from position 0 can match at the very start and nowhere else, so this
      // is a test for a prefix.
      EXPECT_EQ(run.err.rfind(kTool + f.says, 0), 0u) << run.err;
      for (size_t i = 0; i < dirs.size(); ++i) {
        const Folder after = Contents(dirs[i]);
        EXPECT_TRUE(after == before[i]) << dirs[i] << " holds " << Listing(after);
      }
    }
  }
};

TEST_F(RenderOutputsTest, FailedRenderLeavesNoOutputAndExistingFilesUntouched) {
  const std::string demo = Demo();
  PlaceOldFiles(dir_);
  const std::string oldWav = Path("old.wav");
  const std::string oldLog = Path("old.log");
  // Both FIFOs exist before ExpectFailures takes its snapshot, where they count as "(not a file)".
  // A render that put a regular file in their place would change that entry and fail the
  // comparison.
  ASSERT_EQ(mkfifo(Path("pipe.log").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo(Path("pipe.wav").c_str(), 0600), 0);
  // A hundred traced calls fill about 120 KB.
  const std::vector<std::string> tracedRun = {demo,      "--frames", "100",        "-o", "-",
                                              "--trace", oldLog,     "--trace-to", "99"};
  // The same render with one more option, so that the log is extended instead of replaced. When
  // the write fails, the old log must come back without the part already added.
  std::vector<std::string> appendedRun = tracedRun;
  appendedRun.push_back("--append");
  // The limits are chosen so that the intended file fails: a log of about 120 KB passes 50000
  // bytes partway, while its audio goes to /dev/null. For the stems, 43200 s at 96000 samples a
  // second are 4,147,200,000 samples, which at two bytes each is well over the 4,294,967,296 bytes
  // that 32-bit sizes can count.
  ExpectFailures(
      {
          {"output folder missing",
           {demo, "-o", Path("no/such/out.wav")},
           "cannot write " + Path("no/such/out.wav") + ": No such file or directory\n"},
          {"output is a FIFO",
           {demo, "-o", Path("pipe.wav")},
           "cannot write " + Path("pipe.wav") + ": not a regular file\n"},
          {"log is a FIFO",
           {demo, "-o", oldWav, "--trace", Path("pipe.log")},
           "Unable to open log file for writing: " + Path("pipe.log") + " (not a regular file)\n"},
          {"WAV write fails",
           {demo, "-s", "5", "-o", oldWav},
           "cannot write " + oldWav + ": ",
           65536},
          // Its 32-bit sizes would wrap: refused before a frame is rendered,
          // through either path.
          {"WAV of over 4 GiB",
           {demo, "-s", "43200", "--stereo", "-o", oldWav},
           "cannot write " + oldWav + ": a WAV file holds at most 4 GiB of sound: shorten the " +
               "render, or name a .flac file or -\n"},
          {"stems of over 4 GiB",
           {demo, "-s", "43200", "--rate", "96000", "--stems", "-o", oldWav},
           "cannot write " + oldWav + ": a WAV file holds at most 4 GiB"},
          {"FLAC write fails",
           {demo, "-s", "20", "-o", Path("new.flac")},
           "cannot write " + Path("new.flac") + ": ",
           65536},
          // The reason follows, as for the audio.
          {"log write fails", tracedRun,
           "Unable to write to log file: " + oldLog + " (File too large)\n", 50000, "/dev/null"},
          {"appended log write fails", appendedRun,
           "Unable to write to log file: " + oldLog + " (File too large)\n", 50000, "/dev/null"},
          {"standard output full",
           {demo, "-o", "-", "--trace", oldLog},
           "cannot write standard output: No space left on device\n",
           0,
           "/dev/full"},
      },
      {dir_});
}

TEST_F(RenderOutputsTest, ImpossibleLogFailsBeforeAnyAudio) {
  const std::string demo = Demo();
  // Twelve hours of sound on standard output: if the log were opened late, audio would already
  // have been captured by then.
  const ToolRun run = RunRender({demo, "-s", "43200", "-o", "-", "--trace", Path("no/t.log")});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, kTool + "Unable to open log file for writing: " + Path("no/t.log") +
                         " (No such file or directory)\n");
  EXPECT_TRUE(run.out.empty()) << run.out.size() << " bytes of audio came first";
}

TEST_F(RenderOutputsTest, FullFileSystemLeavesNothingBehind) {
  const std::string demo = Demo();
  const std::string full = Path("full");
  if (!MountSmallFileSystem(full)) {
    GTEST_SKIP() << "no small file system can be mounted here: " << std::strerror(errno);
  }
  // Must follow the mount: files placed earlier would be hidden beneath the tmpfs.
  PlaceOldFiles(full);
  // Both folders are watched because the log row sends its audio to dir_: a log that fails on the
  // full file system must also keep out.wav from appearing in the other one. At about 1.2 KB a
  // traced call, its 60 calls make some 72 KB, more than the 64 KB there are.
  ExpectFailures(
      {
          {"WAV",
           {demo, "-s", "5", "-o", full + "/old.wav"},
           "cannot write " + full + "/old.wav: No space left on device\n"},
          {"FLAC",
           {demo, "-s", "20", "-o", full + "/new.flac"},
           "cannot write " + full + "/new.flac: "},
          {"log",
           {demo, "--frames", "60", "-o", Path("out.wav"), "--trace", full + "/old.log",
            "--trace-to", "59"},
           "Unable to write to log file: " + full + "/old.log (No space left on device)\n"},
      },
      {full, dir_});
  // A folder cannot be removed while something is mounted on it. Detaching works even if the mount
  // is still in use.
  umount2(full.c_str(), MNT_DETACH);
}

TEST_F(RenderOutputsTest, InterruptedRenderLeavesNothingAndEndsByTheSignal) {
  const std::string demo = Demo();
  const Folder old = PlaceOldFiles(dir_);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal));
    // Far too long to finish by itself, and both outputs name existing files, so the signal
    // arrives while replacements for them are under way.
    const int pid = test::StartRender({demo, "-s", "43200", "-o", Path("old.wav"), "--trace",
                                       Path("old.log"), "--trace-to", "4000000000"});
    ASSERT_GT(pid, 0);
    // Well into the render: a file begun and growing.
    const bool rendering = Eventually([&] {
      for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        // The growing file is recognised by a name that the old snapshot lacks, since the old
        // files must keep their bytes during the render too. Each pass of the loop relies on the
        // one before having left no such file.
        if (!old.contains(entry.path().filename().string()) && entry.file_size() > 100000) {
          return true;
        }
      }
      return false;
    });
    // Not an ASSERT: leaving the test here would skip the kill and the wait, and the render would
    // go on without its parent.
    EXPECT_TRUE(rendering);
    kill(pid, signal);
    int status = 0;
    // The folder is compared after the process has ended, so its cleaning up is over by then.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // The render must die of the signal itself, so that its parent can tell. An ordinary exit,
    // even with a status such as 130, does not pass.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "status " << status;
    EXPECT_TRUE(Contents(dir_) == old) << Listing(Contents(dir_));
  }
}

TEST_F(RenderOutputsTest, ClosedOutputPipeEndsWithExit3AndOneLine) {
  const std::string demo = Demo();
  const Folder old = PlaceOldFiles(dir_);
  const ToolRun run = test::RunRenderIntoClosedPipe(
      {demo, "-s", "600", "-o", "-", "--trace", Path("old.log")}, 10000);
  // By default SIGPIPE would kill the process without a word. Status 3 and a message show that the
  // failed write was noticed and reported instead.
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, kTool + "cannot write standard output: the pipe was closed\n");
  EXPECT_EQ(run.out.size(), 10000u);
  EXPECT_TRUE(Contents(dir_) == old) << Listing(Contents(dir_));
}

TEST_F(RenderOutputsTest, PathsOfAnyLengthTheSystemOpensAreReadAndWritten) {
  // Far longer than the settings file's 260-byte fields, in three-byte letters.
  const std::string deep = MakeDeepFolder(dir_, kMaxPathBytes - 10);
  const std::string nsf = deep + "/d.nsf";
  const std::string log = deep + "/t.log";
  // "/t.log" adds 6 bytes to a folder path of kMaxPathBytes - 10, and so do "/d.nsf" and "/o.wav":
  // all three paths end 4 bytes short of the limit.
  ASSERT_EQ(log.size(), kMaxPathBytes - 4);
  std::filesystem::copy_file(Demo(), nsf);
  const ToolRun run = RunRender({nsf, "--frames", "2", "-o", deep + "/o.wav", "--trace", log});
  EXPECT_EQ(run.status, 0) << run.err;
  // The whole path must stand in the log's heading, up to the line break, so a path cut short on
  // the way is noticed.
  EXPECT_NE(ReadFileBytes(log).find("Trace file:  " + nsf + "\r\n"), std::string::npos);
  // Read from a short path: the sound library's own opening refuses long ones.
  std::filesystem::rename(deep + "/o.wav", Path("o.wav"));
  EXPECT_TRUE(SoundFileBytes(Path("o.wav")) == PlayerBytes(Demo(), -1, 2));

  // The slash and 20 letters bring this to kMaxPathBytes + 11. It is given as the input, and
  // refusing it ends with status 1, not the 3 of a failed output.
  const std::string tooLong = deep + "/" + std::string(20, 'x');
  const ToolRun refused = RunRender({tooLong, "--frames", "2", "-o", "-"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("longer than 4095 bytes"), std::string::npos) << refused.err;
}

TEST_F(RenderOutputsTest, OutputThroughALinkReplacesTheFileItNamesAndKeepsItsPermissions) {
  const std::string demo = Demo();
  WriteFileBytes(Path("real.wav"), "old audio");
  std::filesystem::permissions(Path("real.wav"), std::filesystem::perms(0640));
  // The link's target is relative and so resolves from the link's own folder, not from the folder
  // the tool runs in.
  std::filesystem::create_symlink("real.wav", Path("link.wav"));
  const ToolRun run = RunRender({demo, "--frames", "3", "-o", Path("link.wav")});
  EXPECT_EQ(run.status, 0) << run.err;
  // Renaming a finished file onto the link's name would replace the link and leave real.wav with
  // its old audio. This check and the next rule that out.
  EXPECT_TRUE(std::filesystem::is_symlink(Path("link.wav")));
  SF_INFO info;
  EXPECT_TRUE(SoundFileBytes(Path("real.wav"), info) == PlayerBytes(demo, -1, 3));
  EXPECT_EQ(std::filesystem::status(Path("real.wav")).permissions(), std::filesystem::perms(0640));
  // The file and its link, and no temporary file beside them.
  EXPECT_EQ(Contents(dir_).size(), 2u);
}

}  // namespace
}  // namespace brimtone
