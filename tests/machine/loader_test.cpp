/*
 * Writes NSF files with chosen headers into a temporary directory, loads them through nsfPath and
 * LoadNsf, and checks the machine, the ROM image and what the host was shown. The image, handlers
 * and page 5 live in the global machine and carry over from load to load, and many tests rest on
 * that: a refused file must keep the earlier image, a smaller one must reuse it, and a failed
 * allocation must leave none. The fixture therefore starts without an image and puts a watched
 * allocator in place. The last suite compares shared files with their images byte for byte.
 */
#include "machine/loader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "machine/machine_state.h"
#include "machine/page_handlers.h"
#include "machine/rom_image.h"
#include "support/recording_host.h"
#include "support/test_paths.h"

namespace brimtone {
namespace {

using test::RecordingHost;

// The texts are compared whole, so they must match the loader's to the letter. The %s stays as it
// is here, and the refusal test puts the path in its place.
const std::string kOpenFailed = "Error:\nUnable to open file: \n%s\nfor reading";
const std::string kTooShort = "Error:\nFile is not long enough.";
const std::string kBadHeader = "Error:\nFile has invalid header or is not a valid NSF file";
const std::string kBadVersion = "Warning:\nFile has an invalid version number.  Open anyway?";
const std::string kLowLoad =
    "Error:\nLoad address is below $8000.\nBrimtone does not support this type of NSF.";
const std::string kZeroTracks =
    "Warning:\nNSF has a total of zero tracks!\nBrimtone will assume 255 tracks.";
const std::string kZeroStart =
    "Warning:\nNSF starts on track zero.\nBrimtone will assume to start on track 1.";
const std::string kNoMemory = "Error allocating memory for ROM.\nCould not load NSF";

// The defaults form a header that loads without a message, so a test names only the fields it
// wants to differ.
struct Header {
  const char* magic = "NESM";
  uint8_t magicEnd = 0x1A;
  uint8_t version = 1;
  uint8_t totalSongs = 1;
  uint8_t startingSong = 1;
  uint16_t load = 0x8000;
  uint16_t init = 0x8000;
  uint16_t play = 0x8003;
  uint8_t expansion = 0;
};

// Builds the 128-byte NSF header. Load, init and play follow each other from byte 8, low byte
// first: a load address of $8123 puts $23 at 8 and $81 at 9. Bytes not set here stay zero.
std::vector<uint8_t> HeaderBytes(const Header& h) {
  std::vector<uint8_t> bytes(128, 0);
  std::memcpy(bytes.data(), h.magic, 4);
  bytes[4] = h.magicEnd;
  bytes[5] = h.version;
  bytes[6] = h.totalSongs;
  bytes[7] = h.startingSong;
  const uint16_t words[] = {h.load, h.init, h.play};
  for (int i = 0; i < 3; ++i) {
    bytes[8 + 2 * i] = static_cast<uint8_t>(words[i]);
    bytes[9 + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
  }
  bytes[0x7B] = h.expansion;
  return bytes;
}

// Never zero, so placed data stands out against the zero fill.
uint8_t DataByte(size_t i, uint8_t seed) { return static_cast<uint8_t>((i + seed) % 251 + 1); }

// The pattern repeats every 251 bytes, which does not divide a 4096-byte bank, so data placed one
// bank off does not match. Another seed changes each byte, which tells one file's data from the
// last one's.
std::vector<uint8_t> Data(size_t size, uint8_t seed = 0) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = DataByte(i, seed);
  return data;
}

std::vector<uint8_t> Nsf(const Header& header, const std::vector<uint8_t>& data) {
  std::vector<uint8_t> bytes = HeaderBytes(header);
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// An ASSERT here ends only this helper, not the calling test, which then goes on with whatever
// file is there.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr) << path;
  // An empty vector's data() may be null, so an empty file is made by opening and closing alone.
  if (!bytes.empty()) {
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), file), bytes.size());
  }
  std::fclose(file);
}

// A header followed by a hole: the size is there, the disk blocks are not.
void WriteSparseFile(const std::string& path, const std::vector<uint8_t>& header, int64_t size) {
  const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(write(fd, header.data(), header.size()), static_cast<ssize_t>(header.size()));
  // The size is that of the whole file, so callers add 128 for the header when they mean an exact
  // amount of data. The hole reads as zeros.
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(size)), 0);
  close(fd);
}

