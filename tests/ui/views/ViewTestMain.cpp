#include <QApplication>
#include <QFontDatabase>

#include <gtest/gtest.h>

#include "model/ConfigEnums.h"
#include "ui/kit/Animation.h"
#include "ui/kit/Theme.h"

// The views' tests run on Qt's offscreen platform at scale 1 with DejaVu Sans as the application font
// and animations off, so that what they measure does not depend on the machine.
int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_SCALE_FACTOR", "1");
  qunsetenv("QT_SCREEN_SCALE_FACTORS");
  QApplication app(argc, argv);
  for (const char* face : {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"}) {
    QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + QLatin1String(face));
  }
  QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 13));
  mosaro::kit::setAnimationsEnabled(false);
  mosaro::kit::Theme::setAppearance(mosaro::Appearance::light);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
