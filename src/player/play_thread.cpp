#include "player/play_thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <new>
#include <system_error>
#include <utility>

#include "machine/host.h"
#include "machine/machine_state.h"
#include "player/frame_loop.h"
#include "player/track_timer.h"

namespace brimtone {

PlayerControl playerControl;

namespace {

constexpr int kBufferCount = 15;
constexpr size_t kCallNumberChars = 8;
constexpr auto kPollInterval = std::chrono::milliseconds(10);

WaveOutputFactory waveOutputFactory;

// Set from thread creation until the thread's last statement. playThread is
// cleared earlier, before the final status text, which may wait for the
// dialog thread; this flag lets the dialog side wait out that last step too.
std::atomic<bool> threadAlive{false};

using Buffers = std::array<WaveBuffer, kBufferCount>;

void SetStatus(const char* text) { CurrentHost().SetControlText(control::kStatus, text); }

void ShowError(const char* text) { CurrentHost().ShowMessage(text, MessageButtons::Ok); }

// One step above normal, relative to the priority the thread inherited. On
// Linux a nice value set on a thread id affects that thread alone. Without the
// privilege to lower the nice value the thread keeps normal priority.
void RaiseThreadPriority() {
#ifdef __linux__
  const id_t tid = static_cast<id_t>(gettid());
  errno = 0;
  const int current = getpriority(PRIO_PROCESS, tid);
  if (current == -1 && errno != 0) return;
  setpriority(PRIO_PROCESS, tid, current - 1);
#endif
}

// Allocates and prepares every buffer; false after reporting the failure.
bool SetUpBuffers(WaveOutput& device, Buffers& buffers) {
  for (WaveBuffer& buffer : buffers) {
    buffer.length = kBufferBytes;
    buffer.data = new (std::nothrow) uint8_t[kBufferBytes];
    if (buffer.data == nullptr) {
      ShowError("Error allocating memory for output stream");
      return false;
    }
    buffer.capacity = kBufferBytes;
    if (!device.Prepare(buffer)) {
      ShowError("Error preparing wave Header");
      return false;
    }
    buffer.done.store(true, std::memory_order_release);
  }
  return true;
}

WaveBuffer* FirstFreeBuffer(Buffers& buffers) {
  for (WaveBuffer& buffer : buffers) {
    if (buffer.done.load(std::memory_order_acquire)) return &buffer;
  }
  return nullptr;
}

bool StopRequested() { return playerControl.stopRequested.load() != 0; }

void PlayLoop(WaveOutput& device, Buffers& buffers) {
  uint64_t trackFrame = 0;  // frames of the track played
  bool over = false;        // a timed track has ended; the dialog moves on
  TimedTrack timed = TakeTrackTimer();
  for (;;) {
    // Cleared before the restart rather than after it: a request that comes
    // in while the track is being reset (a second track change) is then not
    // lost but served on the next pass.
    if (playerControl.restartRequested.exchange(0) != 0) {
      device.Reset();
      FrameRestartTrack();
      trackFrame = 0;
      over = false;
      timed = TakeTrackTimer();
    }
    WaveBuffer* buffer = over ? nullptr : FirstFreeBuffer(buffers);
    if (buffer == nullptr) {
      std::this_thread::sleep_for(kPollInterval);
    } else {
      FrameRun(buffer->data, kBufferBytes);
      if (StopRequested()) return;  // this frame is not queued
      buffer->length = FrameEnd();
      if (!ShapeTimedFrame(timed, trackFrame++, buffer->data, buffer->length)) {
        over = true;
        continue;
      }
      buffer->done.store(false, std::memory_order_relaxed);
      device.Queue(*buffer);
    }
    if (StopRequested()) return;
  }
}

void PlayThread(std::unique_ptr<WaveOutput> device) {
  RaiseThreadPriority();
  FrameCloseTrace();

  Buffers buffers;
  const bool opened = device != nullptr && device->Open();
  if (!opened) {
    ShowError("Error opening output stream.");
  } else if (SetUpBuffers(*device, buffers)) {
    FramePlaySetup();
    SetStatus("Playing");
    if (!StopRequested()) PlayLoop(*device, buffers);
  }

  FrameCloseTrace();
  if (opened) {
    device->Reset();
    for (WaveBuffer& buffer : buffers) {
      if (buffer.prepared) device->Unprepare(buffer);
    }
    device->Close();
  }
  for (WaveBuffer& buffer : buffers) delete[] buffer.data;
  device.reset();

  playerControl.playThread.store(false);
  SetStatus("Stopped");
  threadAlive.store(false);
}

// Waits, serving the play thread's dialog requests, until the condition
// holds.
template <typename Condition>
void WaitServingHost(Condition done) {
  while (!done()) {
    CurrentHost().ProcessPendingRequests();
    if (done()) break;
    std::this_thread::sleep_for(kPollInterval);
  }
}

}  // namespace

bool ParseCallNumber(std::string_view text, size_t maxChars, uint32_t& value) {
  text = text.substr(0, maxChars);
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  uint64_t number = 0;
  size_t digits = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
    number = number * 10 + static_cast<uint64_t>(text[i] - '0');
    if (number > UINT32_MAX) return false;
  }
  if (digits == 0) return false;
  value = static_cast<uint32_t>(number);
  return true;
}

void ReadTraceSettings(size_t numberChars) {
  Host& host = CurrentHost();
  traceSettings.traceEnabled.store(host.IsChecked(control::kTrace) ? 1 : 0);
  uint32_t value = 0;
  if (ParseCallNumber(host.GetControlText(control::kTraceFrom), numberChars, value)) {
    traceSettings.traceFrom.store(value);
  }
  if (ParseCallNumber(host.GetControlText(control::kTraceTo), numberChars, value)) {
    traceSettings.traceTo.store(value);
  }
  traceSettings.traceOverwrite.store(host.GetComboSelection(control::kLogMode) == 0 ? 1 : 0);
}

void SetWaveOutputFactory(WaveOutputFactory factory) { waveOutputFactory = std::move(factory); }

void StartPlayback() {
  if (!machine.loaded) return;
  ReadTraceSettings(kCallNumberChars);
  ArmTrackTimer();
  if (playerControl.playThread.load()) {
    playerControl.restartRequested.store(1);
    return;
  }
  // A thread that ended on its own may still be setting its last status text.
  WaitServingHost([] { return !threadAlive.load(); });

  playerControl.stopRequested.store(0);
  playerControl.restartRequested.store(0);
  std::unique_ptr<WaveOutput> device = waveOutputFactory ? waveOutputFactory() : nullptr;
  // Both flags are set before the thread exists, so that a thread that ends at
  // once still leaves them cleared.
  playerControl.playThread.store(true);
  threadAlive.store(true);
  try {
    std::thread(PlayThread, std::move(device)).detach();
  } catch (const std::system_error&) {
    playerControl.playThread.store(false);
    threadAlive.store(false);
    ShowError("Unable to create Play Thread");
  }
}

void StopPlayback() {
  playerControl.stopRequested.store(1);
  WaitServingHost([] { return !playerControl.playThread.load(); });
  WaitServingHost([] { return !threadAlive.load(); });
  SetStatus("Stopped");
}

}  // namespace brimtone
