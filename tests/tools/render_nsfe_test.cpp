// NSFe files, NSF2 metadata and M3U playlists in brimtone-render: what
// they play, how long, and what --info and --all make of their metadata.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/nsfe_image.h"
#include "support/test_paths.h"
#include "tools/nsf_image.h"
#include "tools/render_fixture.h"
#include "tools/tool_runner.h"

namespace brimtone {
namespace {

using test::Bytes;
using test::PlayerBytes;

std::string AsString(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The log with the file's own name taken out, which is all two logs of the
// same calls may differ in.
std::string LogWithout(const std::string& path, const std::string& name) {
  std::string log = test::ReadFileBytes(path);
  for (size_t at; (at = log.find(name)) != std::string::npos;) log.replace(at, name.size(), "FILE");
  return log;
}

TEST(RenderNsfeTest, AnNsfeOfAnNsfsFieldsPlaysAndTracesExactlyAsTheNsf) {
  BRIMTONE_SHARED_NSF_OR_SKIP(manifest, "MANIFEST.md");
  test::ScratchDir dir;
  int files = 0;
  for (const auto& item :
       std::filesystem::directory_iterator(std::filesystem::path(manifest).parent_path())) {
    if (item.path().extension() != ".nsf") continue;
    const std::string nsfBytes = test::ReadFileBytes(item.path().string());
    if (nsfBytes.size() <= 128 || nsfBytes[5] != 1) continue;
    SCOPED_TRACE(item.path().filename().string());
    ++files;
    const Bytes nsf(nsfBytes.begin(), nsfBytes.end());
    const std::string nsfePath = dir.File(item.path().stem().string() + ".nsfe");
    test::WriteFileBytes(nsfePath, AsString(test::NsfeFromNsf(nsf)));
    const int tracks = std::min<int>(nsf[6], 2);
    for (int track = 0; track < tracks; ++track) {
      const std::string nsfLog = dir.File("nsf.log"), nsfeLog = dir.File("nsfe.log");
      const std::string expected = PlayerBytes(item.path().string(), track, 90, nsfLog, 0, 3);
      const std::string actual = PlayerBytes(nsfePath, track, 90, nsfeLog, 0, 3);
      ASSERT_NE(expected.rfind("reference failed", 0), 0u) << expected;
      EXPECT_EQ(actual.size(), expected.size()) << "track " << track;
      EXPECT_TRUE(actual == expected) << "track " << track;
      EXPECT_EQ(LogWithout(nsfeLog, nsfePath), LogWithout(nsfLog, item.path().string()))
          << "track " << track;
    }
  }
  EXPECT_GT(files, 0);
}

}  // namespace
}  // namespace brimtone