// The allocator the tests watch: it records each request and fails on demand.
std::vector<size_t> allocationRequests;
bool allocationFails = false;

// The request is recorded before the answer is chosen, so a refused one is counted too. With
// nothrow, a real shortage gives null just as a demanded failure does.
uint8_t* WatchedAllocator(size_t bytes) {
  allocationRequests.push_back(bytes);
  return allocationFails ? nullptr : new (std::nothrow) uint8_t[bytes];
}

class Loader : public ::testing::Test {
 protected:
  void SetUp() override {
    // An image left by an earlier test could be large enough for this test's first file; no
    // request would then be made and the counts of allocations would be off.
    ReleaseRomImage();
    machine.loaded = false;
    nsfPath[0] = '\0';
    allocationRequests.clear();
    allocationFails = false;
    SetRomAllocator(WatchedAllocator);
    dir_ = test::MakeTempDir();
    ASSERT_FALSE(dir_.empty());
  }

  void TearDown() override {
    SetRomAllocator(nullptr);
    // The image came from the watched allocator and would otherwise stay in the global machine
    // after the fixture is gone.
    ReleaseRomImage();
    std::filesystem::remove_all(dir_);
  }

  std::string PathOf(const std::string& name) const { return dir_ + "/" + name; }

  std::string Place(const std::string& name, const std::vector<uint8_t>& bytes) const {
    const std::string path = PathOf(name);
    WriteFile(path, bytes);
    return path;
  }

  // Names the file and loads it as the Load button would.
  void Load(const std::string& path, const std::vector<MessageAnswer>& answers = {}) {
    std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
    // Clearing before each load makes the messages, texts and stop count that a test checks belong
    // to this load alone.
    host_.Clear();
    host_.ScriptAnswers(answers);
    LoadNsf();
  }

  // Copies the full capacity, not just the file's data, so the zero fill and any room kept from a
  // larger file are compared too.
  std::vector<uint8_t> Image() const {
    return {machine.romImage, machine.romImage + machine.romCapacity};
  }

  // Compares whole histories instead of the last text, so a file name shown for a moment and then
  // taken back fails as well. Playback must have been stopped exactly once, even though the load
  // came to nothing.
  void ExpectNothingLoaded() const {
    EXPECT_FALSE(machine.loaded);
    EXPECT_EQ(host_.textHistory(control::kCurrentFile), std::vector<std::string>{""});
    EXPECT_EQ(host_.textHistory(control::kTrackDisplay), std::vector<std::string>{"-- / --"});
    EXPECT_EQ(host_.stopCount(), 1);
  }

  // For failures that come after the old image was given up. A refused file passes
  // ExpectNothingLoaded but not this, since it keeps the earlier image.
  void ExpectNoImage() const {
    EXPECT_EQ(machine.romImage, nullptr);
    EXPECT_EQ(machine.romCapacity, 0);
    EXPECT_EQ(machine.bankCount, 0);
    for (const uint8_t* slot : machine.bankSlots) EXPECT_EQ(slot, nullptr);
  }

  RecordingHost host_;
  std::string dir_;
};

using Message = RecordingHost::Message;
constexpr auto kOk = MessageButtons::Ok;
constexpr auto kAsk = MessageButtons::YesNoCancel;

void ExpectMessages(const std::vector<Message>& actual, const std::vector<Message>& expected) {
  // Asserted first because the loop indexes both lists by the expected length.
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].text, expected[i].text) << "message " << i;
    EXPECT_EQ(actual[i].buttons, expected[i].buttons) << "message " << i;
  }
}

