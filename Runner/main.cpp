#include <dlfcn.h>

#include <QApplication>
#include <QDir>
#include <cstdio>

#include "MainWindow.h"
#include "QuitOnSignal.h"

namespace {

using AppMain = int (*)(QWidget*);

// The library lives in ../lib beside the program's own folder, in the build tree and when installed.
QString libraryPath() {
  return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../lib"))
      .absoluteFilePath(QStringLiteral("libMosaroApp.so"));
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Mosaro"));
  QApplication::setQuitOnLastWindowClosed(false);
  mosaro::host::quitOnSignals();

  mosaro::host::MainWindow window;

  const QByteArray path = QDir::cleanPath(libraryPath()).toUtf8();
  void* library = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    std::fprintf(stderr, "Mosaro: cannot load the application library %s: %s\n", path.constData(), dlerror());
    return 1;
  }
  const auto entry = reinterpret_cast<AppMain>(dlsym(library, "MosaroAppMain"));
  if (!entry) {
    std::fprintf(stderr, "Mosaro: the application library %s has no entry point MosaroAppMain\n", path.constData());
    return 1;
  }
  if (entry(&window) != 0) {
    std::fprintf(stderr, "Mosaro: the application library %s did not start\n", path.constData());
    return 1;
  }
  return QApplication::exec();
}
