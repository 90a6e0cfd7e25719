#include "native/UncaughtError.h"

#include <dlfcn.h>
#include <execinfo.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <string_view>

namespace mosaro {
namespace {

// Room for the recording function's own frames above the lines written.
constexpr int kFrames = kUncaughtStackLines + 4;

struct ThrowSite {
  const void* object = nullptr;
  int first = 0;  // the frame of the recorder's caller
  int depth = 0;
  void* frames[kFrames] = {};
};

// The stack of the last exception thrown on this thread by the library's own code.
thread_local ThrowSite lastThrow;

// Where the caller's frame (the one that returns to `caller`) stands among the recorded frames: a
// sanitizer may put frames of its own above it.
int callerFrame(void* const* frames, int depth, const void* caller) {
  for (int i = 0; i < depth; ++i) {
    if (frames[i] == caller) return i;
  }
  return depth > 1 ? 1 : depth;
}

std::string stackLines(void* const* frames, int first, int depth) {
  std::string out;
  const int count = std::min(depth - first, kUncaughtStackLines);
  if (count <= 0) return out;
  char** symbols = backtrace_symbols(frames + first, count);
  for (int i = 0; i < count; ++i) {
    out += symbols ? symbols[i] : "?";
    out += '\n';
  }
  std::free(symbols);
  return out;
}

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

std::string failureReport(const std::string& error, const std::string& stack) {
  std::string report = "app error: " + error;
  std::string_view rest = stack;
  int kept = 0;
  while (!rest.empty() && kept < kUncaughtStackLines) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (blank(line)) continue;
    report += "\n  ";
    report += line;
    ++kept;
  }
  return report;
}

std::string describeCurrentException() {
  std::string message = "unknown error";
  const void* object = nullptr;
  try {
    throw;
  } catch (const std::exception& error) {
    message = error.what();
    object = &error;
  } catch (...) {
  }
  if (object && object == lastThrow.object) {
    return failureReport(message, stackLines(lastThrow.frames, lastThrow.first, lastThrow.depth));
  }
  void* frames[kFrames];
  const int depth = backtrace(frames, kFrames);
  return failureReport(message, stackLines(frames, callerFrame(frames, depth, __builtin_return_address(0)), depth));
}

}  // namespace mosaro

// Every throw in the library's own code passes here first, so that an error that reaches the loop can
// be logged with the stack where it arose: C++ exceptions carry no stack of their own. The library does
// not export it (see src/main), so the program's own throws are untouched. The type is passed on as it
// is, so it is declared the way the compiler itself declares it.
extern "C" [[noreturn]] void __cxa_throw(void* object, void* type, void (*destroy)(void*)) {
  using Throw = void (*)(void*, void*, void (*)(void*));
  static const Throw next = reinterpret_cast<Throw>(dlsym(RTLD_NEXT, "__cxa_throw"));
  mosaro::lastThrow.object = object;
  mosaro::ThrowSite& site = mosaro::lastThrow;
  site.depth = backtrace(site.frames, mosaro::kFrames);
  site.first = mosaro::callerFrame(site.frames, site.depth, __builtin_return_address(0));
  if (!next) std::abort();
  next(object, type, destroy);
  std::abort();
}