// Each case loads previous.nsf, then tries the bad file. The loaded flag drops and the display is
// blanked, but the image, the DriverStub, the handlers and the current track must still be those
// of previous.nsf.
TEST_F(Loader, EveryRefusalEndsWithNothingLoadedAndThePreviousLoadIntact) {
  enum class Source { Bytes, EmptyPath, Missing, Directory, Fifo, Device };
  struct Case {
    const char* name;
    Source source;
    std::vector<uint8_t> bytes;
    std::vector<MessageAnswer> answers;
    std::vector<Message> messages;  // "%s" stands for the path
  };
  // Valid as it stands, yet too short without data. A single data byte is enough, as the first row
  // of the capacity test shows.
  const std::vector<uint8_t> validHeader = HeaderBytes({});
  // A row lists its messages up to the refusal, so the rows also fix the order of the checks:
  // first the version question, then the load address, then the track counts.
  const Case cases[] = {
      {"empty path", Source::EmptyPath, {}, {}, {}},
      {"missing file", Source::Missing, {}, {}, {{kOpenFailed, kOk}}},
      {"empty file", Source::Bytes, {}, {}, {{kTooShort, kOk}}},
      {"header alone", Source::Bytes, validHeader, {}, {{kTooShort, kOk}}},
      // Only a regular file is read; a FIFO without a writer is refused at
      // once instead of holding the load for ever.
      {"directory", Source::Directory, {}, {}, {{kOpenFailed, kOk}}},
      {"FIFO", Source::Fifo, {}, {}, {{kOpenFailed, kOk}}},
      {"device", Source::Device, {}, {}, {{kOpenFailed, kOk}}},
      {"text file", Source::Bytes, std::vector<uint8_t>(300, 'x'), {}, {{kBadHeader, kOk}}},
      {"magic NESN", Source::Bytes, Nsf({.magic = "NESN"}, Data(16)), {}, {{kBadHeader, kOk}}},
      {"magic end $1B", Source::Bytes, Nsf({.magicEnd = 0x1B}, Data(16)), {}, {{kBadHeader, kOk}}},
      {"version 3, No",
       Source::Bytes,
       Nsf({.version = 3}, Data(16)),
       {MessageAnswer::No},
       {{kBadVersion, kAsk}}},
      {"version 3, Cancel",
       Source::Bytes,
       Nsf({.version = 3}, Data(16)),
       {MessageAnswer::Cancel},
       {{kBadVersion, kAsk}}},
      {"version 0, No, before a low load address",
       Source::Bytes,
       Nsf({.version = 0, .load = 0x6000}, Data(16)),
       {MessageAnswer::No},
       {{kBadVersion, kAsk}}},
      {"load $7FFF", Source::Bytes, Nsf({.load = 0x7FFF}, Data(16)), {}, {{kLowLoad, kOk}}},
      {"version 0, Yes, then load $7FFF",
       Source::Bytes,
       Nsf({.version = 0, .load = 0x7FFF}, Data(16)),
       {MessageAnswer::Yes},
       {{kBadVersion, kAsk}, {kLowLoad, kOk}}},
      // Only a file naming the FDS may load into its RAM below $8000.
      {"FDS, load $5FFF",
       Source::Bytes,
       Nsf({.load = 0x5FFF, .expansion = 4}, Data(16)),
       {},
       {{kLowLoad, kOk}}},
      {"VRC6 and 5B, load $6000",
       Source::Bytes,
       Nsf({.load = 0x6000, .expansion = 0x21}, Data(16)),
       {},
       {{kLowLoad, kOk}}},
      {"load $0000 with zero tracks: the address is checked first",
       Source::Bytes,
       Nsf({.totalSongs = 0, .load = 0x0000}, Data(16)),
       {},
       {{kLowLoad, kOk}}},
  };

  // The load that every refusal must leave in place.
  const std::vector<uint8_t> previousData = Data(8192, 7);
  // Values that leave a visible mark: starting song 3 makes currentTrack 2, init $8456 goes into
  // the stub, expansion 1 routes page 9 to the sound port, and 8192 bytes fill two banks exactly.
  const std::string previous = Place(
      "previous.nsf",
      Nsf({.totalSongs = 4, .startingSong = 3, .init = 0x8456, .expansion = 1}, previousData));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load(previous);
    ASSERT_TRUE(machine.loaded);
    // A copy, because a load that wrongly got through would overwrite page 5 in place.
    const std::vector<uint8_t> stub(machine.page5, machine.page5 + kDriverStubSize);

    std::string path;
    switch (c.source) {
      case Source::Bytes:
        path = Place("refused.nsf", c.bytes);
        break;
      case Source::EmptyPath:
        break;
      case Source::Missing:
        path = PathOf("missing.nsf");
        break;
      case Source::Directory:
        path = PathOf("folder.nsf");
        std::filesystem::create_directory(path);
        break;
      case Source::Fifo:
        path = PathOf("pipe.nsf");
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
      case Source::Device:
        // This one exists and can be opened, so only its type can refuse it. Its reads never reach
        // an end.
        path = "/dev/zero";
        break;
    }
    Load(path, c.answers);

    std::vector<Message> expected = c.messages;
    for (Message& m : expected) {
      // The path is known only now, so it replaces the two characters of %s here.
      if (const size_t at = m.text.find("%s"); at != std::string::npos) m.text.replace(at, 2, path);
    }
    ExpectMessages(host_.messages(), expected);
    ExpectNothingLoaded();
    EXPECT_EQ(std::string(nsfPath), path) << "Reload must try the same path";
    EXPECT_EQ(machine.currentTrack, 2);
    EXPECT_EQ(std::vector<uint8_t>(machine.page5, machine.page5 + kDriverStubSize), stub);
    EXPECT_EQ(machine.writeHandlers[9], &WriteSoundPort);
    ASSERT_EQ(machine.romCapacity, 8192);
    EXPECT_EQ(Image(), previousData);
  }
}

