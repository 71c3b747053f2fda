#include "render_tool.h"

#include <cstdio>
#include <optional>
#include <string>

#include "audio_sink.h"
#include "call_profile.h"
#include "exit_status.h"
#include "failure_report.h"
#include "header_info.h"
#include "interruption.h"
#include "machine/loader.h"
#include "machine/machine_state.h"
#include "machine/output_file.h"
#include "player/frame_loop.h"
#include "player/play_timing.h"
#include "profile_output.h"
#include "progress_bar.h"
#include "render_options.h"
#include "run_outputs.h"
#include "sound_shaping.h"
#include "terminal_host.h"
#include "track_jobs.h"
#include "track_render.h"

namespace brimtone::render {
namespace {

bool LoadFile(const RenderOptions& options) {
  std::snprintf(nsfPath, sizeof nsfPath, "%s", options.nsfFile.c_str());
  FrameInitSound();
  LoadNsf();
  return machine.loaded;
}

void ApplyTraceOptions(const RenderOptions& options) {
  traceSettings.traceEnabled = options.tracePath ? 1 : 0;
  traceSettings.traceOverwrite = options.append ? 0 : 1;
  traceSettings.traceFrom = options.traceFrom;
  traceSettings.traceTo = options.traceTo;
}

// The header as the file holds it, before the loader's replacements.
NsfHeader StoredHeader(const std::string& path) {
  NsfHeader header = machine.header;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    if (std::fread(&header, sizeof header, 1, file) != 1) header = machine.header;
    std::fclose(file);
  }
  return header;
}

int PrintInfo(const RenderOptions& options) {
  const NsfHeader stored = StoredHeader(options.nsfFile);
  const std::string info = options.features.json ? HeaderInfoJson(stored, machine.header)
                                                 : HeaderInfoText(stored, machine.header);
  std::fputs(info.c_str(), stdout);
  return std::fflush(stdout) == 0 ? kExitOk : Fail(kExitOutput, "cannot write standard output");
}

// Everything but the end by a signal; the files begun are removed when the
// objects that hold them go.
int Render(int argc, const char* const* argv) {
  RenderOptions options;
  const ParseResult parsed = ParseRenderOptions(argc, argv, options);
  if (parsed.kind == ParseResult::Help) {
    std::fputs(parsed.text.c_str(), stdout);
    return kExitOk;
  }
  if (parsed.kind == ParseResult::Error) return Fail(kExitUsage, parsed.text);

  AudioFormat format = options.features.format == "flac" ? AudioFormat::Flac : AudioFormat::Wav;
  if (!options.features.info && !options.features.all && !AudioFormatFor(options.output, format)) {
    return Fail(kExitUsage,
                "OUT \"" + options.output + "\" must end in .wav or .flac, or be - for raw PCM");
  }

  TerminalHost host(stderr, options.yes, options.tracePath.value_or(""));
  if (!LoadFile(options)) {
    return host.messageCount() > 0 ? kExitRefused
                                   : Fail(kExitRefused, options.nsfFile + " was not loaded");
  }
  const unsigned tracks = machine.header.totalSongs;
  if (options.track) {
    if (*options.track > tracks) {
      return Fail(kExitUsage, "--track " + std::to_string(*options.track) + ": " + options.nsfFile +
                                  " has " + std::to_string(tracks) +
                                  (tracks == 1 ? " track" : " tracks"));
    }
    machine.currentTrack = static_cast<uint8_t>(*options.track - 1);
  }
  if (options.seconds) {
    options.frames = FramesForSeconds(*options.seconds, PlayTimingFor(machine.header));
  }
  if (options.features.info) return PrintInfo(options);
  if (const std::string clash = OutputClash(options.nsfFile, RunOutputsFor(options, format));
      !clash.empty()) {
    return Fail(kExitUsage, clash);
  }
  ApplyMixOptions(options.mix);
  if (options.features.all || options.features.stems) return RunTrackJobs(options, format, host);

  // Both outputs are created before the first frame, so that a destination
  // that cannot be written fails at once.
  std::string error;
  const PcmLayout layout{options.mix.sampleRate, options.mix.Channels()};
  const auto sink = WithFade(OpenAudioSink(options.output, format, error, layout),
                             options.features.fadeSeconds, layout);
  const std::string outputName = format == AudioFormat::Raw ? "standard output" : options.output;
  if (!sink) return Fail(kExitOutput, "cannot write " + outputName + ": " + error);
  std::optional<OutputFile> log;
  if (options.tracePath) {
    log.emplace();
    if (!log->Create(*options.tracePath, options.append, error)) {
      return Fail(kExitOutput, LogFailure(kLogOpenFailureMessage, *options.tracePath, error));
    }
    host.SetLogFile(log->temporaryPath());
  }

  const auto outputFailed = [&](const std::string& why) {
    return Fail(kExitOutput, "cannot write " + outputName + ": " + why);
  };
  const auto logFailed = [&](const std::string& why) {
    return Fail(kExitOutput, LogFailure(kLogWriteFailureMessage, *options.tracePath, why));
  };

  ProfileReports reports(options.features, "", "");
  if (!reports.Open(error)) return Fail(kExitOutput, error);

  ApplyTraceOptions(options);
  std::optional<CallProfile> profile;
  TrackRun run{options.frames, true, nullptr};
  if (options.features.CountsCalls()) run.profile = &profile.emplace();
  ProgressBar progress(stderr, options.frames, !options.quiet);
  const bool written = RenderTrack(run, options.features, *sink, host, progress).written;
  if (Interruption() != 0) return kExitOutput;
  if (!written) return outputFailed(sink->error());
  if (host.logFailed()) return kExitOutput;  // the host has said so
  if (!sink->Close()) return outputFailed(sink->error());
  if (log && !log->Finish(error)) return logFailed(error);
  // Both are complete; a signal that came meanwhile still keeps them out.
  if (Interruption() != 0) return kExitOutput;
  if (!sink->Commit()) return outputFailed(sink->error());
  if (log && !log->Commit(error)) return logFailed(error);
  // The report goes beside the audio when that is on standard output.
  if (profile && !reports.Write(*profile, format == AudioFormat::Raw ? stderr : stdout, error)) {
    return Fail(kExitOutput, error);
  }
  return kExitOk;
}

}  // namespace

int RunRenderTool(int argc, const char* const* argv) {
  CatchInterruptions();
  const int status = Render(argc, argv);
  if (Interruption() != 0) EndByInterruption();
  return status;
}

}  // namespace brimtone::render
