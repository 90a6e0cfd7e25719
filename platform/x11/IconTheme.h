#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mosaro::platform::x11 {

// Finds icon files by name the way the freedesktop icon theme rules do: the user's theme, the themes
// it inherits, hicolor, then the pixmaps folders. Raster files win over SVG at any size, since pictures
// are made without an SVG renderer.
class IconTheme {
 public:
  // `iconDirs`: folders holding themes, most important first; `pixmapDirs`: the last resort folders.
  IconTheme(std::vector<std::string> iconDirs, std::vector<std::string> pixmapDirs, std::string theme);
  // The folders and the theme of this user (gtk-icon-theme-name of GTK 3's settings, else hicolor).
  static std::unique_ptr<IconTheme> forUser();

  // The file of the icon for a size in pixels; an absolute path is taken as it is when it exists.
  std::optional<std::string> find(std::string_view icon, int size) const;

 private:
  struct Directory {
    std::string name;
    int size = 0, scale = 1, minSize = 0, maxSize = 0, threshold = 2;
    enum class Type { Fixed, Scalable, Threshold } type = Type::Threshold;
    bool matches(int wanted) const;
    int distance(int wanted) const;
  };
  struct Theme {
    std::vector<std::string> roots;  // the theme's folder in each icon folder that has it
    std::vector<Directory> directories;
    std::vector<std::string> inherits;
  };
  const Theme* theme(const std::string& name) const;
  std::optional<std::string> lookup(const Theme& theme, std::string_view icon, int size,
                                    const std::vector<std::string_view>& extensions) const;
  std::optional<std::string> pixmap(std::string_view icon, int size, const std::vector<std::string_view>& extensions) const;
  std::optional<std::string> findNamed(std::string_view icon, int size) const;

  std::vector<std::string> iconDirs_, pixmapDirs_;
  std::string theme_;
  mutable std::mutex mutex_;
  mutable std::map<std::string, std::unique_ptr<Theme>> themes_;
};

}  // namespace mosaro::platform::x11