// Data starts at the low 12 bits of the load address, and capacity is that offset plus the size,
// rounded up to whole 4096-byte banks. Loading 512 bytes at $8F00 ends at 3840 + 512 = 4352 and
// takes two banks, while 4095 bytes at $9001 end at 1 + 4095 = 4096 and just fit one.
TEST_F(Loader, ImageHoldsTheDataAtTheLoadOffsetInWholeBanks) {
  struct Case {
    uint16_t load;
    size_t dataBytes;
    int32_t capacity;
  };
  const Case cases[] = {
      {0x8000, 1, 4096},    {0x8000, 4095, 4096},   {0x8000, 4096, 4096},   {0x8000, 4097, 8192},
      {0x8123, 100, 4096},  {0x8F00, 512, 8192},    {0xFFFF, 2, 8192},      {0xC000, 100, 4096},
      {0x9001, 4095, 4096}, {0x8000, 32768, 32768}, {0xA389, 20000, 24576},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.load << " + " << std::dec << c.dataBytes);
    // An image is kept when the next file fits it, so without this release a row after a larger
    // one would show the larger capacity.
    ReleaseRomImage();
    const std::vector<uint8_t> data = Data(c.dataBytes);
    Load(Place("sized.nsf", Nsf({.load = c.load}, data)));

    ASSERT_TRUE(machine.loaded);
    EXPECT_EQ(machine.romCapacity, c.capacity);
    EXPECT_EQ(machine.bankCount, c.capacity / 4096);
    std::vector<uint8_t> expected(static_cast<size_t>(c.capacity), 0);
    std::copy(data.begin(), data.end(), expected.begin() + (c.load & 0x0FFF));
    // Compared as a single truth value, so a mismatch does not print thousands of bytes.
    EXPECT_TRUE(Image() == expected);
  }
}

// Placement works as for other files: $7ABC keeps only $ABC, so the data starts at 2748 in the
// image and its 9000 bytes end at 11748, inside the third bank.
TEST_F(Loader, FdsFileLoadsFromItsRamAt6000) {
  // The FDS alone, or with the VRC6 beside it.
  for (const auto& [load, expansion] :
       {std::pair<uint16_t, uint8_t>{0x6000, 4}, {0x7ABC, 4}, {0x6000, 5}}) {
    SCOPED_TRACE(load);
    const std::vector<uint8_t> data = Data(9000);
    Load(Place("fds.nsf", Nsf({.load = load, .expansion = expansion}, data)));
    ASSERT_TRUE(machine.loaded);
    EXPECT_TRUE(host_.messages().empty());
    std::vector<uint8_t> expected(static_cast<size_t>(machine.romCapacity), 0);
    std::copy(data.begin(), data.end(), expected.begin() + (load & 0x0FFF));
    EXPECT_TRUE(Image() == expected);
  }
  // The fixture's TearDown leaves the page handlers alone, so the FDS ones are taken out here.
  InstallPageHandlers(0);
}

