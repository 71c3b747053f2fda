// Renders the same track of each NSF file with Brimtone (the frame loop, as
// the player plays it) and with libgme, and prints how alike the two sound:
// the spectral similarity of band_similarity.h, the lag that gave it and
// each side's level. A low score is where to look for the next fault.
//   gme_compare [-t TRACK | -a] [-s SECONDS] [-v VOICE] [-d] FILE.nsf...
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "band_similarity.h"
#include "machine/host.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "sound/sound_state.h"

// After CLI11, and without the check() macro that gme.h leaks from its sources.
#include <gme/gme.h>
#undef check

namespace {

using namespace brimtone;

constexpr int kRate = 44100;
constexpr int kMaxLag = kRate / 20;  // 50 ms

// With --voice, the one 2A03 voice both sides play (0 square 1 ... 4 DMC, the
// index of Brimtone's mix channel and of libgme's voice alike); -1 all.
int soloVoice = -1;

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

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t written = write(fd, data, size);
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Brimtone's output for the loaded file's track (from 1), cut to `samples`,
// exactly as a player started afresh queues it: a track played in this
// process would leave state behind that the next one starts from (the CPU's
// Y register at INIT, the output's first samples), so a child process that
// has loaded the file but played nothing renders it. Empty on failure.
std::vector<float> RenderBrimtone(int track, size_t samples) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    machine.currentTrack = static_cast<uint8_t>(track - 1);
    FramePlaySetup();
    // The mix's own switches, which the engine's tests use as well.
    for (int channel = 0; channel < kMixChannelCount && soloVoice >= 0; ++channel) {
      sound.ChannelEnable[channel] = channel == soloVoice;
    }
    uint8_t buffer[kBufferBytes];
    for (size_t bytesLeft = samples * 2; bytesLeft > 0;) {
      FrameRun(buffer, kBufferBytes);
      const size_t bytes = std::min(static_cast<size_t>(FrameEnd()), bytesLeft);
      if (!WriteAll(pipeEnds[1], buffer, bytes)) _exit(1);
      bytesLeft -= bytes;
    }
    _exit(0);
  }
  close(pipeEnds[1]);
  std::vector<uint8_t> pcm(child > 0 ? samples * 2 : 0);
  size_t got = 0;
  while (got < pcm.size()) {
    const ssize_t n = read(pipeEnds[0], pcm.data() + got, pcm.size() - got);
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(pipeEnds[0]);
  int status = 1;
  if (child > 0) waitpid(child, &status, 0);
  if (child < 0 || got < pcm.size() || status != 0) return {};
  std::vector<float> out(samples);
  for (size_t i = 0; i < samples; ++i) {
    out[i] = static_cast<int16_t>(pcm[2 * i] | pcm[2 * i + 1] << 8) / 32768.0f;
  }
  return out;
}

// libgme's output for the track, its stereo mixed to mono; empty on failure.
std::vector<float> RenderGme(Music_Emu* emu, int track, size_t samples) {
  if (gme_start_track(emu, track - 1) != nullptr) return {};
  gme_ignore_silence(emu, 1);
  if (soloVoice >= 0) gme_mute_voices(emu, ~(1 << soloVoice));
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

// The level without the DC offset, which libgme filters out and Brimtone keeps.
double LevelDb(std::span<const float> signal) {
  if (signal.empty()) return -INFINITY;
  double sum = 0, squares = 0;
  for (const float sample : signal) {
    sum += sample;
    squares += double{sample} * sample;
  }
  const double n = static_cast<double>(signal.size());
  const double variance = squares / n - (sum / n) * (sum / n);
  return variance <= 1e-12 ? -INFINITY : 10 * std::log10(variance);
}

// What the header asks for that Brimtone does not play (the bits of chips
// it has no voices for; every other chip named plays), and libgme's warning
// on opening the file (its missing chips).
std::string Notes(const char* gmeWarning) {
  std::string notes;
  auto add = [&notes](const std::string& note) { notes += (notes.empty() ? "" : "; ") + note; };
  const uint8_t expansion = machine.header.expansion;
  for (const auto& [bit, name] : {std::pair{0x40, "$40"}, std::pair{0x80, "$80"}}) {
    if (expansion & bit) add(std::string("Brimtone: no chip ") + name);
  }
  if (gmeWarning) add(std::string("libgme: ") + gmeWarning);
  return notes;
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
  const std::string notes = Notes(gme_warning(emu));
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
    if (ours.empty() || theirs.empty()) {
      std::fprintf(stderr, "gme_compare: %s: %s failed on track %d\n", path.c_str(),
                   ours.empty() ? "Brimtone" : "libgme", t);
      ok = false;
      break;
    }
    const bench::Similarity similarity = bench::SpectralSimilarity(ours, theirs, kRate, kMaxLag);
    std::printf("%-28s %5d %10.3f %8.1f %12.1f %10.1f %s\n", name.c_str(), t, similarity.score,
                similarity.lagSamples * 1000.0 / kRate, LevelDb(ours), LevelDb(theirs),
                notes.c_str());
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
  int voice = 0;
  app.add_option("-v,--voice", voice,
                 "only this 2A03 voice on both sides: 1, 2 squares, 3 triangle, 4 noise, 5 DMC")
      ->check(CLI::Range(1, 5));
  app.add_flag("-d,--detail", detail, "a line per second: similarity there, both levels");
  CLI11_PARSE(app, argc, argv);
  soloVoice = voice - 1;

  CompareHost host;
  SetHost(&host);
  FrameInitSound();
  std::printf("%-28s %5s %10s %8s %12s %10s %s\n", "file", "track", "similarity", "lag ms",
              "brimtone dB", "libgme dB", "notes");
  bool ok = true;
  for (const auto& file : files) ok = CompareFile(file, track, allTracks, seconds, detail) && ok;
  return ok ? 0 : 1;
}
