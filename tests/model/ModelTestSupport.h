#pragma once

#include <functional>
#include <string>

#include "json/Json.h"
#include "json/Reader.h"

namespace mosaro::testing {

// The message of the DecodeError that `read` throws, or "no error".
inline std::string decodeErrorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const json::DecodeError& error) {
    return error.what();
  }
  return "no error";
}

}  // namespace mosaro::testing
