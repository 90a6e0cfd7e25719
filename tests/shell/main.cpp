#include <gmock/gmock.h>

#include <QApplication>

// The shell's widgets need the application object; QT_QPA_PLATFORM is offscreen.
int main(int argc, char** argv) {
  ::testing::InitGoogleMock(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
