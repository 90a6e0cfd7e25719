/*
 * Checks the link and log text functions against tables of literal inputs: splitLink cuts a link
 * into parts, linkCommand joins its host with the decoded path, and loggable escapes what would
 * break a line.
 */
#include <gtest/gtest.h>

#include "Shell/LinkText.h"

namespace mosaro::shell {
namespace {

TEST(LinkText, SplitsAsWrittenWithoutFoldingOrNormalising) {
  struct Row {
    const char* link;
    const char *scheme, *host, *path;
    // An absent query or fragment is nullopt, while an absent host or path is an empty string.
    std::optional<std::string> query, fragment;
  };
  const Row rows[] = {
      {"mosaro://layout/%31?t=1.ab", "mosaro", "layout", "/%31", "t=1.ab", std::nullopt},
      {"mosaro://LaYoUt/a/../b?t=1#x?y", "mosaro", "LaYoUt", "/a/../b", "t=1", "x?y"},
      {"mosaro://clear?t=1", "mosaro", "clear", "", "t=1", std::nullopt},
      {"mosaro://?t=1", "mosaro", "", "", "t=1", std::nullopt},
      {"mosaro://xn--d1acj3b", "mosaro", "xn--d1acj3b", "", std::nullopt, std::nullopt},
      {"mosaro:layout/1", "mosaro", "", "layout/1", std::nullopt, std::nullopt},
      {"Mo+s.-1://h#f", "Mo+s.-1", "h", "", std::nullopt, "f"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.link);
    const auto parts = splitLink(row.link);
    // Stops before an empty result is dereferenced.
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->scheme, row.scheme);
    EXPECT_EQ(parts->host, row.host);
    EXPECT_EQ(parts->path, row.path);
    EXPECT_EQ(parts->query, row.query);
    EXPECT_EQ(parts->fragment, row.fragment);
  }
  for (const char* text : {"", "layout 1", "://host", "1abc://x", "mo saro://x", "/tmp/file:1"}) {
    EXPECT_FALSE(splitLink(text)) << text;
  }
}

TEST(LinkText, EscapesDecodeOnlyToValidUtf8) {
  EXPECT_EQ(decodePercent("/%d0%9a%D0%BE%d0%b4"), "/Код");
  EXPECT_EQ(decodePercent("plain"), "plain");
  // "%c3" is a lead byte without its continuation, "%ed%a0%80" a surrogate and "%c0%af" an
  // overlong slash.
  for (const char* bad : {"%", "%4", "%zz", "%c3", "%ff", "%ed%a0%80", "%c0%af"}) {
    EXPECT_FALSE(decodePercent(bad)) << bad;
  }
  EXPECT_EQ(linkCommand("mosaro://layout/%31/%d0%9a?t=1"), "layout/1/К");
  // A path that does not decode stays as written.
  EXPECT_EQ(linkCommand("mosaro://layout/%ff"), "layout/%ff");
  EXPECT_EQ(linkCommand("no link"), "");
}

TEST(LinkText, LoggableTextKeepsToOneLine) {
  // The literal is split because "\x1be" would read the e as another hex digit.
  EXPECT_EQ(loggable("a\nb\rc\td\x1b" "e\x7f"), "a\\nb\\rc\\td\\x1be\\x7f");
  EXPECT_EQ(loggable("x\xc2\x85y\xe2\x80\xa8z\xe2\x80\xa9"), "x\\u0085y\\u2028z\\u2029");
  EXPECT_EQ(loggable("Код é"), "Код é");
  EXPECT_EQ(loggable("bad\xff"), "bad\xef\xbf\xbd");
}

}  // namespace
}  // namespace mosaro::shell
