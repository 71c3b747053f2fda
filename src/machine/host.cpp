/*
 * Holds the process-wide current host in an atomic pointer, so that threads can fetch it while
 * another installs one. The pointer is never null, and SetHost takes no ownership: an installed
 * host must outlive its use.
 */
#include "machine/host.h"

#include <atomic>

namespace brimtone {
namespace {

class SilentHost final : public Host {
 public:
  MessageAnswer ShowMessage(const std::string&, MessageButtons buttons) override {
    return buttons == MessageButtons::Ok ? MessageAnswer::Ok : MessageAnswer::No;
  }
  void SetControlText(int, const std::string&) override {}
  std::string GetControlText(int) override { return {}; }
  bool IsChecked(int) override { return false; }
  int GetComboSelection(int) override { return 0; }
  void StopPlayback() override {}
};

SilentHost silentHost;
std::atomic<Host*> currentHost{&silentHost};

}  // namespace

void SetHost(Host* host) { currentHost.store(host ? host : &silentHost); }

Host& CurrentHost() { return *currentHost.load(); }

}  // namespace brimtone
