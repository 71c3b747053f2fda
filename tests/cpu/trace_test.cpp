// The trace log's text, byte for byte.
#include "cpu/trace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cpu/cpu_fixture.h"

namespace brimtone::test {
namespace {

// Points machine.traceFile at a temporary file for the test's lifetime.
class TraceCapture {
 public:
  // std::tmpfile opens in binary update mode, so the CR LF pairs come back unchanged, and the file
  // is deleted when it is closed. Tests build the capture after placing their code, just before
  // the run they want to read.
  TraceCapture() : file_(std::tmpfile()) { machine.traceFile = file_; }
  // The machine lets go of the stream before it is closed, so it is not left holding a dead FILE.
  ~TraceCapture() {
    machine.traceFile = nullptr;
    if (file_ != nullptr) std::fclose(file_);
  }
  // A copy would close the same FILE a second time.
  TraceCapture(const TraceCapture&) = delete;
  TraceCapture& operator=(const TraceCapture&) = delete;

  // C requires repositioning between writing and reading one stream, so the rewind is needed for
  // more than going back to the start.
  std::string Text() const {
    std::fflush(file_);
    std::rewind(file_);
    std::string text;
    char chunk[512];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) text.append(chunk, n);
    return text;
  }

 private:
  FILE* file_;
};

// The last line gets its CR LF too, so a log that lacks the final line end does not match. An
// empty string stands for a blank line.
std::string Lines(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) text.append(line).append("\r\n");
  return text;
}

class Trace : public FlatBusTest {};

TEST_F(Trace, TracedPlayCallMatchesTheReferenceLog) {
  // The bytes are JSR $8000, an $F2 stop at $5003, JSR $8010 at $5004 and JMP $5003 at $5007.
  // Starting at $5004 runs the second call and then jumps back to the stop.
  Place(0x5000, {0x20, 0x00, 0x80, 0xF2, 0x20, 0x10, 0x80, 0x4C, 0x03, 0x50});
  Place(0x8010, {
                    0xA9, 0x0F,        // LDA #$0F
                    0x8D, 0x15, 0x40,  // STA $4015
                    0xB5, 0x00,        // LDA $00,X
                    0xD0, 0x03,        // BNE $801C
                    0x00, 0x00, 0x00,  //
                    0x60,              // RTS
                });
  // Must be non-zero: LDA $00,X then clears Z and BNE is taken to $8019 + 3 = $801C. With zero the
  // CPU would fall into the 00 bytes, which are BRK.
  machine.ram[0] = 0x3C;
  SetRegs({.p = 0x04});
  machine.pc = 0x5004;

  TraceCapture capture;
  TraceWriteHeader("D:\\nsf\\tune.nsf", 0, 1);
  CpuRun(29781);

  EXPECT_EQ(machine.haltState, RoutineDone);
  // PC is the instruction's own address, but the registers are those after it ran: JSR pushes two
  // bytes and already shows FD, and RTS shows FF again. A store shows the byte written, a branch
  // its target.
  EXPECT_EQ(capture.Text(), Lines({
                                "",
                                "",
                                "",
                                "Trace file:  D:\\nsf\\tune.nsf",
                                "Track Number 0, Call number 1",
                                "",
                                "PC     Instr.      Context            A  X  Y  Status    SP",
                                "===========================================================",
                                "5004   20    JSR   8010        [00]  00 00 00  [..I..]   FD",
                                "8010   A9    LDA   #0F               0F 00 00  [..I..]   FD",
                                "8012   8D    STA   4015        [0F]  0F 00 00  [..I..]   FD",
                                "8015   B5    LDA   00,X   [0000=3C]  3C 00 00  [..I..]   FD",
                                "8017   D0    BNE   03        [801C]  3C 00 00  [..I..]   FD",
                                "801C   60    RTS                     3C 00 00  [..I..]   FF",
                                "5007   4C    JMP   5003        [00]  3C 00 00  [..I..]   FF",
                                "5003   F2   (HLT)                    3C 00 00  [..I..]   FF",
                            }));
}

