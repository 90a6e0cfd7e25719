// Gives a test program the QApplication that widgets need, made before the first test and kept to the
// end. Tests run under QT_QPA_PLATFORM=offscreen unless they choose another platform first.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// The offscreen platform says for every raise, opacity and mask that it does not show them.
QtMessageHandler standardHandler = nullptr;

void quietOffscreen(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (message.startsWith(QLatin1String("This plugin does not support"))) return;
  if (standardHandler)
    standardHandler(type, context, message);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

class WidgetsApp : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QApplication::instance()) return;
    static int argc = 1;
    static char name[] = "mosaro-tests";
    static char* argv[] = {name, nullptr};
    app_ = new QApplication(argc, argv);
    standardHandler = qInstallMessageHandler(quietOffscreen);
  }
  void TearDown() override {
    delete app_;
    app_ = nullptr;
  }

 private:
  QApplication* app_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const environment = ::testing::AddGlobalTestEnvironment(new WidgetsApp);

}  // namespace
