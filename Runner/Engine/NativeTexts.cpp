#include "Engine/NativeTexts.h"

namespace mosaro::host {

NativeTexts& NativeTexts::current() {
  static NativeTexts* texts = new NativeTexts;  // read by panels until the very end
  return *texts;
}

}  // namespace mosaro::host
