/*
 * Turns a termination signal into an event: the handler writes a byte to a socket pair, and a
 * notifier on the other end runs the callback.
 */
#include "QuitOnSignal.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace mosaro::host {
namespace {

int signalPipe[2] = {-1, -1};

// Only async-signal-safe work here: one byte into the pipe, read on the event loop.
void onSignal(int) {
  const char byte = 1;
  const ssize_t written = write(signalPipe[1], &byte, 1);
  (void)written;
}

}  // namespace

void quitOnSignals(std::function<void()> quit) {
  // On failure no handler is installed, so the signals keep their previous effect.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [quit = std::move(quit)] {
    char byte;
    // The byte must be taken out, or the notifier would fire again for it.
    const ssize_t got = read(signalPipe[0], &byte, 1);
    (void)got;
    quit();
  });
  struct sigaction action {};
  action.sa_handler = onSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

}  // namespace mosaro::host
