#pragma once

#include <string>

namespace brimtone {

// Control ids of the main dialog, shared by the core and the user interface.
namespace control {
constexpr int kExit = 2;
constexpr int kCurrentFile = 1001;
constexpr int kLoad = 1002;
constexpr int kPrevious = 1003;
constexpr int kStop = 1004;
constexpr int kPlay = 1005;
constexpr int kNext = 1006;
constexpr int kReload = 1007;
constexpr int kTrace = 1008;
constexpr int kLogPath = 1009;
constexpr int kBrowse = 1010;
constexpr int kTraceFrom = 1011;
constexpr int kTraceTo = 1012;
constexpr int kLogMode = 1014;
constexpr int kStatus = 1015;
constexpr int kTrackDisplay = 1016;
}  // namespace control

enum class MessageButtons { Ok, YesNoCancel };
enum class MessageAnswer { Ok, Yes, No, Cancel };

// Everything the core needs of the user interface. The dialog implements it,
// the command-line tools answer on the terminal and tests record the calls.
// Every operation may be called from the dialog thread and from the play
// thread.
class Host {
 public:
  virtual ~Host() = default;
  // Message box with the caption "Brimtone".
  virtual MessageAnswer ShowMessage(const std::string& text, MessageButtons buttons) = 0;
  virtual void SetControlText(int control, const std::string& text) = 0;
  virtual std::string GetControlText(int control) = 0;
  virtual bool IsChecked(int control) = 0;
  virtual int GetComboSelection(int control) = 0;
  // Setters the settings file needs; hosts without these controls ignore them.
  virtual void CheckControl(int /*control*/, bool /*checked*/) {}
  virtual void SelectComboItem(int /*control*/, int /*index*/) {}
  // Ends the play thread, if any, and returns when it has gone.
  virtual void StopPlayback() = 0;
  // Serves requests that other threads have sent to the dialog. A thread that
  // waits on the dialog thread for the play thread to end calls this while it
  // waits, so that the play thread's own dialog updates can complete.
  virtual void ProcessPendingRequests() {}
};

// Installs the host; nullptr restores the silent default host, which answers
// every question with No and shows nothing.
void SetHost(Host* host);
Host& CurrentHost();

}  // namespace brimtone
