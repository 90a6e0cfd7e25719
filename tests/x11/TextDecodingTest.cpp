/*
 * Checks how raw window properties become UTF-8 text: compound text, Latin-1 and damaged UTF-8,
 * then reduction to one line, the choice of a window's title and the splitting of its class. The
 * title cases run through the earlier steps as well, since titleFrom has to decode the source it
 * picks and put it on one line.
 */
#include <gtest/gtest.h>

#include "platform/x11/TextDecoding.h"
#include "platform/x11/WindowFacts.h"

namespace mosaro::platform::x11 {
namespace {

using namespace std::string_literals;

// The name becomes part of the test's name, so it must be unique and hold only letters and digits.
struct CompoundCase {
  const char* name;
  std::string bytes;
  std::string utf8;
};

class CompoundText : public ::testing::TestWithParam<CompoundCase> {};

TEST_P(CompoundText, DecodesToUtf8) { EXPECT_EQ(compoundTextToUtf8(GetParam().bytes), GetParam().utf8); }

// An escape sequence selects a character set for one half of the byte range, and it holds until
// the next one: after ESC - L the byte BF is П, after ESC - A the byte E9 is é again. An extended
// segment carries its length in two bytes with the high bit set: 80 8C is 0*128 + 12, covering the
// ten letters of iso8859-15, the 02 that ends the name and one byte of text.
INSTANTIATE_TEST_SUITE_P(
    Cases, CompoundText,
    ::testing::Values(
        CompoundCase{"Ascii", "hello world", "hello world"},
        CompoundCase{"RightHalfIsLatin1ByDefault", "caf\xe9", "café"},
        CompoundCase{"CyrillicSet", "\x1b-L\xbf\xe0\xd8\xd2\xd5\xe2", "Привет"},
        CompoundCase{"SetsSwitchBack", "ab\x1b-L\xbf\x1b-Acd\xe9", "abПcdé"},
        CompoundCase{"GreekSet", "\x1b-F\xe1", "α"},
        CompoundCase{"ChineseInRightHalf", "\x1b$)A\xd6\xd0", "中"},
        CompoundCase{"ChineseInLeftHalf", "\x1b$(AVP", "中"},
        CompoundCase{"JapaneseKanji", "\x1b$)B\xc6\xfc", "日"},
        CompoundCase{"KoreanHangul", "\x1b$)C\xc7\xd1", "한"},
        CompoundCase{"Utf8Segment", "\x1b%G\xd0\xb6\x1b%@!", "ж!"},
        CompoundCase{"ExtendedSegment", "\x1b%/1\x80\x8ciso8859-15\x02\xa4", "€"},
        CompoundCase{"UnknownSetGivesReplacement", "\x1b-Z\xe9x", "\xEF\xBF\xBDx"},
        CompoundCase{"TruncatedEscapeIsDropped", "ab\x1b", "ab"},
        CompoundCase{"TabsAndNewlinesStayOtherControlsGo", "a\tb\nc\x07", "a\tb\nc"},
        CompoundCase{"HalfADoubleByteCharacter", "\x1b$)A\xd6", "\xEF\xBF\xBD"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextToUtf8, ReadsEachEncodingAndRepairsBrokenUtf8) {
  EXPECT_EQ(latin1ToUtf8("caf\xe9 \xbd"), "café ½");
  EXPECT_EQ(textToUtf8("caf\xe9", TextEncoding::Latin1), "café");
  EXPECT_EQ(textToUtf8("\x1b-L\xbf", TextEncoding::CompoundText), "П");
  EXPECT_EQ(textToUtf8("ок", TextEncoding::Utf8), "ок");
  EXPECT_EQ(textToUtf8("a\xff", TextEncoding::Utf8), "a\xEF\xBF\xBD");
  // Text of unknown encoding gives the same result here as broken UTF-8: the bad byte becomes a
  // replacement character.
  EXPECT_EQ(textToUtf8("a\xff", TextEncoding::Unknown), "a\xEF\xBF\xBD");
}

// Each break becomes its own space and runs are not merged, so the tab gives one space and CR LF
// gives two. C1 controls must be found as characters, not bytes, because the UTF-8 bytes of other
// letters fall in the same range.
TEST(OneLine, BreaksBecomeSpacesOtherControlsGo) {
  const struct {
    const char* name;
    std::string text, line;
  } cases[] = {
      {"PlainTextStays", "Café — 😀 שלום", "Café — 😀 שלום"},
      {"TabsAndLineBreaks", "a\tb\r\nc\vd\fe", "a b  c d e"},
      {"UnicodeLineAndParagraphSeparators", "a\u2028b\u2029c", "a b c"},
      {"C0AndDeleteGo", "a\x01\x1b\x7f" "b", "ab"},
      {"C1Goes", "a\u0085b\u009fc", "abc"},
      {"LettersNextToC1Stay", "\u00a0\u00e9", "\u00a0\u00e9"},
  };
  for (const auto& c : cases) EXPECT_EQ(oneLine(c.text), c.line) << c.name;
}

TEST(WindowTitle, TakesTheFirstSourceThatHasText) {
  // These two atoms get their numbers from the server, so titleFrom takes them as arguments and
  // any distinct values will do here; STRING is predefined.
  const xcb_atom_t utf8 = 300, compound = 301;
  // Sources are tried in the order written, and an empty one counts as absent. The atom belongs to
  // the second source and says how its bytes are encoded. Of a colour sequence only the ESC goes;
  // the printable [31m stays.
  struct Case {
    const char* name;
    TitleSources sources;
    std::string title;
  } cases[] = {
      {"NetNameWins", {"Ütf"s, "latin"s, XCB_ATOM_STRING, "visible"s}, "Ütf"},
      {"EmptyNetNameFallsThrough", {""s, "caf\xe9"s, XCB_ATOM_STRING, std::nullopt}, "café"},
      {"WmNameInCompoundText", {std::nullopt, "\x1b-L\xbf"s, compound, std::nullopt}, "П"},
      {"WmNameInUtf8", {std::nullopt, "ж"s, utf8, std::nullopt}, "ж"},
      {"VisibleNameLast", {std::nullopt, std::nullopt, XCB_NONE, "shown"s}, "shown"},
      {"Nothing", {}, ""},
      {"NetNameOnOneLine", {"line1\nline2\tend\x1b[31m"s, std::nullopt, XCB_NONE, std::nullopt}, "line1 line2 end[31m"},
      {"CompoundTextOnOneLine", {std::nullopt, "a\tb\nc"s, compound, std::nullopt}, "a b c"},
      {"Latin1ControlsGo", {std::nullopt, "x\x85y\x9b\x07z"s, XCB_ATOM_STRING, std::nullopt}, "xyz"},
  };
  for (const auto& c : cases) EXPECT_EQ(titleFrom(c.sources, utf8, compound), c.title) << c.name;
}

// The s suffix keeps the NULs inside the literals, which a plain C string would end at. Without a
// separator the whole text is the instance and the class stays empty; bytes above 7F are read as
// Latin-1.
TEST(WindowClass, SplitsInstanceAndClass) {
  EXPECT_EQ(parseWmClass("xterm\0XTerm\0"s), std::make_pair("xterm"s, "XTerm"s));
  EXPECT_EQ(parseWmClass("only"s), std::make_pair("only"s, ""s));
  EXPECT_EQ(parseWmClass("caf\xe9\0C\0"s), std::make_pair("café"s, "C"s));
  EXPECT_EQ(parseWmClass(""), std::make_pair(""s, ""s));
}

}  // namespace
}  // namespace mosaro::platform::x11
