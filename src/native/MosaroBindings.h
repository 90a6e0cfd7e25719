#pragma once

#include <atomic>
#include <stdexcept>
#include <string>

namespace mosaro {

// A host function that the running process does not export.
class MissingHostFunction : public std::runtime_error {
 public:
  explicit MissingHostFunction(const std::string& name)
      : std::runtime_error("host function " + name + " not found"), name_(name) {}
  const std::string& name() const { return name_; }

 private:
  std::string name_;
};

namespace detail {
// The address of `name` among the global symbols of the process, or null.
void* lookUpHostSymbol(const char* name);
}  // namespace detail

// One host function, looked up by name on first use. A failed lookup throws MissingHostFunction and is
// tried again at the next use.
template <class Signature>
class HostFunction;

template <class Result, class... Args>
class HostFunction<Result(Args...)> {
 public:
  using Pointer = Result (*)(Args...);

  explicit constexpr HostFunction(const char* name) : name_(name) {}

  Pointer get() const {
    Pointer bound = bound_.load(std::memory_order_acquire);
    if (bound) return bound;
    void* address = detail::lookUpHostSymbol(name_);
    if (!address) throw MissingHostFunction(name_);
    bound = reinterpret_cast<Pointer>(address);
    bound_.store(bound, std::memory_order_release);
    return bound;
  }
  Result operator()(Args... args) const { return get()(args...); }
  bool isBound() const { return bound_.load(std::memory_order_acquire) != nullptr; }
  const char* name() const { return name_; }

 private:
  const char* name_;
  mutable std::atomic<Pointer> bound_{nullptr};
};

// The host's C interface as the library calls it: one field per function, named after the C name
// without its prefix. Making the table looks nothing up.
struct MosaroBindings {
  HostFunction<void(void (*)(char*))> init{"mosaro_init"};
  HostFunction<void(void*)> free{"mosaro_free"};
  HostFunction<bool()> isMainThread{"mosaro_is_main_thread"};
};

}  // namespace mosaro