TEST_F(Loader, ImageOnlyGrowsAndIsClearedForEachFile) {
  const struct {
    size_t dataBytes;
    int32_t capacity;
    size_t allocations;
  } steps[] = {{32768, 32768, 1}, {4096, 32768, 1}, {129, 32768, 1}, {40960, 40960, 2}};
  uint8_t seed = 0;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.dataBytes);
    const uint8_t* before = machine.romImage;
    // A track reset would have pointed the slots into the image.
    for (auto& slot : machine.bankSlots) slot = machine.romImage;
    // A new seed each time means that bytes left over from the last file match neither the new
    // data nor the zeros after it.
    const std::vector<uint8_t> data = Data(step.dataBytes, ++seed);
    Load(Place("grow.nsf", Nsf({}, data)));

    ASSERT_TRUE(machine.loaded);
    EXPECT_EQ(machine.romCapacity, step.capacity);
    EXPECT_EQ(machine.bankCount, step.capacity / 4096);
    EXPECT_EQ(allocationRequests.size(), step.allocations);
    std::vector<uint8_t> expected(static_cast<size_t>(step.capacity), 0);
    std::copy(data.begin(), data.end(), expected.begin());
    EXPECT_TRUE(Image() == expected);
    // The first step has no earlier image, and a reused one keeps its address, so slots pointing
    // into it stay valid.
    if (before && machine.romImage != before) {
      // The old image is gone, so nothing may still point into it.
      for (const uint8_t* slot : machine.bankSlots) EXPECT_EQ(slot, nullptr);
    }
  }
}

// A total of 0 becomes 255 and a start of 0 becomes 1, each with its warning. The current track
// counts from zero, so start 3 gives 2. A start beyond the total is not changed: 10 of 5 is shown
// as such and gives track 9.
TEST_F(Loader, TrackCountsAreRepairedAndShown) {
  struct Case {
    uint8_t total, start;
    std::vector<std::string> warnings;
    std::string display;
    uint8_t currentTrack;
  };
  const Case cases[] = {
      {1, 1, {}, "1 / 1", 0},
      {0, 0, {kZeroTracks, kZeroStart}, "1 / 255", 0},
      {0, 3, {kZeroTracks}, "3 / 255", 2},
      {7, 0, {kZeroStart}, "1 / 7", 0},
      {5, 10, {}, "10 / 5", 9},
      {255, 255, {}, "255 / 255", 254},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.display);
    const std::string path =
        Place("tracks.nsf", Nsf({.totalSongs = c.total, .startingSong = c.start}, Data(64)));
    // No row expects 77, so a load that fails to set the track is noticed.
    machine.currentTrack = 77;
    Load(path);

    EXPECT_EQ(host_.messageTexts(), c.warnings);
    for (const Message& m : host_.messages()) EXPECT_EQ(m.buttons, kOk);
    EXPECT_TRUE(machine.loaded);
    EXPECT_EQ(host_.textHistory(control::kCurrentFile), std::vector<std::string>{path});
    EXPECT_EQ(host_.textHistory(control::kTrackDisplay), std::vector<std::string>{c.display});
    EXPECT_EQ(machine.currentTrack, c.currentTrack);
    EXPECT_EQ(machine.header.totalSongs, c.total ? c.total : 255);
    EXPECT_EQ(machine.header.startingSong, c.start ? c.start : 1);
    EXPECT_EQ(host_.stopCount(), 1);
  }
}

// After a Yes the load goes on with no further message, and the header keeps the file's own
// version number.
TEST_F(Loader, OddVersionLoadsWhenTheUserSaysYes) {
  for (const uint8_t version : {uint8_t{0}, uint8_t{3}, uint8_t{255}}) {
    SCOPED_TRACE(static_cast<int>(version));
    const std::string path = Place("version.nsf", Nsf({.version = version}, Data(10)));
    Load(path, {MessageAnswer::Yes});
    ExpectMessages(host_.messages(), {{kBadVersion, kAsk}});
    EXPECT_TRUE(machine.loaded);
    EXPECT_EQ(machine.header.version, version);
    EXPECT_EQ(host_.text(control::kCurrentFile), path);
  }
}

