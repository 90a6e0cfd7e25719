#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "Engine/ShellComponents.h"
#include "common/Timer.h"

namespace mosaro::shell {

// The per-launch key of the command links, its key file and the command script that signs links with it.
// A fresh 256-bit key is made once per process and written to "link-key" (0600); the previous launch's
// key is honoured for 30 s after set-up, for a link that started the program. A link is accepted only
// with a fresh HMAC-SHA256 signature. The key never leaves memory and the key file. Any thread.
class LinkKeys final : public host::LinkKeys {
 public:
  using Clock = std::function<WallTime()>;
  // Times the grace period: a span, which the wall clock cannot measure once it is set back or forward.
  using SpanClock = std::function<MonoTime()>;
  // Fills the bytes with secure random ones; false when the source fails.
  using Random = std::function<bool(unsigned char* bytes, std::size_t count)>;

  // `folder` is the data folder; `program` the absolute path the script runs to hand a link over; the
  // key comes from `random` (the system's secure source unless given).
  LinkKeys(std::string folder, std::string program, Clock clock = [] { return std::chrono::system_clock::now(); },
           Random random = nullptr, SpanClock spanClock = [] { return std::chrono::steady_clock::now(); });

  // Once per process: keeps what the key file held as the previous key, makes a new key and writes the
  // key file and the script. A failed random source leaves links off and the key file untouched.
  // A key file that cannot be written (a full or read-only disk) leaves the previous launch's key in use
  // where the file holds one, since that is the key the script signs with.
  void setUp() override;
  bool verify(const std::string& url) override;
  void refresh() override;

  std::string keyFile() const { return folder_ + "/link-key"; }
  std::string commandFile() const { return folder_ + "/mosaro"; }

  // The script's text: 21 lines, no line end after the last.
  static std::string script(const std::string& program);
  // Replaces `path` with `text` through "<path>.tmp", made afresh with `mode` and never through a link.
  static bool write(const std::string& path, std::string_view text, unsigned mode);
  // Compares in time that depends only on the lengths.
  static bool constantTimeEqual(std::string_view a, std::string_view b);
  // Lower-case hexadecimal HMAC-SHA256 of `message` keyed with the bytes of `key`.
  static std::string signature(std::string_view key, std::string_view message);

  // For tests: set up with this key instead of a random one.
  void setUpWithKey(std::string key);

 private:
  void setUpLocked(std::optional<std::string> fixedKey);
  // Writes the key file and the script where they do not hold what they should; logs a failure once.
  void writeFilesLocked();

  std::string folder_;
  std::string program_;
  Clock clock_;
  Random random_;
  SpanClock spanClock_;
  std::mutex mutex_;
  bool done_ = false;
  std::string key_;  // empty: links are off
  std::optional<std::string> previousKey_;
  MonoTime startedAt_{};
  bool keyUnwritten_ = false;     // the last write of the key file failed, and was logged
  bool scriptUnwritten_ = false;  // the same for the script
};

}  // namespace mosaro::shell
