/*
 * Opens displays for a program that uses no other platform service, choosing between X11 and the
 * simulated table. Each branch first gets the object that the displays work over, then builds the
 * displays on a reference to it, and finally wraps both in one owner that forwards calls to the
 * displays. The caller so holds a single Displays and need not know what lies beneath it.
 */
#include "platform/DisplaysBackend.h"

#include <cstdlib>

#include "platform/defaults/UserDefaults.h"
#include "platform/sim/SimDisplayTable.h"
#include "platform/x11/X11Displays.h"
#include "platform/x11/XConnection.h"

namespace mosaro::platform {
namespace {

// Displays that keep what they are made over.
template <class Owned>
class OwningDisplays final : public Displays {
 public:
  OwningDisplays(std::unique_ptr<Owned> owned, std::unique_ptr<Displays> inner)
      : owned_(std::move(owned)), inner_(std::move(inner)) {}
  // The inner displays were built on a reference to the owned object, so they must go first. The
  // member order gives the same result; keep both if fields are added.
  ~OwningDisplays() override { inner_.reset(); }

  bool canSwitchDisplays() override { return inner_->canSwitchDisplays(); }
  std::vector<OnlineDisplay> onlineDisplays() override { return inner_->onlineDisplays(); }
  std::optional<std::vector<DisplayMode>> modes(std::uint32_t display) override { return inner_->modes(display); }
  std::optional<std::vector<Framebuffer>> framebuffers() override { return inner_->framebuffers(); }
  std::unique_ptr<DisplayConfiguration> beginConfiguration() override { return inner_->beginConfiguration(); }
  Subscription onReconfigured(std::function<void(const DisplayChange&)> handler) override {
    return inner_->onReconfigured(std::move(handler));
  }

 private:
  std::unique_ptr<Owned> owned_;
  std::unique_ptr<Displays> inner_;
};

}  // namespace

std::optional<StandaloneDisplays> openDisplays(BackendKind kind, const std::string& domain, std::string& error) {
  if (kind == BackendKind::x11) {
    auto connection = x11::XConnection::open("", &error);
    if (!connection) return std::nullopt;
    StandaloneDisplays out;
    out.connection = connection->fileDescriptor();
    // The raw pointer stays valid when the connection moves into the wrapper below, since only its
    // ownership moves. It dies with `displays`, so this must not be called after those are gone.
    out.stillConnected = [x = connection.get()] { return x->dropEvents(); };
    auto displays = std::make_unique<x11::X11Displays>(*connection, defaults::UserDefaults::inHome(), domain);
    out.displays = std::make_unique<OwningDisplays<x11::XConnection>>(std::move(connection), std::move(displays));
    return out;
  }
  std::unique_ptr<sim::SimDisplayTable> table;
  // A variable that is set but empty counts as unset and gives the empty table.
  if (const char* path = std::getenv("MOSARO_SIM_DISPLAYS"); path && *path) {
    table = sim::SimDisplayTable::inFile(path, error);
    if (!table) return std::nullopt;
  } else {
    table = std::make_unique<sim::SimDisplayTable>();
  }
  auto displays = std::make_unique<sim::SimTableDisplays>(*table);
  StandaloneDisplays out;
  out.displays = std::make_unique<OwningDisplays<sim::SimDisplayTable>>(std::move(table), std::move(displays));
  return out;
}

}  // namespace mosaro::platform
