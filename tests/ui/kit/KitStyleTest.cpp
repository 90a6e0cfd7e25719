/*
 * Checks that KitStyle puts off the image work behind the extension arrows of menu bars and
 * toolbars without changing how they look. One test builds a menu bar in a process of its own and
 * watches whether an image plugin gets loaded. The other compares the style's arrows with those of
 * Qt's Fusion style, pixel by pixel.
 */
#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QMenuBar>
#include <QStyleFactory>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "ui/kit/KitStyle.h"

namespace mosaro::kit {
namespace {

// Linux lists each library mapped into the process with its path in this file, and Qt keeps its
// image plugins in a directory named imageformats. If the file cannot be read, the text stays
// empty and the answer is false.
bool imagePluginLoaded() {
  std::ifstream maps("/proc/self/maps");
  std::stringstream text;
  text << maps.rdbuf();
  return text.str().find("/imageformats/") != std::string::npos;
}

// The exit code tells which step failed: 3 when a plugin was there before the menu bar, 1 when the
// bar loaded it, 2 when the arrow came out empty. A plugin once loaded would hide the effect, so
// the order of the checks matters.
TEST(KitStyleTest, MenuBarLoadsNoImagePluginUntilItsArrowIsDrawn) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // a fresh process, where no image was read yet
  EXPECT_EXIT(
      {
        QApplication::setStyle(new KitStyle());
        if (imagePluginLoaded()) std::_Exit(3);
        {
          QMenuBar bar;
          bar.addMenu(QStringLiteral("Mosaro"));
          bar.adjustSize();
          if (imagePluginLoaded()) std::_Exit(1);
        }
        // The arrow is still there when it is drawn.
        const QIcon arrow = QApplication::style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton);
        std::_Exit(arrow.pixmap(16).isNull() ? 2 : 0);
      },
      testing::ExitedWithCode(0), "");
}

// Each deferred arrow reads as the base style's own: same sizes, same pixels, in either direction.
TEST(KitStyleTest, ExtensionArrowsLookAsTheBaseStyleDrawsThem) {
  const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
  KitStyle kit;
  struct Case {
    const char* name;
    QStyle::StandardPixmap which;
    Qt::LayoutDirection direction;
  };
  const Case cases[] = {
      {"horizontal", QStyle::SP_ToolBarHorizontalExtensionButton, Qt::LeftToRight},
      {"horizontal right to left", QStyle::SP_ToolBarHorizontalExtensionButton, Qt::RightToLeft},
      {"vertical", QStyle::SP_ToolBarVerticalExtensionButton, Qt::LeftToRight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QStyleOption option;
    option.direction = c.direction;
    const QIcon deferred = kit.standardIcon(c.which, &option);
    const QIcon own = fusion->standardIcon(c.which, &option);
    EXPECT_FALSE(deferred.isNull());
    EXPECT_EQ(deferred.availableSizes(), own.availableSizes());
    for (int side : {16, 24, 32}) {
      EXPECT_EQ(deferred.actualSize(QSize(side, side)), own.actualSize(QSize(side, side)));
      EXPECT_EQ(deferred.pixmap(side).toImage(), own.pixmap(side).toImage()) << side;
      EXPECT_EQ(deferred.pixmap(QSize(side, side), 2.0).toImage(), own.pixmap(QSize(side, side), 2.0).toImage());
    }
    QIcon copy = deferred;
    // A copied QIcon shares its data until it is detached; detaching clones the engine behind it,
    // and the clone has to draw the same, here in the disabled look.
    copy.detach();
    EXPECT_EQ(copy.pixmap(16, QIcon::Disabled).toImage(), own.pixmap(16, QIcon::Disabled).toImage());
  }
}

}  // namespace
}  // namespace mosaro::kit
