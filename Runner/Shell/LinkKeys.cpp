/*
 * Keeps the key that signs command links, writes the shell script that signs them, and checks the
 * links that come back. Set-up does its work once, from setUp() or the first verify(), and stores
 * the key and the script through write(). verify() takes a link apart with splitLink(), rebuilds
 * the signed text from the decoded command and the expiry, and compares signatures. The script
 * must build that text the same way, so a change to one needs the same change in the other.
 * setUp(), refresh() and verify() take mutex_, which is not recursive; the functions ending in
 * "Locked" rely on it being held.
 */
#include "Shell/LinkKeys.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <openssl/hmac.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "Engine/NativeLog.h"
#include "Shell/LinkText.h"

namespace mosaro::shell {
namespace {

using namespace std::chrono_literals;

constexpr auto kGrace = 30s;
// The script sets an expiry 30 seconds ahead, so 35 leaves 5 seconds of room. An expiry further
// ahead is refused even when its signature is right.
constexpr double kFreshSeconds = 35;
constexpr std::size_t kMaxLink = 8192;
constexpr std::size_t kMaxKeyFile = 4096;

std::string hex(const unsigned char* bytes, std::size_t count) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < count; ++i) {
    out.push_back(digits[bytes[i] >> 4]);
    out.push_back(digits[bytes[i] & 15]);
  }
  return out;
}

std::string trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::optional<std::string> readKeyFile(const std::string& path) {
  // With O_NOFOLLOW a symbolic link at the end of the path makes open() fail, so it counts as no
  // file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return std::nullopt;
  std::string text;
  char buffer[512];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // The size is checked before appending, so the text holds at most 4096 + 512 = 4608 bytes. A
    // read error ends the loop as the end of the file does, with what was read so far.
    if (n <= 0 || text.size() > kMaxKeyFile) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return trimmed(text);
}

