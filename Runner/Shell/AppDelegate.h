#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCoreApplication;

namespace mosaro::shell {

class InstanceServer;

// The program's answers to application-level requests: quit, reopen and opened links. Every way of
// quitting (mosaro_quit, the Quit items, signals, the session's end) asks terminate(), which ends Qt's
// loop; the quit steps then run once, from aboutToQuit. Main thread.
class AppDelegate final : public QObject {
 public:
  // Connects the quit steps to `app`'s aboutToQuit now, so that they run before those of anyone who
  // connects later (the library saves after them). `endLoop` ends the event loop; tests record it.
  explicit AppDelegate(QCoreApplication* app, std::function<void()> endLoop = nullptr);
  ~AppDelegate() override;

  // The delegate of this process; null when there is none.
  static AppDelegate* shared();

  // Asks the program to end; asking again is harmless.
  void terminate();
  // The quit steps, once: hand-overs still waiting told they were not taken, the built-in display back
  // on, the watchdog told, the engine shut down.
  void willTerminate();
  // The user opened the program again while it runs: raises `reopen`.
  void reopen();
  // Checks each link in order: one log line and one event (`url` or `linkRejected`) per link.
  void openLinks(const std::vector<std::string>& links);
  // What another start handed over: "reopen", or one link per line. Once the program is quitting
  // nothing is taken: each line is logged as dropped and the answer is false.
  bool handOver(const std::string& message);

  // Takes the next starts' hand-overs at the socket `listenFd` listens on (-1: none).
  void listen(int listenFd, const std::string& socketPath);

  bool terminateRequested() const { return terminateRequested_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void()> endLoop_;
  bool terminateRequested_ = false;
  bool terminated_ = false;
  InstanceServer* server_ = nullptr;
};

// terminate() of the shared delegate, else the end of Qt's loop.
void requestQuit();

}  // namespace mosaro::shell