TEST_F(Trace, ContextColumnFollowsTheAddressingMode) {
  // Plain zero page shows the value alone; indexed operands show the effective address too. LDA
  // FF,X with X = 2 wraps within page zero to $0001, and JMP ($60FF) takes its high byte from
  // $6000, giving $1234. INC shows its result 80, not the 7F it read. BEQ prints its target, $8002
  // - 2 = $8000, though Z is clear and the branch is not taken.
  const struct {
    std::vector<uint8_t> code;
    Regs regs;
    std::vector<Byte> memory;
    const char* line;
  } cases[] = {
      {{0xEA}, {}, {}, "8000   EA    NOP                     00 00 00  [.....]   FF"},
      {{0x1A}, {}, {}, "8000   1A   (NOP)                    00 00 00  [.....]   FF"},
      {{0x0A}, {.a = 0x40}, {}, "8000   0A    ASL   A                 80 00 00  [N....]   FF"},
      {{0xA9, 0x42}, {}, {}, "8000   A9    LDA   #42               42 00 00  [.....]   FF"},
      {{0xA5, 0x10},
       {},
       {{0x0010, 0x55}},
       "8000   A5    LDA   10          [55]  55 00 00  [.....]   FF"},
      {{0xB5, 0xFF},
       {.x = 2},
       {{0x0001, 0x7A}},
       "8000   B5    LDA   FF,X   [0001=7A]  7A 02 00  [.....]   FF"},
      {{0xB6, 0x10},
       {.y = 1},
       {{0x0011, 0x9C}},
       "8000   B6    LDX   10,Y   [0011=9C]  00 9C 01  [N....]   FF"},
      {{0xBD, 0xF0, 0x62},
       {.x = 0x10},
       {{0x6300, 0x5A}},
       "8000   BD    LDA   62F0,X [6300=5A]  5A 10 00  [.....]   FF"},
      {{0x99, 0x00, 0x62},
       {.a = 0xAB, .y = 0x0F},
       {},
       "8000   99    STA   6200,Y [620F=AB]  AB 00 0F  [.....]   FF"},
      {{0xA1, 0x20},
       {.x = 4},
       {{0x0024, 0x34}, {0x0025, 0x62}, {0x6234, 0x99}},
       "8000   A1    LDA   (20,X) [6234=99]  99 04 00  [N....]   FF"},
      {{0x91, 0x20},
       {.a = 0x01, .y = 0x10},
       {{0x0020, 0xF0}, {0x0021, 0x62}},
       "8000   91    STA   (20),Y [6300=01]  01 00 10  [.....]   FF"},
      {{0x6C, 0xFF, 0x60},
       {},
       {{0x60FF, 0x34}, {0x6000, 0x12}},
       "8000   6C    JMP   (60FF)    [1234]  00 00 00  [.....]   FF"},
      {{0xF0, 0xFE}, {}, {}, "8000   F0    BEQ   FE        [8000]  00 00 00  [.....]   FF"},
      {{0xE6, 0x10},
       {},
       {{0x0010, 0x7F}},
       "8000   E6    INC   10          [80]  00 00 00  [N....]   FF"},
      {{0xA7, 0x10},
       {},
       {{0x0010, 0x00}},
       "8000   A7   (LAX)  10          [00]  00 00 00  [...Z.]   FF"},
  };
  for (const auto& c : cases) {
    Reset();
    Place(0x8000, c.code);
    Place(c.memory);
    SetRegs(c.regs);
    // A new file for each case, so the text compared is one line.
    TraceCapture capture;
    Step();
    EXPECT_EQ(capture.Text(), Lines({c.line}));
  }
}

TEST_F(Trace, FlagsShowNVIZCOnly) {
  const struct {
    uint8_t pulled;
    const char* flags;
  } cases[] = {{0xFF, "[NVIZC]"}, {0x00, "[.....]"}, {0x3C, "[..I..]"}, {0x83, "[N..ZC]"}};
  for (const auto& c : cases) {
    Reset();
    Place(0x8000, {0x28});  // PLP
    machine.ram[0x1FF] = c.pulled;
    // PLP raises SP before it reads, so it pulls from $1FF and ends at FF.
    machine.sp = 0xFE;
    TraceCapture capture;
    Step();
    const std::string expected =
        std::string("8000   28    PLP                     00 00 00  ") + c.flags + "   FF\r\n";
    EXPECT_EQ(capture.Text(), expected);
  }
}

TEST_F(Trace, StoppingInstructionsAreWrittenBeforeTheRunReturns) {
  Place(0x8000, {0x00});  // BRK into $9000, which holds zero
  Place(0xFFFE, {0x00, 0x90});
  {
    // The block ends this capture before the second one is built, as both set and clear
    // machine.traceFile.
    TraceCapture capture;
    CpuRun(1000);
    EXPECT_EQ(machine.haltState, Jammed);
    // BRK pushes three bytes, FF to FC, and sets I. The BRK at $9000 adds no line of its own.
    EXPECT_EQ(capture.Text(),
              Lines({"8000   00    BRK                     00 00 00  [..I..]   FC"}));
  }
  Reset();
  Place(0x8000, {0x02});
  TraceCapture capture;
  CpuRun(1000);
  // $02 ends as Jammed, while $F2 at $5003 in the first test ended as RoutineDone; both print as
  // (HLT).
  EXPECT_EQ(machine.haltState, Jammed);
  EXPECT_EQ(capture.Text(), Lines({"8000   02   (HLT)                    00 00 00  [.....]   FF"}));
}

TEST_F(Trace, SkippedOperandsLeaveTheEarlierFields) {
  Place(0x8000, {0xA9, 0x42, 0x80, 0x99});  // LDA #$42; SKB #$99
  TraceCapture capture;
  CpuRun(4);
  // SKB does not read its operand, so the column repeats the 42 that LDA left, not 99.
  EXPECT_EQ(capture.Text(), Lines({
                                "8000   A9    LDA   #42               42 00 00  [.....]   FF",
                                "8002   80   (SKB)  #42               42 00 00  [.....]   FF",
                            }));
}

TEST_F(Trace, HeaderWritesThePathAsItIs) {
  TraceCapture capture;
  // The percent signs show that the path is printed as data and not used as a format.
  TraceWriteHeader("/music/100%s %d.nsf", 12, 345);
  EXPECT_EQ(capture.Text(), Lines({
                                "",
                                "",
                                "",
                                "Trace file:  /music/100%s %d.nsf",
                                "Track Number 12, Call number 345",
                                "",
                                "PC     Instr.      Context            A  X  Y  Status    SP",
                                "===========================================================",
                            }));
}

TEST_F(Trace, LinesContinueAcrossRuns) {
  Place(0x8000, {0xEA, 0xEA});
  TraceCapture capture;
  CpuRun(2);
  // This run adds one two-cycle NOP, not two: the argument is the cycle count to reach, not an
  // amount to add.
  CpuRun(4);
  EXPECT_EQ(capture.Text(), Lines({
                                "8000   EA    NOP                     00 00 00  [.....]   FF",
                                "8001   EA    NOP                     00 00 00  [.....]   FF",
                            }));
}

}  // namespace
}  // namespace brimtone::test
