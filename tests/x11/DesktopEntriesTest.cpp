/*
 * Checks how desktop entries are parsed and indexed, how window hints become an application
 * identifier, and how icons are looked up and turned into PNG data. The tests write small real
 * files into temporary folders and run the production functions on them, so folder order and file
 * types take part in the result. Index tests go one way: files first, then
 * DesktopEntryIndex::scan, then lookups on the finished index. Some tests change environment
 * variables or the C locale, which the whole process shares, and tie those changes to scope
 * objects.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/x11/AppIdentity.h"
#include "platform/x11/DesktopEntries.h"
#include "platform/x11/IconPicture.h"
#include "platform/x11/IconTheme.h"

#include <QImage>
#include "support/ChildProcess.h"
#include "support/ScopedVariable.h"

namespace mosaro::platform::x11 {
namespace {

namespace fs = std::filesystem;

// Parent folders are made first, so a test can name a nested path in one go. The stream is a
// temporary that closes at the end of its statement, so the text is on disk before the next line
// scans it. A failed write is not reported here; it shows up as a failed lookup later.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(DesktopEntryParse, ReadsTheFirstGroupWithLocalizedNames) {
  // The blanks around the Icon value are deliberate: the parser has to trim them, since the icon
  // is compared below without any. The later action group repeats Name and Exec to prove that keys
  // outside the first group do not overwrite it.
  const std::string text =
      "# comment\n"
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name=Files\n"
      "Name[ru]=Файлы\n"
      "Name[ru_RU]=Файлы России\n"
      "Name[de]=Dateien\n"
      "Icon = org.gnome.Nautilus \n"
      "Exec=nautilus --new-window %U\n"
      "StartupWMClass=Org.gnome.Nautilus\n"
      "NoDisplay=false\n"
      "Comment=Line\\none\\sand\\\\two\n"
      "[Desktop Action new-window]\n"
      "Name=New Window\n"
      "Exec=other\n";
  // The exact locale is tried before the bare language: ru_RU takes Name[ru_RU], while ru_UA has
  // no name of its own and falls back to Name[ru]. Encoding and modifier are ignored, so
  // de_DE@euro reaches Name[de]. With no match at all, as for fr_FR, the plain Name serves.
  struct Case {
    const char* locale;
    const char* name;
  } cases[] = {{"C", "Files"},           {"ru_RU.UTF-8", "Файлы России"}, {"ru_UA.UTF-8", "Файлы"},
               {"de_DE@euro", "Dateien"}, {"fr_FR.UTF-8", "Files"},
               // A list, as LANGUAGE gives one: the first language the file has wins.
               {"uk:ru_RU.UTF-8", "Файлы России"},   {"fr_FR:de:ru", "Dateien"}};
  for (const auto& c : cases) {
    const DesktopEntry e = parseDesktopEntry(text, c.locale);
    EXPECT_EQ(e.name, c.name) << c.locale;
    EXPECT_EQ(e.exec, "nautilus --new-window %U") << "the action group must not win";
    EXPECT_EQ(e.icon, "org.gnome.Nautilus");
    EXPECT_EQ(e.startupWMClass, "Org.gnome.Nautilus");
    EXPECT_TRUE(e.listed());
  }
  // Two separate reasons keep an entry off the list: NoDisplay=true, and a Type other than
  // Application. Text without a [Desktop Entry] group is no error and yields empty fields.
  EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Application\nNoDisplay=true\n", "C").listed());
  EXPECT_FALSE(parseDesktopEntry("[Desktop Entry]\nType=Link\n", "C").listed());
  EXPECT_EQ(parseDesktopEntry("[Other]\nName=x\n", "C").name, "");
}

TEST(DesktopEntryParse, NamesFollowTheLanguagesTheInterfaceFollows) {
  // LANGUAGE, when set, is the list of languages the user reads; the interface language is resolved from
  // it too, so names taken from the locale alone would mix languages.
  const std::string text = "[Desktop Entry]\nType=Application\nName=Files\nName[ru]=Файлы\nName[de]=Dateien\n";
  // An empty LANGUAGE counts as unset: with "" and LANG=ru_RU.UTF-8 the name comes from LANG, just
  // as it does for the null row. When LANGUAGE has a list, it beats LANG, so "de:en" gives Dateien
  // on a Russian system.
  struct Case {
    const char* language;
    const char* lang;
    const char* name;
  } cases[] = {{"ru:en", "en_US.UTF-8", "Файлы"},
               {"de:en", "ru_RU.UTF-8", "Dateien"},
               {"", "ru_RU.UTF-8", "Файлы"},
               {nullptr, "de_DE.UTF-8", "Dateien"}};
  for (const auto& c : cases) {
    // LC_ALL and LC_MESSAGES outrank LANG, so a value inherited from the build machine would hide
    // the LANG of the case. Both are passed as null for the length of one iteration.
    testing::ScopedVariable language("LANGUAGE", c.language), all("LC_ALL", nullptr),
        messages("LC_MESSAGES", nullptr), lang("LANG", c.lang);
    EXPECT_EQ(parseDesktopEntry(text, messageLocale()).name, c.name) << (c.language ? c.language : "-") << " " << c.lang;
  }
}

class DesktopWorld : public ::testing::Test {
 protected:
  // Two data folders: the user's (first) and the system's.
  void SetUp() override {
    write(user() / "applications/firefox-esr.desktop", "[Desktop Entry]\nType=Application\nName=Mine\n");
    // The user's Hidden=true entry must mask the system's entry of the same id, not merely be
    // skipped; otherwise "Gone" from the system folder would come back.
    write(user() / "applications/gone.desktop", "[Desktop Entry]\nType=Application\nHidden=true\n");
    write(system() / "applications/firefox-esr.desktop", "[Desktop Entry]\nType=Application\nName=System\n");
    write(system() / "applications/gone.desktop", "[Desktop Entry]\nType=Application\nName=Gone\n");
    write(system() / "applications/debian-xterm.desktop",
          "[Desktop Entry]\nType=Application\nName=XTerm\nStartupWMClass=XTerm\nIcon=mini.xterm\n");
    write(system() / "applications/kde/org.kde.konsole.desktop", "[Desktop Entry]\nType=Application\nName=Konsole\n");
    write(system() / "applications/org.gnome.Nautilus.desktop", "[Desktop Entry]\nType=Application\nName=Files\n");
    write(system() / "applications/readme.txt", "not an entry");
    // Far larger than any entry: not read, so the system's entry of the same id serves.
    write(user() / "applications/huge.desktop",
          "[Desktop Entry]\nType=Application\nName=Huge\n" + std::string(2 << 20, '#'));
    write(system() / "applications/huge.desktop", "[Desktop Entry]\nType=Application\nName=Small\n");
    // A named pipe would hold the scan for ever if it were opened as a file.
    ASSERT_EQ(mkfifo((user() / "applications/piped.desktop").c_str(), 0644), 0);
    write(system() / "applications/piped.desktop", "[Desktop Entry]\nType=Application\nName=Piped\n");
    // Folders go in from the most to the least important, and the scan has to follow all the
    // writes above. The last folder does not exist, which must not disturb the results of the
    // others.
    index = DesktopEntryIndex::scan({user().string(), system().string(), (root() / "missing").string()}, "C");
  }
  fs::path root() const { return dir.path(); }
  fs::path user() const { return root() / "user"; }
  fs::path system() const { return root() / "system"; }

  testing::TempDir dir;
  DesktopEntryIndex index;
};

TEST_F(DesktopWorld, TheMoreImportantFolderWinsAndHiddenEntriesStayDeleted) {
  ASSERT_NE(index.byId("firefox-esr"), nullptr);
  EXPECT_EQ(index.byId("firefox-esr")->name, "Mine");
  // A lookup accepts the id with or without the .desktop suffix.
  EXPECT_EQ(index.byId("firefox-esr.desktop")->name, "Mine");
  EXPECT_EQ(index.byId("gone"), nullptr);
  ASSERT_NE(index.byId("kde-org.kde.konsole"), nullptr) << "subfolders join the id with a dash";
  EXPECT_EQ(index.byId("kde-org.kde.konsole")->path, (system() / "applications/kde/org.kde.konsole.desktop").string());
  EXPECT_EQ(index.byId("org.gnome.nautilus")->id, "org.gnome.Nautilus") << "ids compare without case at last";
  EXPECT_EQ(index.byStartupWMClass("XTerm")->id, "debian-xterm");
  // Most entries here have no StartupWMClass, so an empty class must match nothing rather than the
  // first entry that lacks one.
  EXPECT_EQ(index.byStartupWMClass(""), nullptr);
  ASSERT_NE(index.byId("huge"), nullptr);
  EXPECT_EQ(index.byId("huge")->name, "Small");
  ASSERT_NE(index.byId("piped"), nullptr);
  EXPECT_EQ(index.byId("piped")->name, "Piped");
  // The six are firefox-esr, debian-xterm, kde-org.kde.konsole, org.gnome.Nautilus, huge and
  // piped. An id present in both folders counts once, the hidden one does not count, and
  // readme.txt is no entry.
  EXPECT_EQ(index.entries().size(), 6u);
}

TEST_F(DesktopWorld, ApplicationIdentifierTakesTheFirstRuleThatApplies) {
  // The rows run from the strongest hint to the weakest. In the first, the class XTerm would lead
  // to debian-xterm, yet the GTK identifier wins. When no entry matches, the class is returned
  // with its case kept, so Blender stays Blender, and the instance serves only if the class is
  // empty.
  struct Case {
    const char* name;
    IdentityHints hints;
    std::string id;
  } cases[] = {
      {"GtkApplicationId", {"org.gnome.Calculator", "x", "xterm", "XTerm"}, "org.gnome.Calculator"},
      {"KdeDesktopFile", {"", "/usr/share/applications/org.kde.dolphin.desktop", "dolphin", "dolphin"},
       "org.kde.dolphin"},
      {"StartupWMClassOfAnEntry", {"", "", "xterm", "XTerm"}, "debian-xterm"},
      {"EntryIdFromTheLowerCasedClass", {"", "", "Navigator", "Firefox-esr"}, "firefox-esr"},
      {"EntryIdFromTheInstance", {"", "", "org.gnome.Nautilus", "Org.gnome.Nautilus"}, "org.gnome.Nautilus"},
      {"ClassWhenNothingMatches", {"", "", "blender", "Blender"}, "Blender"},
      {"InstanceWhenNoClass", {"", "", "tool", ""}, "tool"},
      {"NothingAtAll", {}, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(applicationIdentifier(c.hints, index), c.id) << c.name;
}

// The process in a Turkish locale for one scope, as Qt sets it from LANG=tr_TR.UTF-8: there the C
// library lowers 'I' to the dotless ı, which is no ASCII byte, so tolower leaves it 'I'. Build machines
// generate only the C locales; the test compiles its own into a folder of its own.
class TurkishLocale {
 public:
  TurkishLocale() : path_("LOCPATH", nullptr) {
    const std::string command =
        "localedef -i tr_TR -f UTF-8 '" + dir_.path() + "/tr_TR.UTF-8' >/dev/null 2>&1";
    // A missing or failing localedef leaves active_ false and the locale untouched, so the
    // destructor has nothing to put back and the test can skip itself.
    if (std::system(command.c_str()) != 0) return;
    setenv("LOCPATH", dir_.path().c_str(), 1);
    // setlocale returns a pointer into storage that the next call may overwrite, so the old name
    // is copied into a string before the switch.
    old_ = std::setlocale(LC_ALL, nullptr);
    active_ = std::setlocale(LC_ALL, "tr_TR.UTF-8") != nullptr;
  }
  ~TurkishLocale() {
    if (active_) std::setlocale(LC_ALL, old_.c_str());
  }
  bool active() const { return active_; }

 private:
  // Members are destroyed in reverse order, after the destructor body: the locale is switched back
  // first, then LOCPATH is released, and the folder it pointed to goes last.
  testing::TempDir dir_;
  testing::ScopedVariable path_;
  std::string old_;
  bool active_ = false;
};

TEST(DesktopEntryIds, CompareWithoutCaseInATurkishLocaleToo) {
  testing::TempDir dir;
  write(fs::path(dir.path()) / "applications/inkscape.desktop", "[Desktop Entry]\nType=Application\nName=Ink\n");
  TurkishLocale turkish;
  if (!turkish.active()) GTEST_SKIP() << "localedef could not build tr_TR.UTF-8 (package locales)";
  const DesktopEntryIndex index = DesktopEntryIndex::scan({dir.path()}, "tr_TR.UTF-8");
  ASSERT_NE(index.byId("INKSCAPE"), nullptr);
  EXPECT_EQ(index.byId("INKSCAPE")->id, "inkscape");
  EXPECT_EQ(applicationIdentifier({"", "", "Inkscape", "Inkscape"}, index), "inkscape");
}

TEST(IconThemeLookup, FollowsSizesInheritanceAndPrefersRasterFiles) {
  testing::TempDir dir;
  const fs::path icons = fs::path(dir.path()) / "icons";
  const fs::path pixmaps = fs::path(dir.path()) / "pixmaps";
  write(icons / "Mine/index.theme",
        "[Icon Theme]\nName=Mine\nInherits=Base\nDirectories=48x48/apps,scalable/apps\n"
        "[48x48/apps]\nSize=48\nType=Fixed\n[scalable/apps]\nSize=64\nMinSize=16\nMaxSize=512\nType=Scalable\n");
  write(icons / "Base/index.theme",
        "[Icon Theme]\nName=Base\nDirectories=16x16/apps,128x128/apps\n"
        "[16x16/apps]\nSize=16\nType=Fixed\n[128x128/apps]\nSize=128\nType=Fixed\n");
  write(icons / "hicolor/index.theme", "[Icon Theme]\nName=Hicolor\nDirectories=32x32/apps\n[32x32/apps]\nSize=32\n");
  write(icons / "Mine/48x48/apps/editor.png", "png");
  write(icons / "Mine/scalable/apps/editor.svg", "svg");
  write(icons / "Mine/scalable/apps/vector.svg", "svg");
  write(icons / "Base/16x16/apps/shell.png", "png");
  write(icons / "Base/128x128/apps/shell.png", "png");
  write(icons / "hicolor/32x32/apps/viewer.png", "png");
  write(pixmaps / "legacy.xpm", "xpm");
  write(pixmaps / "mini.xterm_32x32.xpm", "xpm");
  write(pixmaps / "mini.xterm_48x48.xpm", "xpm");
  // Mine inherits from Base and does not mention hicolor, so finding the viewer icon proves that
  // hicolor is searched without being named. The pixmap folder lies outside the themes.
  const IconTheme theme({icons.string()}, {pixmaps.string()}, "Mine");
  // The closest size is the one with the smallest difference: shell at 100 is 28 away from 128 but
  // 84 from 16, and at 20 it is 4 away from 16. For mini.xterm at 64, the 48 pixel file is 16 away
  // and the 32 pixel one 32. The dot in mini.xterm must not be mistaken for a file suffix.
  struct Case {
    const char* icon;
    int size;
    std::optional<fs::path> file;
  } cases[] = {
      {"editor", 48, icons / "Mine/48x48/apps/editor.png"},
      {"editor", 256, icons / "Mine/48x48/apps/editor.png"},  // raster first, even at another size
      {"vector", 256, icons / "Mine/scalable/apps/vector.svg"},
      {"shell", 100, icons / "Base/128x128/apps/shell.png"},  // inherited, the closest size
      {"shell", 20, icons / "Base/16x16/apps/shell.png"},
      {"viewer", 32, icons / "hicolor/32x32/apps/viewer.png"},  // hicolor always comes last
      {"legacy", 64, pixmaps / "legacy.xpm"},
      {"mini.xterm", 64, pixmaps / "mini.xterm_48x48.xpm"},
      // Named with the file's suffix, as many desktop entries do.
      {"editor.png", 48, icons / "Mine/48x48/apps/editor.png"},
      {"vector.svg", 256, icons / "Mine/scalable/apps/vector.svg"},
      {"legacy.xpm", 64, pixmaps / "legacy.xpm"},
      {"missing.png", 32, std::nullopt},
      {"missing", 32, std::nullopt},
      {"", 32, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto found = theme.find(c.icon, c.size);
    if (c.file) EXPECT_EQ(found, c.file->string()) << c.icon << " at " << c.size;
    else EXPECT_FALSE(found) << c.icon;
  }
  const std::string absolute = (pixmaps / "legacy.xpm").string();
  // An absolute path skips the themes and comes back unchanged whatever the size, provided the
  // file exists.
  EXPECT_EQ(theme.find(absolute, 32), absolute);
  EXPECT_FALSE(theme.find("/no/such/icon.png", 32));
}

TEST(IconPictures, FitThePictureIntoASquareWithItsProportions) {
  testing::TempDir dir;
  const std::string wide = dir.path() + "/wide.png";
  QImage source(16, 8, QImage::Format_ARGB32);
  source.fill(Qt::red);
  ASSERT_TRUE(source.save(QString::fromStdString(wide)));

  const auto png = iconPicturePNG(wide, 32);
  ASSERT_TRUE(png);
  QImage picture;
  ASSERT_TRUE(picture.loadFromData(png->data(), static_cast<int>(png->size()), "PNG"));
  // The 16x8 source doubles to 32x16 and is centred, so it covers rows 8 to 23 of the square. Row
  // 16 is therefore red, while rows 2 and 29 are transparent.
  EXPECT_EQ(picture.size(), QSize(32, 32));
  EXPECT_EQ(QColor(picture.pixel(16, 16)), QColor(Qt::red));
  EXPECT_EQ(qAlpha(picture.pixel(16, 2)), 0) << "the wide picture leaves the top clear";
  EXPECT_EQ(qAlpha(picture.pixel(16, 29)), 0);

  EXPECT_FALSE(iconPicturePNG(wide, 0));
  EXPECT_FALSE(iconPicturePNG(wide, 1025));
  EXPECT_FALSE(iconPicturePNG(dir.path() + "/missing.png", 32));
  std::ofstream(dir.path() + "/broken.png") << "not a picture";
  EXPECT_FALSE(iconPicturePNG(dir.path() + "/broken.png", 32));
  // Opening a pipe that has no writer blocks a plain read, so the function has to turn it down by
  // its file type; otherwise this test would hang instead of failing.
  ASSERT_EQ(mkfifo((dir.path() + "/piped.png").c_str(), 0644), 0);
  EXPECT_FALSE(iconPicturePNG(dir.path() + "/piped.png", 32));
}

// Many installed applications ship only a scalable icon; the picture must come from it, not from the
// lettered tile that stands for an application without one.
TEST(IconPictures, DrawScalableAndPixmapIconsAtTheAskedSize) {
  testing::TempDir dir;
  std::ofstream(dir.path() + "/round.svg")
      << R"(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16">)"
      << R"(<rect width="16" height="16" fill="#0000ff"/></svg>)";
  // This picture lacks the xmlns attribute that the first one carries, and it must be drawn all
  // the same.
  std::ofstream(dir.path() + "/noprolog.svg")
      << R"(<svg width="16" height="16"><rect width="16" height="16" fill="#0000ff"/></svg>)";
  std::ofstream(dir.path() + "/old.xpm") << "/* XPM */\nstatic char * p[] = {\n\"2 2 1 1\",\n\". c #0000FF\",\n"
                                            "\"..\",\n\"..\"};\n";
  for (const char* name : {"round.svg", "noprolog.svg", "old.xpm"}) {
    const auto png = iconPicturePNG(dir.path() + "/" + name, 48);
    ASSERT_TRUE(png) << name;
    QImage picture;
    ASSERT_TRUE(picture.loadFromData(png->data(), static_cast<int>(png->size()), "PNG")) << name;
    // The sources are enlarged, 16 to 48 for the SVG files and 2 to 48 for the pixmap. They are
    // square, so nothing is left clear and the centre pixel has the fill colour.
    EXPECT_EQ(picture.size(), QSize(48, 48)) << name;
    EXPECT_EQ(QColor(picture.pixel(24, 24)), QColor(Qt::blue)) << name;
  }
}

}  // namespace
}  // namespace mosaro::platform::x11
