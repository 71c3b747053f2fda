/*
 * Carries out one run of the tool: a header report, a single rendered track, or several outputs
 * handed to RunTrackJobs. Loading a file fills the globals machine and fileInfo, from which track
 * counts, timing and metadata are then read, so a plain file is loaded before its tracks are
 * planned. A playlist is planned from its own entries first, and the file of the first planned one
 * is loaded next. Clashes between files are looked for before an output is created. A single
 * render completes its audio and its trace log before it commits either.
 */
#include "render_tool.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "audio_sink.h"
#include "call_profile.h"
#include "exit_status.h"
#include "failure_report.h"
#include "header_info.h"
#include "interruption.h"
#include "loop_lengths.h"
#include "machine/file_info.h"
#include "machine/loader.h"
#include "machine/m3u_playlist.h"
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
#include "track_length.h"
#include "track_render.h"

namespace brimtone::render {
namespace {

// Copies the trace options into the global traceSettings. The overwrite flag is the reverse of
// --append: without that option the log starts empty.
void ApplyTraceOptions(const RenderOptions& options) {
  traceSettings.traceEnabled = options.tracePath ? 1 : 0;
  traceSettings.traceOverwrite = options.append ? 0 : 1;
  traceSettings.traceFrom = options.traceFrom;
  traceSettings.traceTo = options.traceTo;
}

// Prints the report for the file loaded last, so LoadForRender must have succeeded before. With
// --lengths every track is searched for its loop first, which can take long and is therefore open
// to interruption between tracks.
int PrintInfo(const RenderOptions& options) {
  const NsfHeader& stored = machine.storedHeader;
  const auto length = [&options](const TrackEntry& entry) {
    return LengthFor(options, &entry, nullptr, PlayTimingFor(machine.header));
  };
  std::optional<TrackLengths> lengths;
  if (options.features.lengths) {
    lengths.emplace().minutes = options.features.loopSearchMinutes;
    for (unsigned track = 0; track < machine.header.totalSongs; ++track) {
      // SearchTrackLoop is not told the track; it is chosen through this global, which counts from
      // 0. The results are pushed in the same order, so their index is the track.
      machine.currentTrack = static_cast<uint8_t>(track);
      lengths->tracks.push_back(SearchTrackLoop(options.features.loopSearchMinutes));
      // Nothing has been printed yet, so an interrupted search leaves no partial report.
      if (Interruption() != 0) return kExitOutput;
    }
  }
  // A null pointer tells the report that no lengths were searched for.
  const TrackLengths* found = lengths ? &*lengths : nullptr;
  const std::string info = options.features.json
                               ? HeaderInfoJson(stored, machine.header, fileInfo, length, found)
                               : HeaderInfoText(stored, machine.header, fileInfo, length, found);
  std::fputs(info.c_str(), stdout);
  // Standard output is buffered, so a write that fails, on a full disk for instance, may show only
  // when it is flushed.
  return std::fflush(stdout) == 0 ? kExitOk : Fail(kExitOutput, "cannot write standard output");
}

// The playlist's entries to render: all of them with --all, else the one
// -t names or the first; each from its file, the playlist's title and times
// over the file's own once that file is loaded.
bool PlanPlaylist(const RenderOptions& options, std::vector<PlannedTrack>& plan, std::string& why) {
  std::vector<M3uEntry> entries;
  if (!ReadM3uFile(options.nsfFile, entries, why)) {
    why = "cannot read " + options.nsfFile + ": " + why;
    return false;
  }
  if (entries.empty()) {
    why = options.nsfFile + " names no NSF track";
    return false;
  }
  size_t first = 0, end = entries.size();
  if (!options.features.all) {
    // Entries count from 1 on the command line and from 0 here: -t 3 gives first = 2 and end = 3,
    // so that the loop below plans just that entry.
    first = options.track ? *options.track - 1 : 0;
    // This can hold only when -t was given, because 0 is always within a list that is not empty.
    // That is why the message may read options.track without a test.
    if (first >= entries.size()) {
      why = "--track " + std::to_string(*options.track) + ": " + options.nsfFile + " has " +
            std::to_string(entries.size()) + (entries.size() == 1 ? " entry" : " entries");
      return false;
    }
    end = first + 1;
  }
  for (size_t i = first; i < end; ++i) {
    PlannedTrack planned;
    planned.file = ResolvePlaylistFile(options.nsfFile, entries[i].file);
    planned.entry = LineEntry(entries[i]);
    // The number is the entry's place in the playlist, not the track's number in its NSF file.
    planned.number = static_cast<unsigned>(i + 1);
    planned.fromPlaylist = true;
    plan.push_back(planned);
  }
  return true;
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

  // With --all the format comes from the options alone. For a single output AudioFormatFor settles
  // it from OUT's name, and that is the only way it becomes Raw.
  AudioFormat format = options.features.format == "flac" ? AudioFormat::Flac : AudioFormat::Wav;
  if (!options.features.info && !options.features.all && !AudioFormatFor(options.output, format)) {
    return Fail(kExitUsage,
                "OUT \"" + options.output + "\" must end in .wav or .flac, or be - for raw PCM");
  }

  TerminalHost host(stderr, options.yes, options.tracePath.value_or(""));
  // When the host has already shown a message about the file, only the status is returned; the
  // general line is for a load that failed without one.
  const auto refused = [&host](const std::string& file) {
    return host.messageCount() > 0 ? kExitRefused : Fail(kExitRefused, file + " was not loaded");
  };
  if (options.features.info) {
    // A playlist's report is that of the file its first entry names.
    if (!LoadForRender(options.nsfFile)) return refused(options.nsfFile);
    return PrintInfo(options);
  }
  std::vector<PlannedTrack> plan;
  if (IsPlaylistPath(options.nsfFile)) {
    std::string why;
    if (!PlanPlaylist(options, plan, why)) return Fail(kExitRefused, why);
    if (!LoadForRender(plan.front().file)) return refused(plan.front().file);
    // Every planned file is looked up now, so that a missing one is reported before the first
    // render rather than in the middle of a batch.
    for (const PlannedTrack& planned : plan) {
      if (!std::filesystem::exists(planned.file)) {
        return Fail(kExitRefused,
                    options.nsfFile + " names " + planned.file + ", which cannot be found");
      }
    }
  } else {
    if (!LoadForRender(options.nsfFile)) return refused(options.nsfFile);
    const unsigned tracks = machine.header.totalSongs;
    if (options.track && *options.track > tracks) {
      return Fail(kExitUsage, "--track " + std::to_string(*options.track) + ": " + options.nsfFile +
                                  " has " + std::to_string(tracks) +
                                  (tracks == 1 ? " track" : " tracks"));
    }
    if (options.features.all) {
      plan = FileTracks(options);
    } else if (options.track) {
      // The file's name stays empty for tracks of FILE itself, which is loaded already; only
      // playlist entries carry one. The list of inputs below relies on this.
      plan.push_back({"", fileInfo.tracks[*options.track - 1], *options.track});
    } else {
      // A starting track past the track count plays as it always has,
      // without metadata.
      const auto& order = fileInfo.Order();
      const auto position = static_cast<size_t>(fileInfo.position);
      TrackEntry entry;
      entry.track = machine.currentTrack;
      plan.push_back({"", position < order.size() ? order[position] : entry,
                      static_cast<unsigned>(position + 1)});
    }
  }
  if (plan.empty()) return Fail(kExitRefused, options.nsfFile + " has no track to render");
  // FILE has to come first, since OutputClash words its message by that position.
  std::vector<std::string> inputs{options.nsfFile};
  for (const PlannedTrack& planned : plan) {
    if (!planned.file.empty()) inputs.push_back(planned.file);
  }
  if (const std::string clash = OutputClash(inputs, RunOutputsFor(options, format, plan));
      !clash.empty()) {
    return Fail(kExitUsage, clash);
  }
  if (options.features.all || options.features.stems || options.features.loops) {
    ApplyMixOptions(options.mix);
    return RunTrackJobs(options, plan, format, host);
  }
  TrackEntry entry;
  // A playlist can name a track that its file does not have, which shows only now that the file is
  // loaded.
  if (!MergedEntry(plan.front(), entry)) {
    return Fail(kExitRefused,
                fileInfo.path + " has no track " + std::to_string(plan.front().entry.track + 1));
  }
  machine.currentTrack = entry.track;
  const TrackLength length = LengthFor(options, &entry, nullptr, PlayTimingFor(machine.header));
  // The length worked out for this track replaces the frame count from the parse. The size given
  // to the sink, the run and the progress bar all use it, so it must be set before them.
  options.frames = length.frames;
  ApplyMixOptions(options.mix);

  // Both outputs are created before the first frame, so that a destination
  // that cannot be written fails at once.
  std::string error;
  const PcmLayout layout{options.mix.sampleRate, options.mix.Channels()};
  const auto sink =
      WithFade(OpenAudioSink(options.output, format, error, layout,
                             SoundBytesFor(options.frames, PlayTimingFor(machine.header), layout)),
               length.fadeSeconds, layout);
  const std::string outputName = format == AudioFormat::Raw ? "standard output" : options.output;
  if (!sink) return Fail(kExitOutput, "cannot write " + outputName + ": " + error);
  std::optional<OutputFile> log;
  if (options.tracePath) {
    log.emplace();
    if (!log->Create(*options.tracePath, options.append, error)) {
      return Fail(kExitOutput, LogFailure(kLogOpenFailureMessage, *options.tracePath, error));
    }
    // The trace is written to the temporary file; LOG itself is not touched until Commit.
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
  // The run keeps a pointer into this optional, which therefore lives until the report is written.
  // Without a report the pointer stays null.
  if (options.features.CountsCalls()) run.profile = &profile.emplace();
  ProgressBar progress(stderr, options.frames, !options.quiet);
  const bool written = RenderTrack(run, options.features, *sink, host, progress).written;
  // The signal is tested before the result, so that a render cut short by it is not reported as a
  // failed write.
  if (Interruption() != 0) return kExitOutput;
  if (!written) return outputFailed(sink->error());
  if (host.logFailed()) return kExitOutput;  // the host has said so
  // Both files are brought to their end before either is committed, so that a failure while
  // finishing the log still keeps the audio from appearing.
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

// Render has returned, and its sinks and temporary files are gone, before EndByInterruption is
// called. Calling it from inside Render could skip that cleanup.
int RunRenderTool(int argc, const char* const* argv) {
  CatchInterruptions();
  const int status = Render(argc, argv);
  if (Interruption() != 0) EndByInterruption();
  return status;
}

}  // namespace brimtone::render
