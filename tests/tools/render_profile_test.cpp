// brimtone-render --profile on routines of known length: the report, its
// CSV and its SVG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/test_paths.h"
#include "tools/nsf_image.h"
#include "tools/render_fixture.h"
#include "tools/tool_runner.h"

namespace brimtone {
namespace {

using test::ReadFileBytes;
using test::RunRender;
using test::ToolRun;

// The fields stand in the order of the CSV's columns. The start is counted in cycles from the
// beginning of the frame, and returned is 1 or 0; for a call cut off by the end of the render,
// cycles holds what it had used until then.
struct CsvCall {
  long call, frame, start, cycles, returned;
};

// The first line goes to the caller through heading, to be checked there, and each further line
// becomes one call. A malformed line fails the test but is still added, so the number of calls
// remains that of the lines.
std::vector<CsvCall> ReadCsv(const std::string& text, std::string& heading) {
  std::istringstream lines(text);
  std::getline(lines, heading);
  std::vector<CsvCall> calls;
  for (std::string line; std::getline(lines, line);) {
    CsvCall c{};
    char comma[4];
    std::istringstream fields(line);
    fields >> c.call >> comma[0] >> c.frame >> comma[1] >> c.start >> comma[2] >> c.cycles >>
        comma[3] >> c.returned;
    // Reading the last number up to the end of the line sets eofbit, which does not make the
    // stream false; a missing or unreadable field does. The stream has to be tested before peek(),
    // which would itself set failbit at the end. Anything left after the fifth field, such as a
    // sixth column, fails too.
    EXPECT_TRUE(fields && fields.peek() == EOF) << line;
    calls.push_back(c);
  }
  return calls;
}

TEST(RenderProfileTest, RoutinesOfKnownLengthAreCountedExactly) {
  const test::ScratchDir dir;
  const ToolRun run =
      RunRender({test::FixturePath("profile_steady.nsf"), "--frames", "50", "-o", dir.File("a.wav"),
                 "--profile", "--profile-csv", dir.File("calls.csv")});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string& report = run.out;
  // The shares are of the 29781 cycles of a frame: 63 make 0.2% and 1013 make 3.4%. All PLAY calls
  // are equally long, so the minimum, median, percentile and maximum must agree. The texts include
  // their padding, which fixes the column widths for ordinary values.
  for (const char* line : {
           "INIT:          63 cycles    0.2%\n",
           "PLAY calls: 49\n",
           "  minimum     1013 cycles    3.4%\n",
           "  median      1013 cycles    3.4%\n",
           "  99th %      1013 cycles    3.4%\n",
           "  maximum     1013 cycles    3.4%\n",
           "PLAY calls that did not return within their frame: 0\n",
       }) {
    EXPECT_NE(report.find(line), std::string::npos) << line << "in\n" << report;
  }
  std::string heading;
  const std::vector<CsvCall> calls = ReadCsv(ReadFileBytes(dir.File("calls.csv")), heading);
  EXPECT_EQ(heading, "call,frame,start_cycle,cycles,returned");
  ASSERT_EQ(calls.size(), 50u);  // INIT and one PLAY per later frame
  // Call numbers and frames run together because INIT takes frame 0 and each later frame has one
  // PLAY, begun at its first cycle.
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].call, static_cast<long>(i));
    EXPECT_EQ(calls[i].frame, static_cast<long>(i));
    EXPECT_EQ(calls[i].start, 0);
    EXPECT_EQ(calls[i].cycles, i == 0 ? 63 : 1013);
    EXPECT_EQ(calls[i].returned, 1);
  }
  // Counting changes nothing that sounds.
  EXPECT_TRUE(test::SoundFileBytes(dir.File("a.wav")) ==
              test::PlayerBytes(test::FixturePath("profile_steady.nsf"), -1, 50));
}

