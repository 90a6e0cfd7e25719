#pragma once

#include <optional>
#include <set>
#include <string>

#include "native/MosaroBindings.h"

namespace mosaro::ui {

// The program's functions that the start-up dialogs call directly. A function the process does not
// export answers its "nothing" (no disk image; sizing and revealing do nothing; a move answers a
// reason), and is logged once.
class NativeAccount {
 public:
  explicit NativeAccount(SymbolLookup lookup = lookUpHostSymbol);

  // The application's path when it runs from a mounted disk image.
  std::optional<std::string> diskImageApp();
  // None when the move succeeded (the program then quits and opens the copy); "permission" when the
  // applications folder cannot be written; else a reason.
  std::optional<std::string> moveToApplications();
  void revealInFinder(const std::string& path);
  void setDialogSize(double width, double height);

 private:
  std::optional<std::string> take(char* pointer);
  void missing(const MissingHostFunction& error);

  SymbolLookup lookup_;
  HostFunction<void(void*)> free_{"mosaro_free", lookup_};
  HostFunction<char*()> diskImageApp_{"mosaro_disk_image_app", lookup_};
  HostFunction<char*()> moveToApplications_{"mosaro_move_to_applications", lookup_};
  HostFunction<void(const char*)> revealInFinder_{"mosaro_reveal_in_finder", lookup_};
  HostFunction<void(double, double)> setDialogSize_{"mosaro_set_dialog_size", lookup_};
  std::set<std::string> reported_;
};

}  // namespace mosaro::ui