TEST_F(Loader, WritesTheDriverStubAndInstallsTheFilesHandlers) {
  // The $CC bytes mark the space, so a write past the stub's end would show.
  std::memset(machine.page5, 0xCC, 16);
  Load(Place("vrc6.nsf", Nsf({.expansion = 1}, Data(32))));
  ASSERT_TRUE(machine.loaded);
  EXPECT_EQ(machine.writeHandlers[9], &WriteSoundPort);

  Load(Place("n163.nsf", Nsf({.init = 0x8123, .play = 0xF456, .expansion = 16}, Data(32))));
  ASSERT_TRUE(machine.loaded);
  // The header's addresses stand in the stub low byte first: init $8123 at offset 1 and play $F456
  // at offset 5.
  const uint8_t stub[kDriverStubSize] = {0x20, 0x23, 0x81, 0xF2, 0x20,
                                         0x56, 0xF4, 0x4C, 0x03, 0x50};
  EXPECT_EQ(std::memcmp(machine.page5, stub, sizeof stub), 0);
  for (int offset = kDriverStubSize; offset < 16; ++offset) EXPECT_EQ(machine.page5[offset], 0xCC);
  EXPECT_EQ(machine.expansion, 16);
  // The VRC6 file loaded before had sent page 9 to the sound port. Its handler must be gone, or
  // this file's writes there would still reach the engine.
  EXPECT_EQ(machine.writeHandlers[9], &WriteIgnored) << "the VRC6 routing of the last file";
  EXPECT_EQ(machine.writeHandlers[15], &WriteSoundPort);
  EXPECT_EQ(machine.readHandlers[5], &ReadPage5);
}

TEST_F(Loader, ReloadAfterAFailureRetriesTheSamePath) {
  const std::string path = PathOf("later.nsf");
  Load(path);
  ExpectNothingLoaded();
  WriteFile(path, Nsf({}, Data(100)));
  host_.Clear();
  // Calls LoadNsf directly instead of Load, so the path used is the one the failed attempt left in
  // nsfPath.
  LoadNsf();
  EXPECT_TRUE(machine.loaded);
  EXPECT_EQ(host_.text(control::kCurrentFile), path);
  EXPECT_TRUE(host_.messages().empty());
}

// The image is released before the allocation is tried, so after this
// failure no slot may point at freed memory and no register may map any.
void ExpectBankRegistersMapNothing() {
  InstallPageHandlers(0);
  // Bank 0 exists in any image, so it is the request most likely to map something. With no image,
  // all eight registers must leave their slots null.
  for (uint16_t reg = 0x5FF8; reg <= 0x5FFF; ++reg) WritePage5(reg, 0);
  for (const uint8_t* slot : machine.bankSlots) EXPECT_EQ(slot, nullptr);
  // A null slot reads as 0 and is not followed. Both ends of the ROM range are tried, the first
  // slot and the last.
  EXPECT_EQ(ReadRomBank(0x8000), 0);
  EXPECT_EQ(ReadRomBank(0xFFFF), 0);
}