// True for empty text as well, so callers check the length too.
bool isLowerHex(std::string_view text) {
  return text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// A key as setUp() makes one: 64 lower-case hexadecimal digits.
bool isKey(std::string_view text) { return text.size() == 64 && isLowerHex(text); }

// The value of the first query item named "t"; nothing without one or without a value.
std::optional<std::string> expiryItem(const std::string& query) {
  std::size_t start = 0;
  // For "a=1&t=5.x" the first item is [0, 3), then start becomes 4 and the item "t=5.x" gives
  // "5.x". Without another "&", find() returns npos, std::min turns it into the size, and start
  // then passes the size and ends the loop.
  while (start <= query.size()) {
    const std::size_t end = std::min(query.find('&', start), query.size());
    const std::string_view item(query.data() + start, end - start);
    const std::size_t equals = item.find('=');
    if (item.substr(0, equals) == "t") {
      // A bare "t" ends the search: a later "t=..." is not looked at.
      if (equals == std::string_view::npos) return std::nullopt;
      return decodePercent(item.substr(equals + 1));
    }
    start = end + 1;
  }
  return std::nullopt;
}

// The system's secure random bytes, without loading a library for them.
bool systemRandom(unsigned char* bytes, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    // getrandom() may return fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on from what is already filled.
    const ssize_t got = ::getrandom(bytes + done, count - done, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

// OpenSSL's HMAC, loaded the first time a link is checked: the library takes some megabytes once loaded,
// and most runs never see a link.
class Hmac {
 public:
  static const Hmac& shared() {
    // A function-local static is built once even when threads race for it. A load that failed is
    // therefore not tried again in this process.
    static const Hmac loaded;
    return loaded;
  }
  bool usable() const { return hmac_ && sha256_; }
  // The HMAC-SHA256 of `message` keyed with `key` into `digest`; false when it cannot be made.
  bool sign(std::string_view key, std::string_view message, unsigned char* digest, unsigned int* length) const {
    if (!usable()) return false;
    // The key goes in as its text, the 64 hexadecimal characters and not the 32 bytes they stand
    // for, because the script's "openssl dgst -hmac" takes it as text too.
    return hmac_(sha256_(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
                 message.size(), digest, length) != nullptr;
  }

 private:
  Hmac() {
    void* library = ::dlopen(MOSARO_LIBCRYPTO, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      const char* why = ::dlerror();
      host::debugLog(std::string("links: cannot load " MOSARO_LIBCRYPTO ", no link is accepted: ") + (why ? why : ""));
      return;
    }
    hmac_ = reinterpret_cast<decltype(&HMAC)>(::dlsym(library, "HMAC"));
    sha256_ = reinterpret_cast<decltype(&EVP_sha256)>(::dlsym(library, "EVP_sha256"));
    if (!usable()) host::debugLog("links: " MOSARO_LIBCRYPTO " has no HMAC, no link is accepted");
  }

  decltype(&HMAC) hmac_ = nullptr;
  decltype(&EVP_sha256) sha256_ = nullptr;
};

}  // namespace

LinkKeys::LinkKeys(std::string folder, std::string program, Clock clock, Random random, SpanClock spanClock)
    : folder_(std::move(folder)),
      program_(std::move(program)),
      clock_(std::move(clock)),
      random_(std::move(random)),
      spanClock_(std::move(spanClock)) {
  if (!random_) random_ = systemRandom;
}

void LinkKeys::setUp() {
  std::lock_guard lock(mutex_);
  setUpLocked(std::nullopt);
}

void LinkKeys::setUpWithKey(std::string key) {
  std::lock_guard lock(mutex_);
  setUpLocked(std::move(key));
}

void LinkKeys::setUpLocked(std::optional<std::string> fixedKey) {
  if (done_) return;
  // Set before the work, so set-up is not tried a second time. When the random source fails, key_
  // stays empty and verify() refuses every link until the program starts again.
  done_ = true;
  startedAt_ = spanClock_();
  // Must come before the first write(), which replaces what the file holds.
  previousKey_ = readKeyFile(keyFile());
  if (fixedKey) {
    key_ = *fixedKey;
  } else {
    unsigned char bytes[32];
    if (random_(bytes, sizeof bytes)) key_ = hex(bytes, sizeof bytes);
    ::explicit_bzero(bytes, sizeof bytes);
  }
  std::error_code ignored;
  std::filesystem::create_directories(folder_, ignored);
  // The fallback needs an old key of the right form. Otherwise the new key stays in use and
  // writeFilesLocked() below tries the file once more. After the fallback key_ equals what the
  // file holds, so that call leaves the key file alone.
  if (!key_.empty() && !write(keyFile(), key_, 0600) && previousKey_ && isKey(*previousKey_) && !fixedKey) {
    // The script signs with the key the file holds: a new key that never reached it would turn every
    // command away once the grace period is over.
    key_ = *previousKey_;
    host::debugLog("links: could not write " + keyFile() + " (" + std::strerror(errno) +
                   "): the key of the last start stays in use");
  }
  writeFilesLocked();
}

void LinkKeys::writeFilesLocked() {
  // A missing file reads as nothing and so differs from key_: a key file that was deleted or
  // changed comes back with the next refresh().
  if (!key_.empty() && readKeyFile(keyFile()) != key_) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    const bool written = write(keyFile(), key_, 0600);
    // Only the first failure of a row is logged; a write that succeeds clears the flag, so a later
    // failure is told again.
    if (!written && !keyUnwritten_) {
      host::debugLog("links: could not write " + keyFile() + " (" + std::strerror(errno) +
                     "): mosaro commands are turned away until it can be written");
    }
    keyUnwritten_ = !written;
  }
  const std::string text = script(program_);
  // readKeyFile() strips white space from both ends, so the expected text is stripped as well
  // before comparing.
  if (readKeyFile(commandFile()) != trimmed(text)) {
    std::error_code ignored;
    std::filesystem::create_directories(folder_, ignored);
    const bool written = write(commandFile(), text, 0700);
    if (!written && !scriptUnwritten_) {
      host::debugLog("links: could not write the command script " + commandFile() + " (" + std::strerror(errno) + ")");
    }
    scriptUnwritten_ = !written;
  }
}

void LinkKeys::refresh() {
  std::lock_guard lock(mutex_);
  if (!done_) return;
  writeFilesLocked();
}

bool LinkKeys::write(const std::string& path, std::string_view text, unsigned mode) {
  const std::string temporary = path + ".tmp";
  // Whatever lies there (a planted link among it) goes; the new file is made, never opened.
  ::unlink(temporary.c_str());
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return false;
  // The mode given to open() is reduced by the process's umask; fchmod() sets it exactly.
  bool ok = ::fchmod(fd, mode) == 0;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  // close() stands first so that it runs even after a failed write, and an error it reports counts
  // as a failure too.
  ok = ::close(fd) == 0 && ok;
  // rename() swaps the file in one step: a script reading the key meets the old content or the
  // new, never half of one. The temporary file shares the target's folder because rename() cannot
  // cross file systems.
  if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

bool LinkKeys::constantTimeEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Every byte is looked at whatever differs, and the compiler may not stop early.
  volatile unsigned char differ = 0;
  for (std::size_t i = 0; i < a.size(); ++i) differ = differ | static_cast<unsigned char>(a[i] ^ b[i]);
  return differ == 0;
}

std::string LinkKeys::signature(std::string_view key, std::string_view message) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  // An empty result cannot pass for a match: verify() compares it with a text of exactly 64
  // characters, and constantTimeEqual() refuses different lengths.
  if (!Hmac::shared().sign(key, message, digest, &length)) return {};
  return hex(digest, length);
}

bool LinkKeys::verify(const std::string& url) {
  std::lock_guard lock(mutex_);
  // Does nothing after the first set-up. It matters when a link is checked before setUp() was
  // called.
  setUpLocked(std::nullopt);
  if (key_.empty() || url.size() > kMaxLink) return false;
  const auto parts = splitLink(url);
  if (!parts || !parts->query) return false;
  const auto value = expiryItem(*parts->query);
  if (!value) return false;
  std::string_view t = *value;
  while (t.starts_with('.')) t.remove_prefix(1);
  const std::size_t point = t.find('.');
  // The split is at the first dot, so the expiry cannot carry a fraction: "1030.5.<signature>"
  // leaves "5.<signature>", which fails the length check below.
  if (point == std::string_view::npos || point == 0 || point + 1 == t.size()) return false;
  const std::string_view expiryText = t.substr(0, point);
  std::string given(t.substr(point + 1));
  for (char& c : given) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (given.size() != 64 || !isLowerHex(given)) return false;

  double expiry = 0;
  const auto [end, error] = std::from_chars(expiryText.data(), expiryText.data() + expiryText.size(), expiry);
  // from_chars() stops quietly at the first character that does not fit and accepts "inf" and
  // "nan", hence the checks of the end and of finiteness.
  if (error != std::errc() || end != expiryText.data() + expiryText.size() || !std::isfinite(expiry)) return false;
  const WallTime now = clock_();
  const double nowSeconds = std::chrono::duration<double>(now.time_since_epoch()).count();
  // At 1000 an expiry of 1030 passes, 1036 is too far ahead, and 999 is over.
  if (!(nowSeconds <= expiry && expiry - nowSeconds <= kFreshSeconds)) return false;

  const auto path = decodePercent(parts->path);
  if (!path) return false;
  const std::string message = parts->host + *path + "|" + std::string(expiryText);
  if (constantTimeEqual(signature(key_, message), given)) return true;
  return previousKey_ && spanClock_() - startedAt_ < kGrace &&
         constantTimeEqual(signature(*previousKey_, message), given);
}

std::string LinkKeys::script(const std::string& program) {
  // Single quotes keep the shell from reading anything in the path. A quote inside closes the
  // string, adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  std::string quoted = "'";
  for (char c : program) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  quoted += "'";
  return "#!/bin/sh\n"
         "# Mosaro from a terminal, a shell script or a key binding:\n"
         "#   mosaro layout 1              turn on preset number 1\n"
         "#   mosaro layout \"Код\"          a preset by its name\n"
         "#   mosaro action left-half      a quick action for the focused window\n"
         "#   mosaro clear | panel | editor\n"
         "# Every call is signed with Mosaro's current key and expires in 30 seconds,\n"
         "# so web pages cannot fake these links and copied ones go stale.\n"
         "dir=\"$HOME/Library/Application Support/Mosaro\"\n"
         "[ $# -gt 0 ] || { sed -n '2,6p' \"$0\" >&2; exit 2; }\n"
         "key=$(cat \"$dir/link-key\" 2>/dev/null) && [ -n \"$key\" ] || { echo \"mosaro: start Mosaro first\" >&2; exit 1; }\n"
         "cmd=\"$1\"\n"
         "url=\"mosaro://$1\"\n"
         "shift\n"
         "for a in \"$@\"; do\n"
         "  cmd=\"$cmd/$a\"\n"
         "  url=\"$url/$(printf '%s' \"$a\" | od -An -tx1 -v | tr -d ' \\n' | sed 's/../%&/g')\"\n"
         "done\n"
         "exp=$(( $(date +%s) + 30 ))\n"
         "sig=$(printf '%s' \"$cmd|$exp\" | openssl dgst -sha256 -hmac \"$key\" | awk '{print $NF}')\n"
         "exec " +
         quoted + " --open \"$url?t=$exp.$sig\"";
}

}  // namespace mosaro::shell
