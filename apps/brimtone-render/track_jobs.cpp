#include "track_jobs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "call_profile.h"
#include "exit_status.h"
#include "failure_report.h"
#include "interruption.h"
#include "machine/machine_state.h"
#include "machine/output_file.h"
#include "output_names.h"
#include "player/frame_loop.h"
#include "profile_output.h"
#include "progress_bar.h"
#include "sound_shaping.h"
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

// Reads or waits again after a signal, passing an interruption on to the
// child once, so that it stops and removes what it began.
class ChildWait {
 public:
  explicit ChildWait(pid_t pid) : pid_(pid) {}
  bool Retry() {
    if (errno != EINTR) return false;
    if (Interruption() != 0 && !forwarded_) {
      kill(pid_, Interruption());
      forwarded_ = true;
    }
    return true;
  }

 private:
  pid_t pid_;
  bool forwarded_ = false;
};

// Runs one render in a child process, which starts from the state the
// loaded file left: the engine and machine keep settings from one run to
// the next, and each file must sound as if it were rendered alone.
RunOutcome RunFresh(const std::function<RunOutcome()>& render) {
  std::fflush(nullptr);
  int ends[2];
  if (pipe(ends) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(ends[0]);
    const RunOutcome outcome = render();
    std::fflush(nullptr);
    const ChildReport report{outcome.frames, outcome.lineOpen};
    const bool told = write(ends[1], &report, sizeof report) == static_cast<ssize_t>(sizeof report);
    _exit(told ? outcome.status : kExitOutput);
  }
  close(ends[1]);
  RunOutcome outcome;
  if (pid < 0) {
    close(ends[0]);
    return outcome;
  }
  ChildWait wait(pid);
  ChildReport report;
  ssize_t got;
  do {
    got = read(ends[0], &report, sizeof report);
  } while (got < 0 && wait.Retry());
  if (got == static_cast<ssize_t>(sizeof report)) {
    outcome.frames = report.frames;
    outcome.lineOpen = report.lineOpen;
  }
  close(ends[0]);
  int status = 0;
  pid_t waited;
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && wait.Retry());
  if (waited != pid) return {};
  if (WIFEXITED(status)) {
    outcome.status = WEXITSTATUS(status);
  } else {
    outcome.status = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : kExitOutput;
  }
  return outcome;
}

struct Job {
  const RenderOptions& options;
  AudioFormat format;
  TerminalHost& host;
  uint64_t jobFrames = 0;  // of every run together
  uint64_t framesDone = 0;
  bool lineOpen = false;  // a file's progress line waits for the next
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
  std::unique_ptr<AudioSink> sink = WithFade(OpenAudioSink(path, job.format, error, layout),
                                             options.features.fadeSeconds, layout);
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

std::string MixPathFor(const RenderOptions& options, AudioFormat format, unsigned track) {
  if (!options.features.all) return options.output;
  const std::string extension = format == AudioFormat::Flac ? "flac" : "wav";
  return (std::filesystem::path(options.output) /
          TrackFileName(track + 1, machine.header.songName, extension))
      .string();
}

int RunTrackJobs(const RenderOptions& options, AudioFormat format, TerminalHost& host) {
  const FeatureOptions& features = options.features;
  std::vector<unsigned> tracks;  // from 0
  if (features.all) {
    for (unsigned t = 0; t < machine.header.totalSongs; ++t) tracks.push_back(t);
  } else {
    tracks.push_back(machine.currentTrack);
  }
  std::vector<Voice> voices;
  if (features.stems) {
    // A voice left out of the mix never sounds in it.
    for (const Voice& voice : VoicesFor(machine.header.expansion)) {
      if (options.mix.Audible(voice.channel)) voices.push_back(voice);
    }
  }
  Job job{options, format, host};
  // The one progress line of the job ends with it, however it ends.
  struct LineEnd {
    const Job& job;
    ~LineEnd() {
      if (job.lineOpen) std::fputc('\n', stderr);
    }
  } lineEnd{job};
  job.jobFrames = options.frames * tracks.size() * (1 + voices.size());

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

  for (const unsigned track : tracks) {
    const std::string mixPath = MixPathFor(options, format, track);
    const std::string label =
        features.all ? "track " + std::to_string(track + 1) + "/" + std::to_string(tracks.size())
                     : "mix";
    machine.currentTrack = static_cast<uint8_t>(track);
    const FileRun mixFile{mixPath,
                          label,
                          options.frames,
                          true,
                          track == tracks.front(),
                          features.all ? TrackNumber(track + 1) : ""};
    const RunOutcome mix = RunFresh([&] { return RenderFile(job, mixFile); });
    job.lineOpen = mix.lineOpen;
    if (mix.status != kExitOk || Interruption() != 0) return mix.status;
    job.framesDone += options.frames;
    // The stems are as long as the mix, wherever silence ended it.
    for (const Voice& voice : voices) {
      const FileRun stemFile{WithSuffix(mixPath, voice.name),
                             (features.all ? label + " " : "") + voice.name,
                             mix.frames,
                             false,
                             false,
                             ""};
      const RunOutcome stem = RunFresh([&] {
        IsolateVoice(voice.channel);
        return RenderFile(job, stemFile);
      });
      job.lineOpen = stem.lineOpen;
      if (stem.status != kExitOk || Interruption() != 0) return stem.status;
      job.framesDone += options.frames;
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