TEST_F(Loader, FileTooLargeForAnyImageIsAnAllocationFailure) {
  constexpr int64_t kGiB = int64_t{1} << 30;
  // The requests column holds what the allocator should have been asked for. Above
  // kMaxRomImageBytes it is empty: such a size must be turned down before the allocator sees it.
  const struct {
    const char* name;
    int64_t size;
    std::vector<size_t> requests;
  } cases[] = {
      // The largest image a signed 32-bit capacity holds is still asked for.
      {"largest image", 128 + kMaxRomImageBytes, {static_cast<size_t>(kMaxRomImageBytes)}},
      {"one byte more", 128 + kMaxRomImageBytes + 1, {}},
      {"2 GB of data", 128 + 2 * kGiB, {}},
      {"3 GB", 3 * kGiB, {}},
      // 32-bit arithmetic would see 100 data bytes here.
      {"4 GB + 100", 4 * kGiB + 128 + 100, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    allocationFails = false;
    Load(Place("small.nsf", Nsf({}, Data(5000))));
    ASSERT_TRUE(machine.loaded);
    // Each case begins with a live image and slots that point into it, so the checks below prove
    // that both were given up. The small file's own request is then cleared from the record.
    for (auto& slot : machine.bankSlots) slot = machine.romImage;
    allocationRequests.clear();
    allocationFails = true;  // the largest image is asked for, not really allocated

    const std::string path = PathOf("huge.nsf");
    WriteSparseFile(path, HeaderBytes({}), c.size);
    Load(path);
    std::filesystem::remove(path);

    ExpectMessages(host_.messages(), {{kNoMemory, kOk}});
    ExpectNothingLoaded();
    ExpectNoImage();
    EXPECT_EQ(allocationRequests, c.requests);
    ExpectBankRegistersMapNothing();
  }
}

TEST_F(Loader, AllocationFailureLeavesNoImageAndALaterLoadRecovers) {
  Load(Place("first.nsf", Nsf({}, Data(4096))));
  ASSERT_TRUE(machine.loaded);
  for (auto& slot : machine.bankSlots) slot = machine.romImage;

  // Three banks do not fit the one-bank image, so a request must be made and can fail. A file of
  // up to 4096 bytes at this load address would have gone into the old image without one.
  allocationFails = true;
  const std::string bigger = Place("bigger.nsf", Nsf({}, Data(3 * 4096)));
  Load(bigger);
  ExpectMessages(host_.messages(), {{kNoMemory, kOk}});
  ExpectNothingLoaded();
  ExpectNoImage();
  ExpectBankRegistersMapNothing();

  allocationFails = false;
  host_.Clear();
  // The same path again, now with memory to be had. It starts from no image, so the new one has
  // exactly the file's three banks.
  LoadNsf();
  EXPECT_TRUE(machine.loaded);
  EXPECT_EQ(machine.romCapacity, 3 * 4096);
  EXPECT_EQ(machine.bankCount, 3);
  EXPECT_TRUE(host_.messages().empty());
}

struct SharedCase {
  const char* name;
  int expansion;
  // GoogleTest finds this function by argument-dependent lookup and prints the file name for the
  // parameter, where it would otherwise dump the struct's bytes.
  friend void PrintTo(const SharedCase& c, std::ostream* out) { *out << c.name; }
};

// Inherits the Loader fixture, so each shared file also starts without an image and uses the
// watched allocator.
class SharedFile : public Loader, public ::testing::WithParamInterface<SharedCase> {};

TEST_P(SharedFile, LoadsWithItsDataInPlace) {
  const auto [name, expansion] = GetParam();
  BRIMTONE_SHARED_NSF_OR_SKIP(path, name);
  Load(path);
  ASSERT_TRUE(machine.loaded);
  EXPECT_TRUE(host_.messages().empty());
  EXPECT_EQ(machine.expansion, expansion);

  FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  std::vector<uint8_t> bytes(std::filesystem::file_size(path));
  ASSERT_EQ(std::fread(bytes.data(), 1, bytes.size(), file), bytes.size());
  std::fclose(file);
  const size_t offset = Le16(machine.header.loadAddress) & 0x0FFF;
  // Checked before the comparison, which reads this many bytes from the image: the load offset
  // plus the file without its 128-byte header.
  ASSERT_GE(static_cast<size_t>(machine.romCapacity), offset + bytes.size() - 128);
  EXPECT_EQ(std::memcmp(machine.romImage + offset, bytes.data() + 128, bytes.size() - 128), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Files, SharedFile,
    ::testing::Values(SharedCase{"db_apu.nsf", 0}, SharedCase{"db_vrc6.nsf", 1},
                      SharedCase{"db_mmc5.nsf", 8}, SharedCase{"db_n163.nsf", 16},
                      SharedCase{"bhop_saw_vol_test.nsf", 1}, SharedCase{"pently_demo.nsf", 0}),
    [](const ::testing::TestParamInfo<SharedCase>& shared) {
      std::string name = shared.param.name;
      for (char& c : name) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, so
        // db_apu.nsf becomes db_apu_nsf. The cast is needed because isalnum is undefined for
        // negative values, which a plain char can hold.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace brimtone
