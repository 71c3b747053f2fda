#include "track_render.h"

#include <optional>
#include <vector>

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
    silence.emplace(SamplesForSeconds(*features.silenceSeconds, FrameOutput().sampleRate));
  }

  TrackRunResult result;
  result.written = true;
  std::vector<uint8_t> buffer(static_cast<size_t>(FrameBufferBytes(FrameOutput())));
  const int capacity = static_cast<int>(buffer.size());
  // The silence is looked for in the mix before the output stage: a filter
  // turns a held level into a decay, and the glide to the DMC's centre level
  // at the start into a rise and a fall.
  std::vector<int16_t> mix(buffer.size() / 2);
  FramePlaySetup();
  while (result.frames < run.frames && result.written) {
    FrameRun(buffer.data(), capacity);
    const int bytes = FrameEnd();
    result.written = sink.Write(buffer.data(), bytes);
    ++result.frames;
    if (host.logFailed() || Interruption() != 0) break;
    progress.Update(result.frames);
    if (silence) {
      const int levels =
          FrameMixBeforeStage(mix.data(), static_cast<int>(mix.size()), buffer.data(), bytes);
      if (silence->Heard(mix.data(), levels)) break;
    }
  }
  // A call still running is counted up to where the CPU stands.
  if (run.profile) run.profile->Finish(CallClockNow());
  FrameCloseTrace();
  progress.EndRender();
  host.SetBeforeMessage(nullptr);
  return result;
}

}  // namespace brimtone::render
