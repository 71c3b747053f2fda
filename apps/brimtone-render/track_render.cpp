#include "track_render.h"

#include <optional>

#include "call_profile.h"
#include "interruption.h"
#include "player/call_clock.h"
#include "player/frame_loop.h"
#include "sound_shaping.h"

namespace brimtone::render {

TrackRunResult RenderTrack(const TrackRun& run, const FeatureOptions& features, AudioSink& sink,
                           TerminalHost& host, ProgressBar& progress) {
  host.SetBeforeMessage([&progress] { progress.Finish(); });
  std::optional<SilenceWatch> silence;
  if (run.stopOnSilence && features.silenceSeconds) {
    silence.emplace(SamplesForSeconds(*features.silenceSeconds));
  }

  TrackRunResult result;
  result.written = true;
  uint8_t buffer[kBufferBytes];
  FramePlaySetup();
  while (result.frames < run.frames && result.written) {
    FrameRun(buffer, kBufferBytes);
    const int bytes = FrameEnd();
    result.written = sink.Write(buffer, bytes);
    ++result.frames;
    if (host.logFailed() || Interruption() != 0) break;
    progress.Update(result.frames);
    if (silence && silence->Heard(buffer, bytes)) break;
  }
  // A call still running is counted up to where the CPU stands.
  if (run.profile) run.profile->Finish(CallClockNow());
  FrameCloseTrace();
  progress.EndRender();
  host.SetBeforeMessage(nullptr);
  return result;
}

}  // namespace brimtone::render
