#pragma once

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "XServer.h"

namespace mosaro::testing {

// A test program's one X server with the widget toolkit on it (Qt's xcb platform), for the whole
// program. Its server is put in `published` while it runs.
class QtOnXServer : public ::testing::Environment {
 public:
  // `screen`: the server's screen the toolkit runs on (":N.1" for 1).
  explicit QtOnXServer(XServer*& published, XServer::Options options = {}, int screen = 0)
      : published_(published), options_(options), screen_(screen) {}

  void SetUp() override {
    server_ = std::make_unique<XServer>(options_);
    for (const std::string& entry : server_->env()) {
      const auto eq = entry.find('=');
      setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
    }
    if (screen_ != 0) setenv("DISPLAY", (server_->display() + "." + std::to_string(screen_)).c_str(), 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    static int argc = 1;
    static char name[] = "x11-test";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QApplication>(argc, argv);
    published_ = server_.get();
  }

  void TearDown() override {
    published_ = nullptr;
    app_.reset();
    server_.reset();
  }

 private:
  XServer*& published_;
  XServer::Options options_;
  int screen_ = 0;
  std::unique_ptr<XServer> server_;
  std::unique_ptr<QApplication> app_;
};

}  // namespace mosaro::testing