TEST(RenderProfileTest, AReportFileThatCannotBeWrittenFailsBeforeTheRender) {
  const test::ScratchDir dir;
  // Each option gets a run of its own, so the failure can be put down to that one file.
  for (const char* option : {"--profile-csv", "--profile-svg"}) {
    SCOPED_TRACE(option);
    const ToolRun run = RunRender({test::FixturePath("profile_steady.nsf"), "-o", dir.File("a.wav"),
                                   option, dir.File("no/such.txt")});
    EXPECT_EQ(run.status, 3);
    EXPECT_EQ(run.err.rfind("brimtone-render: cannot write " + dir.File("no/such.txt") + ": ", 0),
              0u)
        << run.err;
    // Checks the order of events: the audio could have been written here, so an empty folder shows
    // that no output was left from a render.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
  }
}

TEST(RenderProfileTest, WithAllEachTrackHasItsReportAndFiles) {
  const test::ScratchDir dir;
  const ToolRun run = RunRender({test::FixturePath("three_tracks.nsf"), "--all", "--frames", "10",
                                 "-o", dir.File("out"), "--profile", "--profile-csv",
                                 dir.File("calls.csv"), "--profile-svg", dir.File("calls.svg")});
  ASSERT_EQ(run.status, 0) << run.err;
  // The track number goes in before the extension, so calls.csv becomes calls.01.csv. Ten frames
  // give ten lines: INIT and nine PLAY calls.
  for (const char* number : {"01", "02", "03"}) {
    SCOPED_TRACE(number);
    std::string heading;
    EXPECT_EQ(
        ReadCsv(ReadFileBytes(dir.File(std::string("calls.") + number + ".csv")), heading).size(),
        10u);
    EXPECT_TRUE(std::filesystem::exists(dir.File(std::string("calls.") + number + ".svg")));
  }
  const size_t first = run.out.find("track 1/3\nBudget: 29781 cycles per call (one frame)\n");
  const size_t last = run.out.find("track 3/3\nBudget: 29781 cycles per call (one frame)\n");
  // Both must be found before they are compared: npos is the largest size_t, so a missing third
  // report would still pass as coming after the first.
  EXPECT_NE(first, std::string::npos) << run.out;
  EXPECT_NE(last, std::string::npos) << run.out;
  EXPECT_LT(first, last);
}

