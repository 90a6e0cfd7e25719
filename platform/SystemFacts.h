#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mosaro::platform {

struct MemoryFootprint {
  std::uint64_t current = 0;  // bytes
  std::uint64_t peak = 0;     // bytes
};

// One row of the system's mount table.
struct Mount {
  std::string mountPoint;
  std::string source;  // the block device, for a disk
  bool readOnly = false;
};

// Bundle keys the host reads.
namespace BundleKey {
inline constexpr const char* shortVersion = "CFBundleShortVersionString";
inline constexpr const char* version = "CFBundleVersion";
inline constexpr const char* identifier = "CFBundleIdentifier";
inline constexpr const char* updateFeed = "SUFeedURL";
inline constexpr const char* updateKey = "SUPublicEDKey";
}  // namespace BundleKey

// Facts about this process and its permissions. Any thread.
class SystemFacts {
 public:
  virtual ~SystemFacts() = default;
  virtual std::int32_t processId() = 0;
  virtual std::optional<MemoryFootprint> memoryFootprint() = 0;
  // A text of the program's own bundle settings; nothing when absent.
  virtual std::optional<std::string> bundleValue(const std::string& key) = 0;
  // Where the program is installed: the folder holding bin/, lib/ and libexec/; "" when unknown.
  virtual std::string bundlePath() { return {}; }
  // The watchdog program that goes with it; "" when unknown.
  virtual std::string helperPath() { return {}; }
  // The file systems mounted now; empty when they cannot be read.
  virtual std::vector<Mount> mounts() { return {}; }
  // Whether pictures of other programs' windows may be taken; never asks the user.
  virtual bool screenCaptureAllowed() = 0;
  // Why they may not, in the system's words, when screenCaptureAllowed() is false; empty when unknown.
  virtual std::string screenCaptureRefusal() { return {}; }
  // Asks for that permission; the system may prompt the user. Its answer is not reported.
  virtual void requestScreenCapture() = 0;

  // The program's login item, through the system's login-item service. Without such a service (older
  // systems, and backends that have none) loginItemSupported() is false, loginItemEnabled() false and
  // nothing may be changed.
  virtual bool loginItemSupported() { return false; }
  virtual bool loginItemEnabled() { return false; }
  // Registers (on) or unregisters (off) the program as a login item; false, with the system's
  // description of the failure in `error`, when the system refuses.
  virtual bool setLoginItem(bool /*on*/, std::string& error) {
    error = "no login-item service";
    return false;
  }
};

}  // namespace mosaro::platform
