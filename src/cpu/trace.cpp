#include "cpu/trace.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cpu/cpu_tables.h"
#include "cpu/trace_tables.h"
#include "machine/machine_state.h"

namespace brimtone {
namespace {

constexpr int kContextWidth = 16;

// Writes the 16-character context column into out (17 bytes with the NUL).
void FormatContext(char* out, const TraceContext& t) {
  const unsigned ea = t.effectiveAddress;
  const unsigned ea8 = ea & 0xFF;
  const unsigned operand = t.operand;
  // Masking to the low byte keeps %02X at two digits; a third digit would push the column past its
  // 16 characters and snprintf would cut the end off.
  const unsigned operand8 = operand & 0xFF;
  const unsigned value = t.value;
  const size_t size = kContextWidth + 1;
  switch (ContextFormatTable[t.opcode]) {
    case kContextIndexedIndirect:
      std::snprintf(out, size, "(%02X,X) [%04X=%02X]", operand8, ea, value);
      break;
    case kContextIndirectIndexed:
      std::snprintf(out, size, "(%02X),Y [%04X=%02X]", operand8, ea, value);
      break;
    case kContextIndirect:
      std::snprintf(out, size, "(%04X)    [%04X]", operand, ea);
      break;
    case kContextZeroPage:
      std::snprintf(out, size, "%02X          [%02X]", ea8, value);
      break;
    case kContextZeroPageX:
      std::snprintf(out, size, "%02X,X   [%04X=%02X]", operand8, ea, value);
      break;
    case kContextZeroPageY:
      std::snprintf(out, size, "%02X,Y   [%04X=%02X]", operand8, ea, value);
      break;
    case kContextAbsolute:
      std::snprintf(out, size, "%04X        [%02X]", ea, value);
      break;
    case kContextAbsoluteX:
      std::snprintf(out, size, "%04X,X [%04X=%02X]", operand, ea, value);
      break;
    case kContextAbsoluteY:
      std::snprintf(out, size, "%04X,Y [%04X=%02X]", operand, ea, value);
      break;
    case kContextAccumulator:
      std::snprintf(out, size, "A               ");
      break;
    case kContextImmediate:
      std::snprintf(out, size, "#%02X             ", value);
      break;
    case kContextRelative:
      // The first number comes from value, not operand, and the bracket holds the address alone: 2
      // + 8 + 6 = 16 characters.
      std::snprintf(out, size, "%02X        [%04X]", value, ea);
      break;
    // Implied instructions print blanks, so that the register columns still line up.
    default:
      std::snprintf(out, size, "                ");
      break;
  }
}

char FlagChar(uint8_t p, uint8_t flag, char letter) { return (p & flag) != 0 ? letter : '.'; }

bool writeFailed = false;
int writeError = 0;

void WriteLog(const char* bytes, size_t count) {
  FILE* const file = machine.traceFile;
  if (file == nullptr || std::fwrite(bytes, 1, count, file) == count) return;
  writeError = errno;
  std::fclose(file);
  machine.traceFile = nullptr;
  writeFailed = true;
}

}  // namespace

void TraceInstruction() {
  if (machine.traceFile == nullptr) return;
  const TraceContext& t = machine.trace;
  char context[kContextWidth + 1];
  FormatContext(context, t);
  const uint8_t p = machine.p;
  // A full line is 59 characters, as wide as the header's ruler, plus CR and LF: 61 bytes, so
  // nothing is cut. This relies on five-character mnemonics and the 16-character context.
  char line[96];
  const int length = std::snprintf(
      line, sizeof line, "%04X   %02X   %s  %s  %02X %02X %02X  [%c%c%c%c%c]   %02X\r\n",
      unsigned{machine.instructionPc}, unsigned{t.opcode}, MnemonicTable[t.opcode], context,
      unsigned{machine.a}, unsigned{machine.x}, unsigned{machine.y}, FlagChar(p, kFlagN, 'N'),
      FlagChar(p, kFlagV, 'V'), FlagChar(p, kFlagI, 'I'), FlagChar(p, kFlagZ, 'Z'),
      FlagChar(p, kFlagC, 'C'), unsigned{machine.sp});
  if (length > 0) WriteLog(line, static_cast<size_t>(length));
}

void TraceInterrupt(const char* name, uint16_t from, uint16_t vector) {
  if (machine.traceFile == nullptr) return;
  const uint8_t p = machine.p;
  char line[96];
  const int length =
      std::snprintf(line, sizeof line,
                    "%04X   --   %s  (%04X)    [%04X]  %02X %02X %02X  [%c%c%c%c%c]   %02X\r\n",
                    unsigned{from}, name, unsigned{vector}, unsigned{machine.pc},
                    unsigned{machine.a}, unsigned{machine.x}, unsigned{machine.y},
                    FlagChar(p, kFlagN, 'N'), FlagChar(p, kFlagV, 'V'), FlagChar(p, kFlagI, 'I'),
                    FlagChar(p, kFlagZ, 'Z'), FlagChar(p, kFlagC, 'C'), unsigned{machine.sp});
  if (length > 0) WriteLog(line, static_cast<size_t>(length));
}

void TraceWriteHeader(const char* path, int track, int32_t call) {
  if (machine.traceFile == nullptr) return;
  // The path goes out as it is, whatever its length or characters.
  const char opening[] = "\r\n\r\n\r\nTrace file:  ";
  // The minus one leaves out the array's terminating zero, which would otherwise land in the log.
  WriteLog(opening, sizeof opening - 1);
  if (path != nullptr) WriteLog(path, std::strlen(path));
  char rest[256];
  const int length =
      std::snprintf(rest, sizeof rest,
                    "\r\nTrack Number %d, Call number %d\r\n\r\n"
                    "PC     Instr.      Context            A  X  Y  Status    SP\r\n"
                    "===========================================================\r\n",
                    track, static_cast<int>(call));
  if (length > 0) WriteLog(rest, static_cast<size_t>(length));
}

void TraceCloseLog() {
  FILE* const file = machine.traceFile;
  if (file == nullptr) return;
  machine.traceFile = nullptr;
  if (std::fclose(file) != 0) {
    writeError = errno;
    writeFailed = true;
  }
}

int TraceWriteError() { return writeError; }

// Reading also clears the flag, so one failure is reported once.
bool TraceTakeWriteFailure() {
  const bool failed = writeFailed;
  writeFailed = false;
  return failed;
}

}  // namespace brimtone
