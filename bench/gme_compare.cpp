// Renders the same track of each NSF file with Brimtone (the frame loop, as
// the player plays it) and with libgme, and prints how alike the two sound:
// the spectral similarity of spectral_similarity.h, the lag that gave it and
// each side's level. A low score is where to look for the next fault.
//   gme_compare [-t TRACK | -a] [-s SECONDS] [-d] FILE.nsf...
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/host.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "spectral_similarity.h"

// After CLI11, and without the check() macro that gme.h leaks from its sources.
#include <gme/gme.h>
#undef check

namespace {

using namespace brimtone;

constexpr int kRate = 44100;
constexpr int kMaxLag = kRate / 20;  // 50 ms

// Messages go to standard error; a file of another version is played.
class CompareHost final : public Host {
 public:
  MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) override {
    std::string line = text;
    std::replace(line.begin(), line.end(), '\n', ' ');
    std::fprintf(stderr, "gme_compare: %s: %s\n", nsfPath, line.c_str());
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::Yes;
  }
  void SetControlText(int, const std::string&) override {}
  std::string GetControlText(int) override { return {}; }
  bool IsChecked(int) override { return false; }
  int GetComboSelection(int) override { return 0; }
  void StopPlayback() override {}
};

// Brimtone's output for the loaded file's track (from 1), as the player
// queues it, cut to `samples`.
std::vector<float> RenderBrimtone(int track, size_t samples) {
  machine.currentTrack = static_cast<uint8_t>(track - 1);
  FramePlaySetup();
  std::vector<float> out;
  out.reserve(samples + kBufferBytes / 2);
  uint8_t buffer[kBufferBytes];
  while (out.size() < samples) {
    FrameRun(buffer, kBufferBytes);
    const int bytes = FrameEnd();
    for (int i = 0; i + 1 < bytes; i += 2) {
      out.push_back(static_cast<int16_t>(buffer[i] | buffer[i + 1] << 8) / 32768.0f);
    }
  }
  out.resize(samples);
  return out;
}

// libgme's output for the track, its stereo mixed to mono; empty on failure.
std::vector<float> RenderGme(Music_Emu* emu, int track, size_t samples) {
  if (gme_start_track(emu, track - 1) != nullptr) return {};
  gme_ignore_silence(emu, 1);
  gme_set_fade(emu, static_cast<int>(samples / kRate + 1) * 2000);  // no fade within the render
  std::vector<float> out(samples);
  short stereo[2048];
  for (size_t done = 0; done < samples;) {
    const size_t frames = std::min<size_t>(samples - done, 1024);
    if (gme_play(emu, static_cast<int>(frames * 2), stereo) != nullptr) return {};
    for (size_t i = 0; i < frames; ++i) {
      out[done + i] = (stereo[2 * i] + stereo[2 * i + 1]) / 65536.0f;
    }
    done += frames;
  }
  return out;
}

double LevelDb(std::span<const float> signal) {
  double sum = 0;
  for (const float sample : signal) sum += double{sample} * sample;
  return signal.empty() || sum == 0 ? -INFINITY
                                    : 10 * std::log10(sum / static_cast<double>(signal.size()));
}

// One line per second: the score there at the whole render's lag, and levels.
void PrintDetail(const std::vector<float>& ours, const std::vector<float>& theirs, int lag) {
  const size_t offset = static_cast<size_t>(std::max(0, lag));
  const size_t start = static_cast<size_t>(std::max(0, -lag));
  for (size_t second = 0; (second + 1) * kRate + offset + start <= theirs.size(); ++second) {
    const std::span<const float> a(ours.data() + start + second * kRate, kRate);
    const std::span<const float> b(theirs.data() + offset + second * kRate, kRate);
    std::printf("    %4zus %6.3f %8.1f %8.1f\n", second,
                bench::SpectralSimilarity(a, b, kRate, 0).score, LevelDb(a), LevelDb(b));
  }
}

// Compares the chosen tracks of one file; false when either side refused it.
bool CompareFile(const std::string& path, int track, bool allTracks, double seconds, bool detail) {
  const std::string name = std::filesystem::path(path).filename().string();
  std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
  LoadNsf();
  if (!machine.loaded) {
    std::fprintf(stderr, "gme_compare: %s: not loaded by Brimtone\n", path.c_str());
    return false;
  }
  Music_Emu* emu = nullptr;
  if (const gme_err_t error = gme_open_file(path.c_str(), &emu, kRate)) {
    std::fprintf(stderr, "gme_compare: %s: libgme: %s\n", path.c_str(), error);
    return false;
  }
  const int tracks = machine.header.totalSongs;
  int first = track ? track : machine.header.startingSong;
  int last = first;
  if (allTracks) first = 1, last = tracks;
  bool ok = true;
  if (last > tracks) {
    std::fprintf(stderr, "gme_compare: %s has %d tracks\n", path.c_str(), tracks);
    ok = false;
  }
  const auto samples = static_cast<size_t>(seconds * kRate);
  for (int t = first; t <= last && ok; ++t) {
    const std::vector<float> ours = RenderBrimtone(t, samples);
    const std::vector<float> theirs = RenderGme(emu, t, samples);
    if (theirs.empty()) {
      std::fprintf(stderr, "gme_compare: %s: libgme failed on track %d\n", path.c_str(), t);
      ok = false;
      break;
    }
    const bench::Similarity similarity = bench::SpectralSimilarity(ours, theirs, kRate, kMaxLag);
    std::printf("%-28s %5d %10.3f %8.1f %12.1f %10.1f\n", name.c_str(), t, similarity.score,
                similarity.lagSamples * 1000.0 / kRate, LevelDb(ours), LevelDb(theirs));
    if (detail) PrintDetail(ours, theirs, similarity.lagSamples);
    std::fflush(stdout);
  }
  gme_delete(emu);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{
      "Renders each file's track with Brimtone and with libgme and prints their "
      "spectral similarity (1: alike), libgme's lag and both levels.",
      "gme_compare"};
  std::vector<std::string> files;
  int track = 0;
  bool allTracks = false, detail = false;
  double seconds = 30;
  app.add_option("FILE", files, "NSF files")->required()->type_name("FILE...");
  auto* trackOption =
      app.add_option("-t,--track", track, "track, from 1 (default: the file's first)")
          ->check(CLI::Range(1, 255));
  app.add_flag("-a,--all-tracks", allTracks, "every track of each file")->excludes(trackOption);
  app.add_option("-s,--seconds", seconds, "length compared (default 30)")
      ->check(CLI::Range(1.0, 3600.0));
  app.add_flag("-d,--detail", detail, "a line per second: similarity there, both levels");
  CLI11_PARSE(app, argc, argv);

  CompareHost host;
  SetHost(&host);
  FrameInitSound();
  std::printf("%-28s %5s %10s %8s %12s %10s\n", "file", "track", "similarity", "lag ms",
              "brimtone dB", "libgme dB");
  bool ok = true;
  for (const auto& file : files) ok = CompareFile(file, track, allTracks, seconds, detail) && ok;
  return ok ? 0 : 1;
}
