#include "header_info.h"

#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <vector>

#include "play_rate.h"

namespace brimtone::render {
namespace {

struct ChipBit {
  uint8_t bit;
  const char* name;
};
constexpr ChipBit kChips[] = {{0x01, "VRC6"},        {0x02, "VRC7"},       {0x04, "FDS"},
                              {0x08, "MMC5"},        {0x10, "Namco 163"},  {0x20, "Sunsoft 5B"},
                              {0x40, "unknown $40"}, {0x80, "unknown $80"}};

std::vector<std::string> ChipNames(uint8_t expansion) {
  std::vector<std::string> names;
  for (const ChipBit& chip : kChips) {
    if (expansion & chip.bit) names.emplace_back(chip.name);
  }
  return names;
}

// What the engine makes of the byte: one chip plays its voices; several
// chips, or a bit of no known chip, leave the 2A03 alone.
std::string ChipNote(uint8_t expansion) {
  constexpr uint8_t kUnknownBits = 0xC0;
  const uint8_t known = expansion & static_cast<uint8_t>(~kUnknownBits);
  constexpr const char* kOnly2A03 = ": Brimtone plays only the 2A03";
  if ((known & (known - 1)) != 0) return std::string("several chips") + kOnly2A03;
  if ((expansion & kUnknownBits) == kUnknownBits) return std::string("unknown bits") + kOnly2A03;
  if ((expansion & kUnknownBits) != 0) return std::string("an unknown bit") + kOnly2A03;
  return {};
}

bool BankSwitched(const NsfHeader& header) {
  for (const uint8_t bank : header.bankInit) {
    if (bank != 0) return true;
  }
  return false;
}

std::string Region(uint8_t flags) {
  if (flags & 0x02) return "NTSC and PAL";
  return (flags & 0x01) ? "PAL" : "NTSC";
}

std::string Hex16(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "$%04X", value);
  return text;
}

std::string Speed(uint16_t microseconds) {
  if (microseconds == 0) return "0 (not set)";
  char text[48];
  std::snprintf(text, sizeof text, "%u us (%.4f Hz)", microseconds, 1e6 / microseconds);
  return text;
}

// A count the loader replaced is shown with what the file holds.
std::string Replaced(unsigned used, unsigned stored) {
  std::string text = std::to_string(used);
  if (used != stored) text += " (stored as " + std::to_string(stored) + ")";
  return text;
}

}  // namespace

std::string EscapedText(const char (&field)[32]) {
  std::string text;
  for (const char c : field) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0) break;
    if (byte == '\\') {
      text += "\\\\";
    } else if (byte >= 0x20 && byte < 0x7F) {
      text += c;
    } else {
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      text += escape;
    }
  }
  return text;
}

std::string HeaderInfoText(const NsfHeader& stored, const NsfHeader& loaded) {
  const PlayRate rate = PlayRateFor(loaded);
  std::string text;
  auto line = [&text](const char* name, const std::string& value) {
    char label[24];
    std::snprintf(label, sizeof label, "%-16s", name);
    text += label + value + "\n";
  };
  line("Title:", EscapedText(stored.songName));
  line("Artist:", EscapedText(stored.artist));
  line("Copyright:", EscapedText(stored.rightsHolder));
  line("Version:", std::to_string(stored.version));
  line("Tracks:", Replaced(loaded.totalSongs, stored.totalSongs));
  line("Starting track:", Replaced(loaded.startingSong, stored.startingSong));
  line("Load address:", Hex16(Le16(stored.loadAddress)));
  line("Init address:", Hex16(Le16(stored.initAddress)));
  line("Play address:", Hex16(Le16(stored.playAddress)));
  std::string chips;
  for (const std::string& name : ChipNames(stored.expansion)) {
    chips += (chips.empty() ? "" : ", ") + name;
  }
  if (chips.empty()) chips = "none";
  if (const std::string note = ChipNote(stored.expansion); !note.empty()) {
    chips += " (" + note + ")";
  }
  line("Expansion:", chips);
  std::string banks = "no";
  if (BankSwitched(stored)) {
    banks = "yes, initial banks";
    for (const uint8_t bank : stored.bankInit) {
      char number[8];
      std::snprintf(number, sizeof number, " %02X", bank);
      banks += number;
    }
  }
  line("Bank-switched:", banks);
  line("Region:", Region(stored.palNtscFlags));
  line("NTSC speed:", Speed(Le16(stored.ntscSpeed)));
  line("PAL speed:", Speed(Le16(stored.palSpeed)));
  char used[96];
  std::snprintf(used, sizeof used, "%.4f Hz (PLAY every %.7g cycles of the %s CPU clock%s)",
                rate.hertz, rate.periodCycles, rate.pal ? "PAL" : "NTSC",
                rate.usual ? ", once a frame" : "");
  line("Play rate used:", used);
  return text;
}

std::string HeaderInfoJson(const NsfHeader& stored, const NsfHeader& loaded) {
  const PlayRate rate = PlayRateFor(loaded);
  nlohmann::ordered_json json;
  json["title"] = EscapedText(stored.songName);
  json["artist"] = EscapedText(stored.artist);
  json["copyright"] = EscapedText(stored.rightsHolder);
  json["version"] = stored.version;
  json["tracks"] = loaded.totalSongs;
  json["tracksStored"] = stored.totalSongs;
  json["startingTrack"] = loaded.startingSong;
  json["startingTrackStored"] = stored.startingSong;
  json["loadAddress"] = Le16(stored.loadAddress);
  json["initAddress"] = Le16(stored.initAddress);
  json["playAddress"] = Le16(stored.playAddress);
  json["expansion"] = stored.expansion;
  json["chips"] = ChipNames(stored.expansion);
  json["bankSwitched"] = BankSwitched(stored);
  json["banks"] = std::vector<int>(std::begin(stored.bankInit), std::end(stored.bankInit));
  json["region"] = Region(stored.palNtscFlags);
  json["ntscSpeed"] = Le16(stored.ntscSpeed);
  json["palSpeed"] = Le16(stored.palSpeed);
  json["playRateHz"] = rate.hertz;
  json["playPeriodCycles"] = rate.periodCycles;
  json["playOncePerFrame"] = rate.usual;
  json["machine"] = rate.pal ? "PAL" : "NTSC";
  return json.dump(2) + "\n";
}

}  // namespace brimtone::render
