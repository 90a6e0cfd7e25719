#pragma once

#include <string>
#include <string_view>

namespace mosaro {

// The telling piece of a window title, which tells several windows of one application apart: of the
// pieces between spaced dashes, the last one that is neither the application's name nor a bare number
// or size ("Report.pdf — Viewer" gives "Report.pdf"). Answers the whole title, trimmed, when no piece
// tells anything. Ill-formed UTF-8 comes back repaired.
std::string windowTitlePiece(std::string_view title, std::string_view appName);

}  // namespace mosaro
