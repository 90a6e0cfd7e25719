/*
 * Checks what the engine's C functions answer about installed applications, their icons and the
 * login item. Each test works in a temporary home: the fixture points the environment at it before
 * the engine's own setup, the test writes desktop entries, themes and pictures there, then calls
 * the C functions and compares the answers. Results that the engine allocates pass through two
 * helpers, which turn them into values and give the memory back with `mosaro_free`.
 */
#include <QColor>
#include <QImage>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "EngineOnX11.h"
#include "Engine/MosaroInterface.h"

namespace mosaro::platform::x11 {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// The temporary stream closes at the end of its statement, so the text is written out before the
// caller's next step. An existing file is replaced.
void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

// A failed ASSERT leaves only this helper, not the test that called it. The file's extension
// chooses the picture format.
void writePicture(const fs::path& file, int width, int height, Qt::GlobalColor color) {
  fs::create_directories(file.parent_path());
  QImage picture(width, height, QImage::Format_ARGB32);
  picture.fill(color);
  ASSERT_TRUE(picture.save(QString::fromStdString(file.string())));
}

// Sets environment variables for one test and puts the old values back.
class Environment {
 public:
  void set(const std::string& name, const std::string& value) {
    const char* old = std::getenv(name.c_str());
    // The old value is copied before `setenv`, which may invalidate the pointer from `getenv`.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    setenv(name.c_str(), value.c_str(), 1);
  }
  ~Environment() {
    // Newest first, because a name may be set twice: XDG_CONFIG_HOME saves the original, then the
    // test's own folder, and the original has to be written back last.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }

 private:
  // No value means that the variable was unset, which differs from set but empty.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The engine over a user whose data and settings folders are the test's own: the user's data folder
// overrides one system folder, which holds a hicolor icon theme.
class EngineApplicationsTest : public EngineOnX11 {
 protected:
  void SetUp() override {
    environment.set("HOME", home());
    environment.set("XDG_DATA_HOME", user().string());
    environment.set("XDG_DATA_DIRS", system().string());
    environment.set("XDG_CONFIG_HOME", config());
    environment.set("LC_ALL", "C");
    // Comes last so that the base class's setup already runs with the variables above.
    EngineOnX11::SetUp();
  }

  std::string home() const { return folders.path(); }
  fs::path user() const { return fs::path(home()) / "user"; }
  fs::path system() const { return fs::path(home()) / "system"; }
  std::string config() const { return home() + "/config"; }

  // Takes ownership of `text`. A null pointer becomes JSON null, so a comparison fails instead of
  // the parser reading from null.
  static json takeJson(char* text) {
    if (!text) return nullptr;
    json parsed = json::parse(text);
    mosaro_free(text);
    return parsed;
  }

  // The icon through the C function, decoded; a null picture when there is none.
  static QImage icon(const std::string& bundle, int size) {
    // Starts at a value no answer would have, so the check for 0 below proves that the function
    // wrote the length.
    std::int32_t length = -1;
    std::uint8_t* png = mosaro_app_icon(bundle.c_str(), size, &length);
    QImage picture;
    if (!png) {
      EXPECT_EQ(length, 0) << bundle;
      return picture;
    }
    EXPECT_TRUE(picture.loadFromData(png, length, "PNG")) << bundle;
    mosaro_free(png);
    return picture;
  }

  mosaro::testing::TempDir folders;
  // Declared after `folders` and so destroyed first: the variables are restored before the folder
  // object goes.
  Environment environment;
};

// The bundle is the file's name without ".desktop", and the array comparison also fixes the order.
// The user's editor entry replaces the system's, and the user's Hidden entry suppresses the
// system's "Removed" altogether.
TEST_F(EngineApplicationsTest, InstalledApplicationsAreTheShownDesktopEntriesInForce) {
  const fs::path apps = system() / "applications";
  write(user() / "applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor (mine)\nIcon=mosaro-editor\n");
  write(user() / "applications/removed.desktop", "[Desktop Entry]\nType=Application\nHidden=true\n");
  write(apps / "editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor (system)\n");
  write(apps / "removed.desktop", "[Desktop Entry]\nType=Application\nName=Removed\n");
  write(apps / "calculator.desktop", "[Desktop Entry]\nType=Application\nName=Calculator\nIcon=" +
                                         (fs::path(home()) / "art/calculator.png").string() + "\n");
  write(apps / "settings.desktop", "[Desktop Entry]\nType=Application\nName=Settings\nNoDisplay=true\n");
  write(apps / "site.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://example.org\n");
  write(apps / "nested/deeper.desktop", "[Desktop Entry]\nType=Application\nName=Deeper\n");
  write(apps / "readme.txt", "[Desktop Entry]\nType=Application\nName=Text\n");
  // A valid entry followed by a comment line of 2,097,152 characters, so only its size can keep it
  // out of the list.
  write(apps / "huge.desktop", "[Desktop Entry]\nType=Application\nName=Huge\n" + std::string(2 << 20, '#') + "\n");

  const json installed = takeJson(mosaro_installed_apps());
  EXPECT_EQ(installed, (json{{{"bundle", "calculator"}, {"name", "Calculator"}, {"path", (apps / "calculator.desktop").string()}},
                             {{"bundle", "editor"},
                              {"name", "Editor (mine)"},
                              {"path", (user() / "applications/editor.desktop").string()}}}))
      << installed.dump(1);
}

TEST_F(EngineApplicationsTest, IconsComeFromTheThemeOrTheEntrysOwnFile) {
  // The index has to list 48x48/apps for the theme lookup to search that directory.
  write(system() / "icons/hicolor/index.theme",
        "[Icon Theme]\nName=Hicolor\nDirectories=48x48/apps\n[48x48/apps]\nSize=48\nType=Fixed\n");
  writePicture(system() / "icons/hicolor/48x48/apps/mosaro-editor.png", 48, 48, Qt::red);
  writePicture(fs::path(home()) / "art/calculator.png", 40, 20, Qt::blue);
  const fs::path apps = user() / "applications";
  write(apps / "editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\nIcon=mosaro-editor\n");
  write(apps / "calculator.desktop", "[Desktop Entry]\nType=Application\nName=Calculator\nIcon=" +
                                         (fs::path(home()) / "art/calculator.png").string() + "\n");
  write(apps / "plain.desktop", "[Desktop Entry]\nType=Application\nName=Plain\n");
  write(apps / "lost.desktop", "[Desktop Entry]\nType=Application\nName=Lost\nIcon=no-such-icon\n");

  const QImage editor = icon("editor", 64);
  ASSERT_FALSE(editor.isNull());
  EXPECT_EQ(editor.size(), QSize(64, 64)) << "the 48 pixel icon drawn over the whole size asked for";
  EXPECT_EQ(QColor(editor.pixel(32, 32)), QColor(Qt::red));
  // Were the 48 pixel icon merely centred in 64, an 8 pixel border would leave this corner empty.
  EXPECT_EQ(QColor(editor.pixel(1, 1)), QColor(Qt::red));

  const QImage calculator = icon("calculator", 32);
  ASSERT_FALSE(calculator.isNull());
  EXPECT_EQ(calculator.size(), QSize(32, 32));
  EXPECT_EQ(QColor(calculator.pixel(16, 16)), QColor(Qt::blue));
  // 40x20 scaled to a width of 32 is 16 high; centred, it covers rows 8 to 23, so row 16 is blue
  // and row 1 transparent.
  EXPECT_EQ(qAlpha(calculator.pixel(16, 1)), 0) << "a wide picture keeps its proportions";

  for (const char* none : {"plain", "lost", "unknown"}) EXPECT_TRUE(icon(none, 32).isNull()) << none;
  // The editor has an icon, as shown above, so here the size alone is the reason for no picture.
  EXPECT_TRUE(icon("editor", 0).isNull());
  EXPECT_TRUE(icon("editor", 5000).isNull());
}

TEST_F(EngineApplicationsTest, TheLoginItemIsAnAutostartEntry) {
  const auto id = platform->system().bundleValue("CFBundleIdentifier");
  ASSERT_TRUE(id);
  const fs::path entry = fs::path(config()) / "autostart" / (*id + ".desktop");
  EXPECT_FALSE(mosaro_launch_at_login());

  ASSERT_TRUE(mosaro_set_launch_at_login(true));
  EXPECT_TRUE(mosaro_launch_at_login());
  std::ifstream in(entry);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The closing quote and line end in the searched text mean that the path is quoted whole and no
  // arguments follow it.
  EXPECT_NE(text.find("Exec=\"" + fs::read_symlink("/proc/self/exe").string() + "\"\n"), std::string::npos)
      << "starts this very program: " << text;
  EXPECT_NE(text.find("Type=Application\n"), std::string::npos) << text;

  ASSERT_TRUE(mosaro_set_launch_at_login(false));
  EXPECT_FALSE(mosaro_launch_at_login());
  EXPECT_FALSE(fs::exists(entry));

  // A settings folder that cannot be made: the switch answers that it failed and nothing changed.
  write(fs::path(home()) / "blocked", "a file where the folder would go");
  // Changed while the engine runs: the refusal below shows that the folder is looked up at the
  // call, since the earlier one would still have accepted the entry.
  environment.set("XDG_CONFIG_HOME", home() + "/blocked");
  EXPECT_FALSE(mosaro_set_launch_at_login(true));
  EXPECT_FALSE(mosaro_launch_at_login());
}

}  // namespace
}  // namespace mosaro::platform::x11
