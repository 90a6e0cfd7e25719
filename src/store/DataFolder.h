#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <span>
#include <string>
#include <string_view>

namespace mosaro {

// A file operation of the data folder that failed; what() names the path and the system's reason.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  // `systemError` is the errno the system answered, so that the interface can say what went wrong in
  // plain words (a full disk, a read-only one) rather than show the system's text.
  StoreError(const std::string& what, int systemError) : std::runtime_error(what), systemError_(systemError) {}
  // The system's error number; 0 when the failure was not the system's (a name refused, a size limit).
  int systemError() const { return systemError_; }

 private:
  int systemError_ = 0;
};

// The folder that holds the library's files, and the only code that touches it. Every file is named by a
// plain name inside it; every operation throws StoreError on failure.
class DataFolder {
 public:
  // The folder under the user's home: "$HOME/Library/Application Support/Mosaro". HOME, when set and not
  // empty, must be an absolute path; when it is unset or empty the account's home directory from the
  // password database is used. Without an absolute home the folder is unusable: every operation fails
  // and nothing is ever written.
  static DataFolder inHome();
  // A folder at `path`, which must be absolute.
  explicit DataFolder(std::string path);

  // The folder's path; empty when there is none.
  const std::string& path() const { return path_; }
  bool usable() const { return !path_.empty(); }
  // Why the folder is unusable; empty when it is usable.
  const std::string& problem() const { return problem_; }

  // True for a name that stays inside the folder: not empty, no "/", not "." or "..".
  static bool isPlainName(std::string_view name);
  // The path of file `name`.
  std::string fileFor(std::string_view name) const;

  // Creates the folder and its parents when missing.
  void create() const;
  // The file's bytes; nothing when it does not exist. Only a regular file of at most 32 MiB is read: any
  // other (a FIFO, a device, a huge file) fails at once and is left as it is.
  std::optional<std::string> read(std::string_view name) const;
  // Replaces the file in one step: the bytes go to the name with ".tmp" appended, are flushed to disk,
  // and that file is renamed over the real one; the folder is flushed after the rename. A crash or power
  // loss leaves the old or the new content, never a mix. Creates the folder when missing.
  void replace(std::string_view name, std::string_view bytes) const;
  // The same, calling `beforeRename` once the temporary is on disk: when it throws, the temporary is
  // deleted and the file stays as it was.
  void replace(std::string_view name, std::string_view bytes, const std::function<void()>& beforeRename) const;
  // The same for bytes given as pieces, written one after another: a text of tens of megabytes is never
  // joined in memory.
  void replace(std::string_view name, std::span<const std::string_view> pieces,
               const std::function<void()>& beforeRename) const;
  // True when `name` is a regular file (not a link) holding exactly `bytes`; false for anything else,
  // a file that cannot be read included. Reads only as far as the first difference.
  bool holds(std::string_view name, std::string_view bytes) const;
  // The same for bytes given as pieces.
  bool holds(std::string_view name, std::span<const std::string_view> pieces) const;
  // Writes the file in place (diagnostics, which need no such care). Creates the folder when missing.
  void write(std::string_view name, std::string_view bytes) const;
  // Deletes the file if it exists.
  void remove(std::string_view name) const;
  // Renames file `from` to `to`, replacing `to`.
  void rename(std::string_view from, std::string_view to) const;

  // What lies at a name, as the folder itself holds it: a link is a link, whatever it points to.
  enum class Kind { missing, regular, folder, link, other };
  Kind kindOf(std::string_view name) const;
  // Moves whatever lies at `name` (a link itself, never its target) to the first free name of
  // "<name>.broken", "<name>.broken-2", "<name>.broken-3", ... starting at number `from`, never replacing
  // anything. Answers the number used (1 for ".broken"), so that a companion file can take the same one.
  int moveAside(std::string_view name, int from = 1) const;
  // Writes `bytes` to a new file at the first free name of that same series; answers its number, or the
  // number of a file of the series that holds them already.
  int writeAside(std::string_view name, std::string_view bytes) const;
  // The name in that series for `number`: "config.json.broken", "config.json.broken-2", ...
  static std::string asideName(std::string_view name, int number);

 private:
  DataFolder(std::string path, std::string problem);
  void requireUsable() const;

  std::string path_;
  std::string problem_;
};

}  // namespace mosaro