// The same routines with another play speed, and on the PAL machine: the
// calls keep their length, fall where they are due (several in a frame at
// 8333 us) and are measured against their period.
TEST(RenderProfileTest, CallsAtTheFilesOwnRateAreMeasuredAgainstItsPeriod) {
  const test::ScratchDir dir;
  std::string bytes = ReadFileBytes(test::FixturePath("profile_steady.nsf"));
  // The period says when calls are due, while frameCycles is the length of a rendered frame, by
  // which the CSV counts its frames. The two differ in both cases.
  struct Case {
    const char* name;
    std::vector<std::pair<size_t, char>> patches;
    double period;  // cycles
    uint32_t frameCycles;
    const char* budget;
  };
  // The patches go into the NSF header. Bytes 0x6E and 0x6F hold the NTSC play speed in
  // microseconds, low byte first: 0x208D is 8333. Bit 0 of byte 0x7A selects PAL. At 8333 us there
  // are about two calls to a frame; on PAL the period of 33247.5 cycles is longer than the frame
  // of 27665, so some frames have none.
  const Case cases[] = {
      {"8333 us",
       {{0x6E, '\x8D'}, {0x6F, '\x20'}},
       8333 * 1.78977275,
       29781,
       "Budget: 14914.18 cycles per call (one play period)\n"},
      {"PAL", {{0x7A, '\x01'}}, 33247.5, 27665, "Budget: 33247.5 cycles per call (one frame)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh copy for each case, so the patch of one does not carry over into the next.
    std::string patched = bytes;
    for (const auto& [at, value] : c.patches) patched[at] = value;
    test::WriteFileBytes(dir.File("rate.nsf"), patched);
    const ToolRun run = RunRender({dir.File("rate.nsf"), "--frames", "60", "-o", dir.File("a.wav"),
                                   "--profile", "--profile-csv", dir.File("calls.csv")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(c.budget), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("not return within"), std::string::npos) << run.out;
    std::string heading;
    const std::vector<CsvCall> calls = ReadCsv(ReadFileBytes(dir.File("calls.csv")), heading);
    // Makes sure that the loop below meets calls after INIT, whose place depends on the period.
    ASSERT_GT(calls.size(), 2u);
    for (const CsvCall& call : calls) {
      SCOPED_TRACE(call.call);
      EXPECT_EQ(call.cycles, call.call == 0 ? 63 : 1013);
      // Call n is due n periods after INIT, at the first whole cycle.
      const auto due =
          static_cast<long>(std::ceil(static_cast<double>(call.call) * c.period - 1e-6));
      // Frame and start are put together into one count of cycles from the beginning. At 8333 us,
      // call 2 is due at 29828.35 and so begins at 29829, which is cycle 48 of frame 1. The small
      // amount taken off before rounding up keeps a product that should be whole, such as 2 *
      // 33247.5 = 66495, from being pushed to the next cycle by a rounding error.
      EXPECT_EQ(call.frame * static_cast<long>(c.frameCycles) + call.start, due);
    }
    // Despite its name, the number of calls expected in 60 frames: about 119.8 at 8333 us and 49.9
    // on PAL. Whether a call still fits in at either end can shift the count by one.
    const double frames = 60.0 * c.frameCycles / c.period;
    EXPECT_NEAR(static_cast<double>(calls.size()), frames, 1.0);
  }
}

TEST(RenderProfileTest, CallsThatOverrunTheirFrameAreTheSlowestAndCounted) {
  const test::ScratchDir dir;
  const ToolRun run =
      RunRender({test::FixturePath("profile_overrun.nsf"), "--frames", "41", "-o", "-", "--profile",
                 "--profile-csv", dir.File("calls.csv"), "--profile-svg", dir.File("calls.svg")});
  ASSERT_EQ(run.status, 0) << run.err;
  // With the audio on standard output the report goes to standard error.
  const std::string& report = run.err;
  std::string heading;
  const std::vector<CsvCall> calls = ReadCsv(ReadFileBytes(dir.File("calls.csv")), heading);
  // Every third PLAY runs into the next frame, so PLAY restarts a frame late.
  std::vector<long> slow;
  for (const CsvCall& c : calls) {
    if (c.call > 0 && c.call % 3 == 0) slow.push_back(c.call);
    // Checked in both directions: every third PLAY must exceed a frame, and INIT and the other
    // calls must not.
    EXPECT_EQ(c.cycles > 29781, c.call > 0 && c.call % 3 == 0) << c.call;
  }
  // Call 30 begins in frame 39 and returns in the last frame, 40.
  ASSERT_EQ(slow.size(), 10u);
  // Each overrun costs a frame. Nine come before call 30, which puts it in frame 30 + 9 = 39, and
  // it needs the frame after that to return.
  EXPECT_EQ(calls.back().call, 30);
  EXPECT_EQ(calls.back().returned, 1);
  EXPECT_NE(report.find("PLAY calls that did not return within their frame: " +
                        std::to_string(slow.size()) + "\n"),
            std::string::npos)
      << report;
  // The ten slowest are the overruns, in call order.
  const size_t table = report.find("      call     frame    cycles   share\n");
  ASSERT_NE(table, std::string::npos) << report;
  std::istringstream rows(report.substr(table));
  std::string line;
  // The heading of the table, already matched above; the rows follow it directly.
  std::getline(rows, line);
  for (size_t i = 0; i < 10; ++i) {
    ASSERT_TRUE(std::getline(rows, line));
    std::istringstream row(line);
    long call = 0, frame = 0, cycles = 0;
    row >> call >> frame >> cycles;
    EXPECT_EQ(call, slow[i]) << line;
    EXPECT_NE(line.find("overran its frame"), std::string::npos) << line;
    // Looked up by call number, so the table in the report and the CSV must tell the same about
    // each call.
    const auto match = std::find_if(calls.begin(), calls.end(),
                                    [call](const CsvCall& c) { return c.call == call; });
    ASSERT_NE(match, calls.end());
    EXPECT_EQ(frame, match->frame);
    EXPECT_EQ(cycles, match->cycles);
  }

  // The picture is well-formed XML with one point per call and the budget.
  const std::string check = std::string(BRIMTONE_XMLLINT) + " --noout " + dir.File("calls.svg");
  // xmllint ends with 0 when the file parses, and --noout keeps it from printing the document.
  EXPECT_EQ(std::system(check.c_str()), 0);
  const std::string svg = ReadFileBytes(dir.File("calls.svg"));
  const size_t points = svg.find("points=\"");
  ASSERT_NE(points, std::string::npos);
  // The search for the closing quote starts 8 characters on, past the opening quote that belongs
  // to the match. Each point is written as x,y, so the commas count the points, INIT's among them.
  const std::string list = svg.substr(points, svg.find('"', points + 8) - points);
  EXPECT_EQ(std::count(list.begin(), list.end(), ','), static_cast<long>(calls.size()));
  EXPECT_NE(svg.find("id=\"budget\""), std::string::npos);
}

TEST(RenderProfileTest, ACallStillRunningWhenTheRenderEndsIsReportedAsSuch) {
  const test::ScratchDir dir;
  // INIT runs for about 51000 cycles; PLAY hangs in a loop that never ends.
  const ToolRun init =
      RunRender({test::FixturePath("cpu_stub_calls.nsf"), "--frames", "1", "-o", dir.File("a.wav"),
                 "--profile", "--profile-csv", dir.File("init.csv")});
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_NE(init.out.find("(had not returned when the render ended)"), std::string::npos)
      << init.out;
  // The heading with its line break is 39 characters long, so this is all that follows it. The one
  // frame ends before INIT does, hence a whole frame of 29781 cycles and a 0 for returned.
  EXPECT_EQ(ReadFileBytes(dir.File("init.csv")).substr(39), "0,0,0,29781,0\n");

  // The operand is stored low byte first, so 0x01, 0x80 is address 0x8001, where the JMP itself
  // stands, one byte after the RTS.
  test::NsfImage hang{{0x60, 0x4C, 0x01, 0x80}};  // INIT: RTS; PLAY: JMP to itself
  hang.play = 0x8001;
  const ToolRun run = RunRender(
      {hang.WriteTo(dir.File("hang.nsf")), "--frames", "5", "-o", dir.File("b.wav"), "--profile"});
  ASSERT_EQ(run.status, 0) << run.err;
  // INIT takes frame 0 and PLAY begins in frame 1. As it does not return, no further call is made
  // in the remaining frames, and this one also counts as overrunning its frame.
  EXPECT_NE(run.out.find("PLAY calls: 1, 0 returned\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("call 1 (frame 1) had not returned when the render ended"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("did not return within their frame: 1\n"), std::string::npos);
}

// Words of a line with the column at which each ends.
std::vector<std::pair<std::string, size_t>> WordEnds(const std::string& line) {
  // The ends are compared instead of the beginnings because the columns are aligned on the right.
  // An end is the position just after the word, and a blank line gives no words.
  std::vector<std::pair<std::string, size_t>> words;
  for (size_t start = line.find_first_not_of(' '); start != std::string::npos;
       start = line.find_first_not_of(' ', start)) {
    // For the last word the search finds no space and returns npos, which is cut back to the
    // length of the line.
    const size_t end = std::min(line.find(' ', start), line.size());
    words.emplace_back(line.substr(start, end - start), end);
    start = end;
  }
  return words;
}

// A PLAY call that runs for 1199 frames takes more cycles and a larger share
// than the usual widths hold: the columns widen and stay apart, each value
// ending under its heading. The picture's y-axis has its ticks, labelled
// clear of the axis title.
TEST(RenderProfileTest, LargeValuesKeepTheReportsColumnsApartAndTheAxisReadable) {
  const test::ScratchDir dir;
  test::NsfImage hang{{0x60, 0x4C, 0x01, 0x80}};  // INIT: RTS; PLAY: JMP to itself
  hang.play = 0x8001;
  const ToolRun run =
      RunRender({hang.WriteTo(dir.File("hang.nsf")), "--frames", "1200", "-o", dir.File("a.wav"),
                 "--profile", "--profile-svg", dir.File("calls.svg")});
  ASSERT_EQ(run.status, 0) << run.err;
  const size_t table = run.out.find("Slowest PLAY calls");
  ASSERT_NE(table, std::string::npos) << run.out;
  std::istringstream lines(run.out.substr(table));
  std::string title, heading, row;
  ASSERT_TRUE(std::getline(lines, title) && std::getline(lines, heading) &&
              std::getline(lines, row));
  const auto headings = WordEnds(heading);
  const auto values = WordEnds(row);
  ASSERT_EQ(headings.size(), 4u) << heading;
  // Four values and the three words of the note "did not return", which has no heading above it.
  ASSERT_EQ(values.size(), 7u) << row;
  // PLAY runs from frame 1 to the end of frame 1199: 1199 * 29781 = 35707419 cycles, or 1199 times
  // the budget of one frame.
  const char* expected[] = {"1", "1", "35707419", "119900.0%"};
  for (size_t i = 0; i < headings.size(); ++i) {
    EXPECT_EQ(values[i].first, expected[i]) << row;
    EXPECT_EQ(values[i].second, headings[i].second) << heading << "\n" << row;
  }
  // The rest of the row from the end of the share, which also fixes the two spaces that keep the
  // note apart from it.
  EXPECT_EQ(row.substr(values[3].second), "  did not return");

  const std::string check = std::string(BRIMTONE_XMLLINT) + " --noout " + dir.File("calls.svg");
  EXPECT_EQ(std::system(check.c_str()), 0);
  const std::string svg = ReadFileBytes(dir.File("calls.svg"));
  const size_t begin = svg.find("<g id=\"y-ticks\">");
  ASSERT_NE(begin, std::string::npos) << svg;
  // Cut at the first closing tag after the group begins, so that lines and texts elsewhere in the
  // picture are not taken for ticks.
  const std::string ticks = svg.substr(begin, svg.find("</g>", begin) - begin);
  const std::regex tick(
      "<line x1=\"(\\d+)\" y1=\"([\\d.]+)\" x2=\"(\\d+)\"[^>]*/>\\n"
      "<text x=\"(\\d+)\" y=\"([\\d.]+)\" text-anchor=\"end\">([^<]*)</text>");
  std::vector<std::string> labels;
  // Larger than any y in the picture, so the first tick passes. In SVG y grows downwards, so ticks
  // that go up the axis have falling values.
  double lastY = 1e9;
  for (std::sregex_iterator it(ticks.begin(), ticks.end(), tick), end; it != end; ++it) {
    const std::smatch& m = *it;
    labels.push_back(m[6]);
    const double y = std::stod(m[2]);
    EXPECT_LT(y, lastY) << "ticks go up the axis";
    lastY = y;
    EXPECT_LT(std::stoi(m[1]), std::stoi(m[3])) << "a tick mark left of the axis";
    // The label ends left of its tick and, at 7 units a character of the
    // 12-unit font, starts right of the rotated axis title (x 18).
    const int x = std::stoi(m[4]);
    EXPECT_LT(x, std::stoi(m[1]));
    // The label is anchored at its end, so it begins its own width to the left of x. For "10M"
    // that is 21 units, and x must exceed 45 to clear the title, which reaches 6 units, half its
    // font size, to either side of 18.
    EXPECT_GT(x - 7 * static_cast<int>(m[6].length()), 18 + 6) << m[6];
  }
  // Also fails if the pattern matched nothing, in which case the loop above would have checked
  // nothing. The steps of ten million stop below the longest call of 35.7 million cycles.
  EXPECT_EQ(labels, (std::vector<std::string>{"0", "10M", "20M", "30M"})) << ticks;
  // Ties the 18 used above to the place where the title is really drawn.
  EXPECT_NE(svg.find("rotate(-90 18 "), std::string::npos);
}

}  // namespace
}  // namespace brimtone
