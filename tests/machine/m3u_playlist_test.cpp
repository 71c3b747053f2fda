/*
 * Takes a playlist from text to path: lines become entries, time fields become milliseconds, and
 * the file an entry names is looked up on disk. The first two tests work on strings alone, while
 * the third builds a small folder tree in a scratch directory.
 */
#include "machine/m3u_playlist.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/test_paths.h"

namespace brimtone {
namespace {

TEST(M3uPlaylist, ReadsEachFieldOfAnNsfLine) {
  // Four of the ten lines survive. The comment, the blank line, the other kind, track 0, track x
  // and the plain line are dropped without stopping the parse. The last line shows that "nsf"
  // matches in lower case and that no final newline is needed.
  const std::vector<M3uEntry> entries = ParseM3u(
      "# comment\r\n"
      "\r\n"
      "game.nsf::NSF,3,Boss\\, part 1,1:02:03,,0:05.5,2\r\n"
      "game.nsf::NSF,$0A,Ending \\\\ credits,2:30.250,1:00-,3\n"
      "game.nsf::NSF,1\n"
      "song.ogg::OGG,1,Other kind\n"
      "game.nsf::NSF,0,Track zero is not 1-based\n"
      "game.nsf::NSF,x,Unreadable track\n"
      "plain line\n"
      "sub\\dir\\other.nsfe::nsf,256,Last,90");
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0].file, "game.nsf");
  EXPECT_EQ(entries[0].track, 2) << "decimal tracks count from 1";
  EXPECT_EQ(entries[0].title, "Boss, part 1");
  EXPECT_EQ(entries[0].timeMs, 3723000);
  EXPECT_EQ(entries[0].loop, "");
  EXPECT_EQ(entries[0].fadeMs, 5500);
  EXPECT_EQ(entries[0].loopCount, 2);
  EXPECT_EQ(entries[1].track, 10) << "$hex tracks count from 0";
  EXPECT_EQ(entries[1].title, "Ending \\ credits");
  EXPECT_EQ(entries[1].timeMs, 150250);
  EXPECT_EQ(entries[1].loop, "1:00-");
  EXPECT_EQ(entries[1].fadeMs, 3000);
  EXPECT_EQ(entries[2].track, 0);
  EXPECT_EQ(entries[2].title, "");
  EXPECT_FALSE(entries[2].timeMs);
  EXPECT_FALSE(entries[2].fadeMs);
  EXPECT_FALSE(entries[2].loopCount);
  EXPECT_EQ(entries[3].file, "sub\\dir\\other.nsfe");
  EXPECT_EQ(entries[3].track, 255);
  EXPECT_EQ(entries[3].timeMs, 90000);
}

TEST(M3uPlaylist, TimesInEveryForm) {
  // Fraction digits count by place, so "3.07" is 3070 and "0:05.5" is 5500. An empty part, a
  // fourth part or a fourth fraction digit gives no value at all, not 0.
  const struct {
    const char* text;
    std::optional<int32_t> ms;
  } cases[] = {
      {"45", 45000},        {"1:05", 65000},           {"1:02:03", 3723000},
      {"2:30.250", 150250}, {"0:05.5", 5500},          {"3.07", 3070},
      {"", std::nullopt},   {"1:2:3:4", std::nullopt}, {"a:00", std::nullopt},
      {"1:", std::nullopt}, {"1.2345", std::nullopt},  {" 12 ", 12000},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseM3uTime(c.text), c.ms) << c.text;
}

TEST(M3uPlaylist, FindsTheFileItNames) {
  test::ScratchDir dir;
  std::filesystem::create_directories(dir.File("Sub"));
  std::ofstream(dir.File("Sub/Game.NSF")) << "x";
  // The playlist itself is never written, so only its path can decide the folder.
  const std::string playlist = dir.File("list.m3u");
  EXPECT_EQ(ResolvePlaylistFile(playlist, "Sub\\Game.NSF"), dir.File("Sub/Game.NSF"));
  EXPECT_EQ(ResolvePlaylistFile(playlist, "Sub/game.nsf"), dir.File("Sub/Game.NSF"))
      << "a name that differs only in letter case";
  EXPECT_EQ(ResolvePlaylistFile(playlist, "sub\\GAME.nsf"), dir.File("Sub/Game.NSF"))
      << "its folder's case too";
  // A file that does not exist still yields the joined path.
  EXPECT_EQ(ResolvePlaylistFile(playlist, "Sub/missing.nsf"), dir.File("Sub/missing.nsf"));
  EXPECT_EQ(ResolvePlaylistFile(playlist, dir.File("Sub/Game.NSF")), dir.File("Sub/Game.NSF"));
  EXPECT_TRUE(IsPlaylistPath("a/B.M3U"));
  EXPECT_FALSE(IsPlaylistPath("a/b.nsf"));
}

}  // namespace
}  // namespace brimtone
