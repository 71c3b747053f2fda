#include "track_jobs.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "call_profile.h"
#include "exit_status.h"
#include "failure_report.h"
#include "fresh_run.h"
#include "interruption.h"
#include "loop_lengths.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "machine/output_file.h"
#include "mix_options.h"
#include "output_names.h"
#include "player/frame_loop.h"
#include "player/play_timing.h"
#include "profile_output.h"
#include "progress_bar.h"
#include "sound_shaping.h"
#include "track_length.h"
#include "track_render.h"
#include "voice_stems.h"

namespace brimtone::render {
namespace {

struct RunOutcome {
  int status = kExitOutput;
  uint64_t frames = 0;
  bool lineOpen = false;  // the progress line is left for the next file
};

// What a child tells its parent besides its exit status.
struct ChildReport {
  uint64_t frames = 0;
  bool lineOpen = false;
};

// The render in a child process of its own (fresh_run.h), its report
// passed back.
RunOutcome RunFreshRender(const std::function<RunOutcome()>& render) {
  ChildReport report;
  RunOutcome outcome;
  outcome.status = RunFresh(
      [&] {
        const RunOutcome done = render();
        report = {done.frames, done.lineOpen};
        return done.status;
      },
      &report, sizeof report);
  outcome.frames = report.frames;
  outcome.lineOpen = report.lineOpen;
  return outcome;
}

struct Job {
  const RenderOptions& options;
  AudioFormat format;
  TerminalHost& host;
  uint64_t jobFrames = 0;  // of every run together
  uint64_t framesDone = 0;
  bool lineOpen = false;   // a file's progress line waits for the next
  double fadeSeconds = 0;  // of the current track
};

// One file: the mix of a track, which alone is traced, counted and ended by
// silence, or one voice for as many frames as its mix.
struct FileRun {
  std::string path;
  std::string label;
  uint64_t frames = 0;
  bool mix = false;
  bool firstTrack = false;
  std::string reportSuffix;  // for the profile's files with --all
};

RunOutcome RenderFile(Job& job, const FileRun& file) {
  const std::string& path = file.path;
  const RenderOptions& options = job.options;
  ProgressBar progress(stderr, file.frames, !options.quiet);
  progress.SetJob(file.label, job.framesDone, job.jobFrames, job.lineOpen);
  // A message starts on a line of its own.
  const auto fail = [&](const std::string& text, uint64_t frames) {
    progress.Finish();
    return RunOutcome{Fail(kExitOutput, text), frames};
  };
  std::string error;
  const PcmLayout layout{options.mix.sampleRate, options.mix.Channels()};
  std::unique_ptr<AudioSink> sink =
      WithFade(OpenAudioSink(path, job.format, error, layout,
                             SoundBytesFor(file.frames, PlayTimingFor(machine.header), layout)),
               job.fadeSeconds, layout);
  if (!sink) return fail("cannot write " + path + ": " + error, 0);
  // A voice's file is kept only where the voice sounds.
  SoundWatchSink* watch = nullptr;
  if (!file.mix) {
    auto watched = std::make_unique<SoundWatchSink>(std::move(sink));
    watch = watched.get();
    sink = std::move(watched);
  }
  traceSettings.traceEnabled = options.tracePath && file.mix ? 1 : 0;
  // Every track's calls go into the one log.
  traceSettings.traceOverwrite = options.append || !file.firstTrack ? 0 : 1;
  traceSettings.traceFrom = options.traceFrom;
  traceSettings.traceTo = options.traceTo;

  std::optional<CallProfile> profile;
  TrackRun run{file.frames, file.mix, nullptr};
  if (file.mix && options.features.CountsCalls()) run.profile = &profile.emplace();
  ProfileReports reports(options.features, options.features.all ? file.label : "",
                         file.reportSuffix);
  if (profile && !reports.Open(error)) return fail(error, 0);
  const TrackRunResult result = RenderTrack(run, options.features, *sink, job.host, progress);
  const auto failed = [&](const std::string& why) {
    return fail("cannot write " + path + ": " + why, result.frames);
  };
  const RunOutcome stopped{kExitOutput, result.frames, progress.lineOpen()};
  // What is not committed is removed with the sink.
  if (Interruption() != 0) return stopped;
  if (!result.written) return failed(sink->error());
  if (job.host.logFailed()) return stopped;  // the host has said so
  if (!sink->Close()) return failed(sink->error());
  if (Interruption() != 0) return stopped;
  // Never heard: removed with the sink.
  if (watch && !watch->sounded()) return {kExitOk, result.frames, progress.lineOpen()};
  if (!sink->Commit()) return failed(sink->error());
  if (profile) {
    if (options.features.profile) progress.Finish();  // the report goes below the line
    if (!reports.Write(*profile, stdout, error)) return fail(error, result.frames);
  }
  return {kExitOk, result.frames, progress.lineOpen()};
}

}  // namespace

std::string MixPathFor(const RenderOptions& options, AudioFormat format, unsigned number,
                       const std::string& title) {
  if (!options.features.all) return options.output;
  const std::string extension = format == AudioFormat::Flac ? "flac" : "wav";
  // Each stem's name adds a dot and the voice's to the mix's.
  size_t suffixBytes = 0;
  for (const Voice& voice : StemVoices(options)) {
    suffixBytes = std::max(suffixBytes, 1 + std::strlen(voice.name));
  }
  return (std::filesystem::path(options.output) /
          TrackFileName(number, title, extension, suffixBytes))
      .string();
}

std::vector<Voice> StemVoices(const RenderOptions& options) {
  std::vector<Voice> voices;
  if (!options.features.stems) return voices;
  for (const Voice& voice : VoicesFor(machine.header.expansion)) {
    if (options.mix.Audible(voice.channel)) voices.push_back(voice);
  }
  return voices;
}

std::vector<PlannedTrack> FileTracks(const RenderOptions& options) {
  std::vector<PlannedTrack> plan;
  const std::vector<TrackEntry>& order = fileInfo.Order();
  for (size_t i = 0; i < order.size(); ++i) {
    const TrackEntry& entry = order[i];
    if (entry.soundEffect && !options.features.includeSfx) continue;
    plan.push_back({"", entry, static_cast<unsigned>(i + 1)});
  }
  return plan;
}

bool MergedEntry(const PlannedTrack& planned, TrackEntry& entry) {
  if (!planned.fromPlaylist) {
    entry = planned.entry;
    return true;
  }
  if (planned.entry.track >= fileInfo.tracks.size()) return false;
  entry = WithPlaylistLine(fileInfo.tracks[planned.entry.track], planned.entry);
  return true;
}

bool LoadForRender(const std::string& path) {
  std::snprintf(nsfPath, sizeof nsfPath, "%s", path.c_str());
  FrameInitSound();
  LoadNsf();
  return machine.loaded;
}

int RunTrackJobs(const RenderOptions& options, const std::vector<PlannedTrack>& plan,
                 AudioFormat format, TerminalHost& host) {
  const FeatureOptions& features = options.features;
  Job job{options, format, host};
  // The one progress line of the job ends with it, however it ends.
  struct LineEnd {
    const Job& job;
    ~LineEnd() {
      if (job.lineOpen) std::fputc('\n', stderr);
    }
  } lineEnd{job};
  // The job's length as far as it is known before each file is loaded and
  // each loop found.
  const size_t filesPerTrack = 1 + StemVoices(options).size();
  std::vector<uint64_t> guessed;
  for (const PlannedTrack& planned : plan) {
    guessed.push_back(
        LengthFor(options, &planned.entry, nullptr, PlayTimingFor(machine.header)).frames);
    job.jobFrames += guessed.back() * filesPerTrack;
  }

  if (features.all) {
    std::error_code error;
    std::filesystem::create_directories(options.output, error);
    if (!std::filesystem::is_directory(options.output)) {
      return Fail(kExitOutput, "cannot create the folder " + options.output +
                                   (error ? ": " + error.message() : ""));
    }
  }
  // One log for every track's calls, in place only once all are rendered.
  std::optional<OutputFile> log;
  std::string error;
  if (options.tracePath) {
    log.emplace();
    if (!log->Create(*options.tracePath, options.append, error)) {
      return Fail(kExitOutput, LogFailure(kLogOpenFailureMessage, *options.tracePath, error));
    }
    host.SetLogFile(log->temporaryPath());
  }

  std::string loaded = fileInfo.path;
  bool firstRendered = true;  // the log opens afresh with the first track rendered
  for (size_t i = 0; i < plan.size(); ++i) {
    const PlannedTrack& planned = plan[i];
    if (!planned.file.empty() && planned.file != loaded) {
      if (!LoadForRender(planned.file)) return kExitRefused;
      // A load starts the engine afresh.
      ApplyMixOptions(options.mix);
      loaded = planned.file;
    }
    TrackEntry entry;
    if (!MergedEntry(planned, entry)) {
      return Fail(kExitRefused,
                  loaded + " has no track " + std::to_string(planned.entry.track + 1));
    }
    // --all leaves sound effects out unless asked; one entry asked for plays.
    if (features.all && planned.fromPlaylist && entry.soundEffect && !features.includeSfx) {
      job.jobFrames -= guessed[i] * filesPerTrack;
      continue;
    }
    machine.currentTrack = entry.track;
    const PlayTiming timing = PlayTimingFor(machine.header);
    std::optional<LoopSearchResult> loop;
    if (features.loops && !options.lengthGiven) {
      loop = SearchTrackLoop(features.loopSearchMinutes);
      if (Interruption() != 0) return kExitOutput;
      if (loop->kind != LoopSearchResult::Loops && loop->kind != LoopSearchResult::Ends) {
        if (job.lineOpen) std::fputc('\n', stderr);
        job.lineOpen = false;
        const TrackLength usual = LengthFor(options, &entry, nullptr, timing);
        std::fprintf(stderr, "brimtone-render: track %u: %s; playing %.0f s\n", entry.track + 1u,
                     LengthText(*loop, features.loopSearchMinutes).c_str(),
                     static_cast<double>(usual.frames) * timing.bufferCycles / timing.cpuClockHz);
      }
    }
    const TrackLength length = LengthFor(options, &entry, loop ? &*loop : nullptr, timing);
    job.jobFrames = job.jobFrames - guessed[i] * filesPerTrack + length.frames * filesPerTrack;
    job.fadeSeconds = length.fadeSeconds;
    const std::string title = entry.title.empty() ? fileInfo.title : entry.title;
    const std::string mixPath = MixPathFor(options, format, planned.number, title);
    const std::string label =
        features.all ? "track " + std::to_string(i + 1) + "/" + std::to_string(plan.size()) : "mix";
    const FileRun mixFile{mixPath, label,         length.frames,
                          true,    firstRendered, features.all ? TrackNumber(planned.number) : ""};
    firstRendered = false;
    const RunOutcome mix = RunFreshRender([&] { return RenderFile(job, mixFile); });
    job.lineOpen = mix.lineOpen;
    if (mix.status != kExitOk || Interruption() != 0) return mix.status;
    job.framesDone += length.frames;
    // The stems are as long as the mix, wherever silence ended it.
    for (const Voice& voice : StemVoices(options)) {
      const FileRun stemFile{WithSuffix(mixPath, voice.name),
                             (features.all ? label + " " : "") + voice.name,
                             mix.frames,
                             false,
                             false,
                             ""};
      const RunOutcome stem = RunFreshRender([&] {
        IsolateVoice(voice.channel);
        return RenderFile(job, stemFile);
      });
      job.lineOpen = stem.lineOpen;
      if (stem.status != kExitOk || Interruption() != 0) return stem.status;
      job.framesDone += length.frames;
    }
  }
  if (log && !(log->Finish(error) && log->Commit(error))) {
    if (job.lineOpen) std::fputc('\n', stderr);
    job.lineOpen = false;
    return Fail(kExitOutput, LogFailure(kLogWriteFailureMessage, *options.tracePath, error));
  }
  return kExitOk;
}

}  // namespace brimtone::render
