#pragma once

#include <string>

namespace mosaro {

// How a measurement of an application's window sizes ended.
enum class MeasureResult { noAccess, noWindow, failed, done };

// "MeasureResult.done" and the like.
inline std::string text(MeasureResult result) {
  switch (result) {
    case MeasureResult::noAccess:
      return "MeasureResult.noAccess";
    case MeasureResult::noWindow:
      return "MeasureResult.noWindow";
    case MeasureResult::failed:
      return "MeasureResult.failed";
    case MeasureResult::done:
      return "MeasureResult.done";
  }
  return "MeasureResult.failed";
}

}  // namespace mosaro
