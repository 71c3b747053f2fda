/*
 * Writes small NSF and NSFe images to a scratch folder, loads them through the same path-based
 * entry point, and compares what the loader leaves in the global machine, fileInfo and
 * vrc7Instruments with what the image held. A recording host collects the messages and control
 * text, so the tests also pin down what the user is told. Since the results live in globals, the
 * fixture releases the ROM image around each test. The first tests cover NSFe chunks and their
 * errors, and the last two cover metadata that follows the program in a plain NSF.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/file_info.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "machine/rom_image.h"
#include "sound/vrc7/vrc7_chip.h"
#include "support/nsfe_image.h"
#include "support/recording_host.h"
#include "support/test_paths.h"

namespace brimtone {
namespace {

using test::Bytes;
using test::Chunk;
using test::Info;
using test::Le32s;
using test::Nsfe;
using test::Text;

// All five bytes are nonzero, so the program stands out from the zeros that the tests expect in
// the unused part of the image.
const Bytes kProgram = {0xA9, 0x01, 0x60, 0x60, 0x42};

// Arguments are the load, init and play addresses, the PAL/NTSC flags, the expansion bits, the
// song count and the first song counted from 0. Here that means three songs, starting on the
// second.
Bytes PlainInfo() { return Info(0x8000, 0x8000, 0x8003, 0, 0, 3, 1); }

// An NSF header of version `version` with the program and what follows it.
Bytes NsfWith(uint8_t version, uint32_t dataLength, const Bytes& program, const Bytes& after,
              uint8_t flags = 0) {
  // The zero fill matters: it ends the title string and leaves every field not set below at 0.
  Bytes bytes(128, 0);
  std::memcpy(bytes.data(), "NESM\x1A", 5);
  bytes[5] = version;
  bytes[6] = 2;
  bytes[7] = 1;
  // Addresses are little-endian: load and init are 0x8000 and play is 0x8003.
  bytes[8] = 0x00, bytes[9] = 0x80, bytes[10] = 0x00, bytes[11] = 0x80;
  bytes[12] = 0x03, bytes[13] = 0x80;
  std::memcpy(bytes.data() + 0x0E, "Header title", 12);
  bytes[0x6E] = 0x1B, bytes[0x6F] = 0x41;
  bytes[0x7C] = flags;
  // The program length takes 24 bits, low byte first, so 400 is stored as 0x90, 0x01, 0x00. The
  // value is written as given and need not match the program's real size, which lets a test state
  // a length past the end.
  bytes[0x7D] = static_cast<uint8_t>(dataLength);
  bytes[0x7E] = static_cast<uint8_t>(dataLength >> 8);
  bytes[0x7F] = static_cast<uint8_t>(dataLength >> 16);
  bytes.insert(bytes.end(), program.begin(), program.end());
  bytes.insert(bytes.end(), after.begin(), after.end());
  return bytes;
}

class NsfeLoad : public ::testing::Test {
 protected:
  // The machine is global and outlives a test, so it is released before as well as after, and no
  // test starts from an image that another one left.
  void SetUp() override { ReleaseRomImage(); }
  void TearDown() override { ReleaseRomImage(); }

  void Load(const Bytes& bytes, const std::string& name = "file.nsfe") {
    const std::string path = dir_.File(name);
    // The stream is a temporary that is closed at the end of this statement, so the bytes are on
    // disk before LoadPath reads them. Opening it also truncates the file, which lets a loop reuse
    // one name for images of different sizes.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    LoadPath(path);
  }
  void LoadPath(const std::string& path) {
    // LoadNsf takes no argument and finds its file through the global nsfPath, so this must come
    // first. Clearing the host in between means that the recorded messages belong to this load
    // alone.
    std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
    host_.Clear();
    LoadNsf();
  }
  // Copies from the start of the image, which is where the program lies only when the low 12 bits
  // of the load address are 0. Call it only after a successful load.
  Bytes Program(size_t bytes) const { return {machine.romImage, machine.romImage + bytes}; }

  test::RecordingHost host_;
  test::ScratchDir dir_;
};

TEST_F(NsfeLoad, TheInfoChunkFillsTheHeaderAndDataLoadsAtTheLoadAddress) {
  // Twelve bytes of INFO, as some rips have, and chunks in an unusual order.
  Bytes info = Info(0x8123, 0x8456, 0x8789, 0x02, 0x01, 7, 4);
  info.insert(info.end(), {0xEE, 0xEE});
  // The unknown "zzzz" is skipped because its lower-case first letter marks it as optional. "QQQQ"
  // would be refused as an unknown mandatory chunk, and the three stray bytes as a cut header, so
  // a clean load shows that reading stopped at NEND.
  Load(Nsfe({Chunk("INFO", info), Chunk("tlbl", Text("One")), Chunk("DATA", kProgram),
             Chunk("BANK", {0, 1, 2}), Chunk("RATE", {0x10, 0x27, 0x20, 0x4E}),
             Chunk("zzzz", {1, 2, 3}), Chunk("NEND", {9, 9}),
             // Nothing after NEND is read.
             Chunk("QQQQ", {}), Bytes{1, 2, 3}}));
  ASSERT_TRUE(machine.loaded) << ::testing::PrintToString(host_.messageTexts());
  EXPECT_TRUE(host_.messages().empty());
  const NsfHeader& h = machine.header;
  EXPECT_EQ(std::string(h.magic, 4), "NESM");
  EXPECT_EQ(h.version, 1);
  EXPECT_EQ(Le16(h.loadAddress), 0x8123);
  EXPECT_EQ(Le16(h.initAddress), 0x8456);
  EXPECT_EQ(Le16(h.playAddress), 0x8789);
  EXPECT_EQ(h.palNtscFlags, 0x02);
  EXPECT_EQ(h.expansion, 0x01);
  EXPECT_EQ(h.totalSongs, 7);
  EXPECT_EQ(h.startingSong, 5) << "stored from 0";
  // The current track counts from 0, while the header and the display count from 1, so the stored
  // 4 shows as 5.
  EXPECT_EQ(machine.currentTrack.load(), 4);
  EXPECT_EQ(host_.text(control::kTrackDisplay), "5 / 7");
  EXPECT_EQ(Bytes(h.bankInit, h.bankInit + 8), (Bytes{0, 1, 2, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Le16(h.ntscSpeed), 10000);
  EXPECT_EQ(Le16(h.palSpeed), 20000);
  // The low 12 bits of the load address are the offset in the image: 0x8123 puts the program at
  // 0x123.
  EXPECT_EQ(Bytes(machine.romImage + 0x123, machine.romImage + 0x123 + kProgram.size()), kProgram);
  EXPECT_EQ(fileInfo.format, FileInfo::Format::Nsfe);
}

TEST_F(NsfeLoad, BankAndRateBeforeInfoStillCount) {
  // INFO must not reset what earlier chunks set. The bytes 0x10, 0x27 are 0x2710, or 10000, for
  // NTSC; the PAL speed keeps its default.
  Load(Nsfe({Chunk("RATE", {0x10, 0x27}), Chunk("BANK", {0, 5}), Chunk("INFO", PlainInfo()),
             Chunk("DATA", kProgram)}));
  ASSERT_TRUE(machine.loaded);
  EXPECT_EQ(Le16(machine.header.ntscSpeed), 10000);
  EXPECT_EQ(Le16(machine.header.palSpeed), 19997) << "not in a 2-byte RATE";
  EXPECT_EQ(machine.header.bankInit[1], 5);
}

TEST_F(NsfeLoad, WithoutRateOrStartOrNendTheDefaultsHold) {
  const Bytes info = PlainInfo();
  // Nine bytes is the shortest INFO accepted. The cut removes the starting song, which then
  // defaults to the first instead of the second that PlainInfo names.
  Load(Nsfe({Chunk("INFO", Bytes(info.begin(), info.begin() + 9)), Chunk("DATA", kProgram)}));
  ASSERT_TRUE(machine.loaded);
  EXPECT_EQ(Le16(machine.header.ntscSpeed), 16639);
  EXPECT_EQ(Le16(machine.header.palSpeed), 19997);
  EXPECT_EQ(machine.header.startingSong, 1);
  EXPECT_EQ(Program(kProgram.size()), kProgram);
}

TEST_F(NsfeLoad, DescribingChunksFillTheFileRecord) {
  // The lists differ in length on purpose: three times but two fades for three tracks. "psfx" and
  // "plst" hold track numbers from 0, so {1} marks the second track as a sound effect and {2, 0,
  // 2} plays the third track twice.
  const Bytes bytes = Nsfe(
      {Chunk("INFO", PlainInfo()),
       Chunk("auth",
             test::Concat({Text("Game"), Text("Artist"), Text("(c) Firm"), Text("Ripper")})),
       Chunk("tlbl", test::Concat({Text("Intro"), Text(""), Text("Boss")})),
       Chunk("taut", test::Concat({Text("A"), Text("B")})), Chunk("time", Le32s({61000, -1, 5000})),
       Chunk("fade", Le32s({2000, 3000})), Chunk("plst", {2, 0, 2}), Chunk("psfx", {1}),
       Chunk("text", Text("Notes\r\nmore", false)), Chunk("regn", {0x07, 0x01}),
       Chunk("mixe", {0, 0, 0}), Chunk("DATA", kProgram), Chunk("NEND", {})});
  Load(bytes);
  ASSERT_TRUE(machine.loaded);
  EXPECT_EQ(fileInfo.title, "Game");
  EXPECT_EQ(fileInfo.artist, "Artist");
  EXPECT_EQ(fileInfo.copyright, "(c) Firm");
  EXPECT_EQ(fileInfo.ripper, "Ripper");
  EXPECT_EQ(fileInfo.text, "Notes\r\nmore");
  EXPECT_EQ(fileInfo.regions, 0x07);
  EXPECT_EQ(fileInfo.preferredRegion, 1);
  ASSERT_EQ(fileInfo.tracks.size(), 3u);
  const TrackEntry& intro = fileInfo.tracks[0];
  EXPECT_EQ(intro.title, "Intro");
  EXPECT_EQ(intro.author, "A");
  EXPECT_EQ(intro.timeMs, 61000);
  EXPECT_EQ(intro.fadeMs, 2000);
  EXPECT_FALSE(fileInfo.tracks[1].timeMs) << "-1 is no time";
  EXPECT_EQ(fileInfo.tracks[1].fadeMs, 3000);
  EXPECT_TRUE(fileInfo.tracks[1].soundEffect);
  EXPECT_FALSE(fileInfo.tracks[2].fadeMs) << "a missing entry is no fade";
  ASSERT_EQ(fileInfo.playlist.size(), 3u);
  EXPECT_EQ(fileInfo.playlist[0].track, 2);
  EXPECT_EQ(fileInfo.playlist[0].title, "Boss");
  EXPECT_EQ(fileInfo.playlist[1].track, 0);
  // The playlist's first entry is the one that plays first.
  EXPECT_EQ(machine.currentTrack.load(), 2);
  // With a playlist the display shows the position in it, not the track number: track 2 is entry 1
  // of 3.
  EXPECT_EQ(host_.text(control::kTrackDisplay), "1 / 3");
  // The header's title holds the game's, for whatever reads the header.
  EXPECT_STREQ(machine.header.songName, "Game");
}

TEST_F(NsfeLoad, ChunksThatChangePlaybackReachTheMachine) {
  Bytes patches(129, 0);
  // Byte 0 is the chip variant and the other 128 are 16 patches of 8 bytes. Each byte holds its
  // own index, so byte b of patch p must read 1 + 8p + b: 9 for patch 1, byte 0, and 128 for patch
  // 15, byte 7.
  for (int i = 1; i < 129; ++i) patches[i] = static_cast<uint8_t>(i);
  Load(Nsfe({Chunk("INFO", Info(0x8000, 0x8000, 0x8003, 0, 0x02, 1, 0)), Chunk("NSF2", {0x30}),
             Chunk("VRC7", patches), Chunk("DATA", kProgram)}));
  ASSERT_TRUE(machine.loaded);
  EXPECT_EQ(machine.header.version, 2);
  EXPECT_EQ(Nsf2Flags(machine.header), 0x30);
  EXPECT_TRUE(fileInfo.customVrc7Patches);
  EXPECT_EQ(vrc7Instruments[1][0], 9) << "patch 1 is bytes 8-15 of the set";
  EXPECT_EQ(vrc7Instruments[15][7], 128);

  // The next file without a set gets the built-in instruments back.
  Load(Nsfe({Chunk("INFO", PlainInfo()), Chunk("VRC7", {0}), Chunk("DATA", kProgram)}));
  ASSERT_TRUE(machine.loaded);
  EXPECT_EQ(machine.header.version, 1);
  EXPECT_FALSE(fileInfo.customVrc7Patches);
  EXPECT_EQ(std::memcmp(vrc7Instruments[1].data(), vrc7::kInstrumentRom[1], 8), 0);
}

TEST_F(NsfeLoad, BadInputGetsOneMessageAndLeavesNothingLoaded) {
  const std::string prefix = "Error:\nNSFe file cannot be loaded:\n";
  Bytes pastEnd = Nsfe({Chunk("INFO", PlainInfo()), Chunk("DATA", kProgram)});
  // A chunk is a 4-byte length, a 4-byte name and then its data. DATA comes last, so 8 bytes
  // before its data is the low byte of its length, which now claims 64 bytes where 5 remain.
  pastEnd[pastEnd.size() - kProgram.size() - 8] = 0x40;
  const struct {
    const char* name;
    Bytes bytes;
    std::string message;
  } cases[] = {
      {"chunk past the end", pastEnd, prefix + "the \"DATA\" chunk runs past the end of the file."},
      {"DATA before INFO", Nsfe({Chunk("DATA", kProgram), Chunk("INFO", PlainInfo())}),
       prefix + "the DATA chunk comes before the INFO chunk."},
      {"two INFO",
       Nsfe({Chunk("INFO", PlainInfo()), Chunk("INFO", PlainInfo()), Chunk("DATA", kProgram)}),
       prefix + "the file has more than one INFO chunk."},
      {"two DATA",
       Nsfe({Chunk("INFO", PlainInfo()), Chunk("DATA", kProgram), Chunk("DATA", kProgram)}),
       prefix + "the file has more than one DATA chunk."},
      {"short INFO", Nsfe({Chunk("INFO", Bytes(8, 0x80)), Chunk("DATA", kProgram)}),
       prefix + "the INFO chunk is shorter than 9 bytes."},
      {"no DATA", Nsfe({Chunk("INFO", PlainInfo()), Chunk("NEND", {})}),
       prefix + "the file has no DATA chunk."},
      {"no INFO", Nsfe({Chunk("NEND", {})}), prefix + "the file has no INFO chunk."},
      {"unknown mandatory chunk",
       Nsfe({Chunk("INFO", PlainInfo()), Chunk("ABCD", {}), Chunk("DATA", kProgram)}),
       prefix + "the file needs a chunk \"ABCD\" that Brimtone does not know."},
      {"YM2413", Nsfe({Chunk("INFO", PlainInfo()), Chunk("VRC7", {1}), Chunk("DATA", kProgram)}),
       prefix + "the file is for the YM2413, whose instrument set Brimtone does not have."},
      {"VRC7 variant 2",
       Nsfe({Chunk("INFO", PlainInfo()), Chunk("VRC7", {2}), Chunk("DATA", kProgram)}),
       prefix + "the VRC7 chunk names an unknown chip variant 2."},
      {"cut chunk header", Nsfe({Chunk("INFO", PlainInfo()), Bytes{1, 0, 0}}),
       prefix + "the file ends inside a chunk's header."},
      {"load address below $8000",
       Nsfe({Chunk("INFO", Info(0x7FFF, 0x8000, 0x8000, 0, 0, 1, 0)), Chunk("DATA", kProgram)}),
       "Error:\nLoad address is below $8000.\nBrimtone does not support this type of NSF."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.bytes);
    EXPECT_FALSE(machine.loaded);
    // Comparing the whole list also proves that a failure is reported once, with no second message
    // from a later stage.
    EXPECT_EQ(host_.messageTexts(), std::vector<std::string>{c.message});
    EXPECT_EQ(host_.text(control::kTrackDisplay), "-- / --");
    EXPECT_TRUE(fileInfo.tracks.empty());
  }
}

// The starting song is stored from 0, so 255 becomes 256, which wraps to 0 in the header's byte
// and brings up the track zero warning. Both warnings leave the file loaded.
TEST_F(NsfeLoad, TrackCountAndStartGetTheNsfLoadersWarnings) {
  Load(Nsfe({Chunk("INFO", Info(0x8000, 0x8000, 0x8000, 0, 0, 0, 255)), Chunk("DATA", kProgram)}));
  EXPECT_TRUE(machine.loaded);
  EXPECT_EQ(host_.messageTexts(),
            (std::vector<std::string>{
                "Warning:\nNSF has a total of zero tracks!\nBrimtone will assume 255 tracks.",
                "Warning:\nNSF starts on track zero.\nBrimtone will assume to start on track 1."}));
}

// In version 1 the bytes after the stated length count as metadata only if they can be read as
// such; otherwise they belong to the program, giving 4 + 9 = 13 bytes with the junk and 4 + 8 = 12
// with the empty chunk. In version 2 the length is binding and an unreadable rest is ignored,
// unless bit 7 of the flags makes the metadata mandatory, when the load fails. A length of 0 means
// that everything is program.
TEST_F(NsfeLoad, Nsf2HeadersAndMetadataAfterTheProgram) {
  const Bytes program = {1, 2, 3, 4};
  const Bytes meta = test::Concat(
      {Chunk("tlbl", test::Concat({Text("First"), Text("Second")})), Chunk("time", Le32s({1500}))});
  const Bytes junk = {0xFF, 0x00, 0x13, 0x37, 0x01, 0x02, 0x03, 0x04, 0x05};
  const Bytes unknownNeeded = Chunk("QQQQ", {});
  const struct {
    const char* name;
    Bytes file;
    bool loads;
    size_t programBytes;  // loaded from $8000
    bool metadata;
  } cases[] = {
      {"version 2 without metadata", NsfWith(2, 0, program, {}), true, 4, false},
      {"version 2 with metadata", NsfWith(2, 4, program, meta), true, 4, true},
      {"version 2 with metadata ending in NEND",
       NsfWith(2, 4, program, test::Concat({meta, Chunk("NEND", {})})), true, 4, true},
      {"version 1 with metadata", NsfWith(1, 4, program, meta), true, 4, true},
      {"version 1 with junk: all the rest is program", NsfWith(1, 4, program, junk), true, 13,
       false},
      {"version 1 with a length past the end", NsfWith(1, 400, program, {}), true, 4, false},
      {"version 1, unknown mandatory chunk: program", NsfWith(1, 4, program, unknownNeeded), true,
       12, false},
      {"version 2 junk without bit 7: metadata ignored", NsfWith(2, 4, program, junk), true, 4,
       false},
      {"bit 7, junk", NsfWith(2, 4, program, junk, 0x80), false, 0, false},
      {"bit 7, unknown mandatory chunk", NsfWith(2, 4, program, unknownNeeded, 0x80), false, 0,
       false},
      {"bit 7, length past the end", NsfWith(2, 400, program, {}, 0x80), false, 0, false},
      {"bit 7 with readable metadata", NsfWith(2, 4, program, meta, 0x80), true, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Load(c.file, "file.nsf");
    ASSERT_EQ(machine.loaded, c.loads) << ::testing::PrintToString(host_.messageTexts());
    if (!c.loads) {
      ASSERT_EQ(host_.messageTexts().size(), 1u);
      // Only the start of the message is compared, since the reason after it differs from case to
      // case.
      EXPECT_EQ(
          host_.messageTexts()[0].rfind(
              "Error:\nNSF2 file's metadata, which it needs for playback, cannot be read:", 0),
          0u);
      continue;
    }
    EXPECT_TRUE(host_.messages().empty()) << "no version question, no message";
    const Bytes all(c.file.begin() + 128, c.file.end());
    // Zeros are expected in place of the bytes after the program, so metadata or junk copied into
    // the image would fail the comparison.
    const Bytes expected = test::Concat(
        {Bytes(all.begin(), all.begin() + c.programBytes), Bytes(all.size() - c.programBytes, 0)});
    EXPECT_EQ(Program(all.size()), expected);
    EXPECT_EQ(fileInfo.metadata, c.metadata);
    // The metadata has no "auth" chunk, so the title comes from the header in every case that
    // loads.
    EXPECT_EQ(fileInfo.title, "Header title");
    ASSERT_EQ(fileInfo.tracks.size(), 2u);
    EXPECT_EQ(fileInfo.tracks[1].title, c.metadata ? "Second" : "");
    EXPECT_EQ(fileInfo.tracks[0].timeMs.value_or(-1), c.metadata ? 1500 : -1);
  }
}

TEST_F(NsfeLoad, AVersionOneFilesTextSuffixIsMetadata) {
  BRIMTONE_SHARED_NSF_OR_SKIP(path, "nsf_init_y.nsf");
  LoadPath(path);
  ASSERT_TRUE(machine.loaded);
  EXPECT_TRUE(host_.messages().empty());
  EXPECT_TRUE(fileInfo.metadata);
  EXPECT_NE(fileInfo.text.find("test of Y register value"), std::string::npos);
  // The program starts at the low 12 bits of its load address and is 106 bytes long. Every byte
  // from there to the image's capacity must be 0, so any letter of the text suffix loaded as
  // program would lower the count.
  const int end = (Le16(machine.header.loadAddress) & 0x0FFF) + 106;
  EXPECT_EQ(std::count(machine.romImage + end, machine.romImage + machine.romCapacity, 0),
            machine.romCapacity - end)
      << "nothing after the program's 106 bytes is loaded";
}

}  // namespace
}  // namespace brimtone
