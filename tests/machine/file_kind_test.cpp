/*
 * Writes small files into a scratch directory and checks the kind KindOfFile gives each: NSF and
 * NSFe files go by their leading bytes, playlists by the extension. A path that cannot be read as
 * a file must give Unreadable, not Unknown.
 */
#include "machine/file_kind.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/test_paths.h"
#include "tools/nsf_image.h"

namespace brimtone {
namespace {

TEST(FileKind, NsfAndNsfeAreKnownByTheirMagicPlaylistsByTheirName) {
  const test::ScratchDir dir;
  struct Case {
    const char* name;
    std::string bytes;
    FileKind kind;
  };
  // Name and bytes disagree on purpose in several rows: renamed.bin is accepted for its NSFE
  // bytes, while list.txt holds a playlist line and stays Unknown. The zeros are appended as a
  // std::string because a plain literal would end at its first zero byte.
  const Case cases[] = {
      {"tune.nsf", "NESM\x1A\x01" + std::string(200, '\0'), FileKind::Loadable},
      {"TUNE", "NESM\x1A", FileKind::Loadable},  // too short to load, but the loader says so
      {"README.md", "# Notes\n", FileKind::Unknown},
      {"text.nsf", "plain text named as an NSF", FileKind::Unknown},
      {"no-end.nsf", "NESM" + std::string(200, '\0'), FileKind::Unknown},
      {"lower.nsf", "nesm\x1A" + std::string(200, '\0'), FileKind::Unknown},
      {"empty.nsf", "", FileKind::Unknown},
      {"tracks.nsfe", "NSFE" + std::string(40, '\0'), FileKind::Loadable},
      {"renamed.bin", "NSFE", FileKind::Loadable},
      {"text.nsfe", "not chunks", FileKind::Unknown},
      {"game.m3u", "game.nsf::NSF,1,Title\n", FileKind::Loadable},
      {"GAME.M3U", "", FileKind::Loadable},  // the loader says what is wrong with it
      {"list.txt", "game.nsf::NSF,1,Title\n", FileKind::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::WriteFileBytes(dir.File(c.name), c.bytes);
    EXPECT_EQ(KindOfFile(dir.File(c.name)), c.kind);
  }
}

TEST(FileKind, WhatCannotBeReadIsLeftToTheLoader) {
  const test::ScratchDir dir;
  std::filesystem::create_directory(dir.File("folder.nsf"));
  for (const std::string& path : {dir.File("missing.nsf"), dir.File("folder.nsf"), std::string()}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(KindOfFile(path), FileKind::Unreadable);
  }
}

TEST(FileKind, TheRefusalNamesTheFile) {
  const std::string path = "/music/notes \xC3\xA9.txt";
  // The space and the two-byte UTF-8 character must come through unaltered, directly after a line
  // break.
  EXPECT_NE(UnknownKindMessage(path).find("\n" + path), std::string::npos);
}

}  // namespace
}  // namespace brimtone
