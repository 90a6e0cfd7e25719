#include "platform/x11/TextDecoding.h"

#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "common/Utf8.h"

namespace mosaro::platform::x11 {

namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";
constexpr unsigned char esc = 0x1b;
constexpr unsigned char csi = 0x9b;

void appendCodePoint(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// Converts `bytes` from the iconv encoding `from` to UTF-8; each byte it cannot read becomes U+FFFD.
void appendConverted(std::string& out, const std::string& from, std::string_view bytes) {
  iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (std::size_t i = 0; i < bytes.size(); ++i) out += replacement;
    return;
  }
  std::string input(bytes);
  char* in = input.data();
  std::size_t inLeft = input.size();
  char buffer[512];
  while (inLeft > 0) {
    char* o = buffer;
    std::size_t outLeft = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    out.append(buffer, static_cast<std::size_t>(o - buffer));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      out += replacement;  // EILSEQ or EINVAL: skip the byte that stopped it
      ++in;
      --inLeft;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
}

// One designated character set of compound text.
struct CharSet {
  enum class Kind { Ascii, Latin1, Iconv, Unknown } kind = Kind::Ascii;
  std::string encoding;       // iconv name for Kind::Iconv
  int width = 1;              // bytes per character
  std::string_view prefix;    // a byte put before each character (EUC's single shifts)
};

CharSet ascii() { return {}; }
CharSet latin1() { return {CharSet::Kind::Latin1, {}, 1, {}}; }
CharSet unknown(int width) { return {CharSet::Kind::Unknown, {}, width, {}}; }
CharSet iconvSet(std::string encoding, int width, std::string_view prefix = {}) {
  return {CharSet::Kind::Iconv, std::move(encoding), width, prefix};
}

CharSet set96(unsigned char final) {
  switch (final) {
    case 'A': return latin1();
    case 'B': return iconvSet("ISO-8859-2", 1);
    case 'C': return iconvSet("ISO-8859-3", 1);
    case 'D': return iconvSet("ISO-8859-4", 1);
    case 'F': return iconvSet("ISO-8859-7", 1);
    case 'G': return iconvSet("ISO-8859-6", 1);
    case 'H': return iconvSet("ISO-8859-8", 1);
    case 'L': return iconvSet("ISO-8859-5", 1);
    case 'M': return iconvSet("ISO-8859-9", 1);
    case 'T': return iconvSet("TIS-620", 1);
    case 'V': return iconvSet("ISO-8859-10", 1);
    case 'Y': return iconvSet("ISO-8859-13", 1);
    case '_': return iconvSet("ISO-8859-14", 1);
    case 'b': return iconvSet("ISO-8859-15", 1);
    case 'f': return iconvSet("ISO-8859-16", 1);
    default: return unknown(1);
  }
}

CharSet set94(unsigned char final) {
  switch (final) {
    case 'B':
    case 'J': return ascii();  // JIS X 0201 Roman differs from ASCII in two glyphs only
    case 'I': return iconvSet("EUC-JP", 1, "\x8e");
    default: return unknown(1);
  }
}

CharSet set94x2(unsigned char final) {
  switch (final) {
    case 'A': return iconvSet("EUC-CN", 2);
    case '@':
    case 'B': return iconvSet("EUC-JP", 2);
    case 'C': return iconvSet("EUC-KR", 2);
    case 'D': return iconvSet("EUC-JP", 2, "\x8f");
    default: return unknown(2);
  }
}

// The iconv name for the name of an extended segment ("iso8859-15", "big5-0", "koi8-r").
std::string segmentEncoding(std::string name) {
  for (auto& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (name.size() > 2 && name.ends_with("-0")) name.resize(name.size() - 2);
  return name;
}

class CompoundDecoder {
 public:
  explicit CompoundDecoder(std::string_view bytes) : bytes_(bytes) {}

  std::string run() {
    while (i_ < bytes_.size()) {
      const auto b = static_cast<unsigned char>(bytes_[i_]);
      if (b == esc) {
        escape();
      } else if (b == csi) {
        skipControlSequence();
      } else if (utf8Mode_) {
        utf8Run();
      } else if (b == '\t' || b == '\n') {
        out_ += static_cast<char>(b);
        ++i_;
      } else if (b == 0x20) {
        out_ += ' ';
        ++i_;
      } else if (b > 0x20 && b < 0x7f) {
        textRun(gl_, false);
      } else if (b >= 0xa0) {
        textRun(gr_, true);
      } else {
        ++i_;  // other controls carry no text
      }
    }
    return std::move(out_);
  }

 private:
  void escape() {
    ++i_;
    std::string intermediates;
    while (i_ < bytes_.size() && static_cast<unsigned char>(bytes_[i_]) >= 0x20 &&
           static_cast<unsigned char>(bytes_[i_]) <= 0x2f)
      intermediates += bytes_[i_++];
    if (i_ >= bytes_.size()) return;
    const auto final = static_cast<unsigned char>(bytes_[i_++]);
    if (utf8Mode_) {
      if (intermediates == "%" && final == '@') utf8Mode_ = false;
      return;
    }
    if (intermediates == "(") gl_ = set94(final);
    else if (intermediates == ")") gr_ = set94(final);
    else if (intermediates == "-") gr_ = set96(final);
    else if (intermediates == "$(" || intermediates == "$") gl_ = set94x2(final);
    else if (intermediates == "$)") gr_ = set94x2(final);
    else if (intermediates == "%" && final == 'G') utf8Mode_ = true;
    else if (intermediates == "%/" && final >= '0' && final <= '4') extendedSegment();
  }

  // ESC % / F M L name STX data: a length-prefixed segment in an encoding named inline.
  void extendedSegment() {
    if (i_ + 2 > bytes_.size()) {
      i_ = bytes_.size();
      return;
    }
    const auto m = static_cast<unsigned char>(bytes_[i_]);
    const auto l = static_cast<unsigned char>(bytes_[i_ + 1]);
    i_ += 2;
    if (m < 0x80 || l < 0x80) return;
    const std::size_t length = std::min<std::size_t>((m - 0x80) * 128u + (l - 0x80), bytes_.size() - i_);
    const std::string_view segment = bytes_.substr(i_, length);
    i_ += length;
    const std::size_t stx = segment.find('\x02');
    if (stx == std::string_view::npos) {
      for (std::size_t k = 0; k < segment.size(); ++k) out_ += replacement;
      return;
    }
    const std::string encoding = segmentEncoding(std::string(segment.substr(0, stx)));
    const std::string_view data = segment.substr(stx + 1);
    if (encoding == "UTF-8") out_ += text::repairUtf8(data);
    else appendConverted(out_, encoding, data);
  }

  void skipControlSequence() {
    ++i_;
    while (i_ < bytes_.size()) {
      const auto b = static_cast<unsigned char>(bytes_[i_++]);
      if (b >= 0x40 && b <= 0x7e) return;
    }
  }

  void utf8Run() {
    const std::size_t start = i_;
    while (i_ < bytes_.size() && static_cast<unsigned char>(bytes_[i_]) != esc) ++i_;
    out_ += text::repairUtf8(bytes_.substr(start, i_ - start));
  }

  // A run of characters of one set: printable bytes of the left half (`high` false) or the right half.
  void textRun(const CharSet& set, bool high) {
    auto inRun = [&](unsigned char b) { return high ? b >= 0xa0 : (b > 0x20 && b < 0x7f); };
    std::string run;
    while (i_ < bytes_.size() && inRun(static_cast<unsigned char>(bytes_[i_]))) {
      if (set.width == 2) {
        if (i_ + 1 >= bytes_.size() || !inRun(static_cast<unsigned char>(bytes_[i_ + 1]))) {
          out_ += replacement;
          ++i_;
          break;
        }
        run += set.prefix;
        run += static_cast<char>(bytes_[i_] | 0x80);
        run += static_cast<char>(bytes_[i_ + 1] | 0x80);
        i_ += 2;
      } else {
        run += set.prefix;
        run += static_cast<char>(high ? bytes_[i_] : bytes_[i_] | (set.kind == CharSet::Kind::Iconv ? 0x80 : 0));
        ++i_;
      }
    }
    switch (set.kind) {
      case CharSet::Kind::Ascii:
        for (char c : run) out_ += (static_cast<unsigned char>(c) < 0x80) ? std::string(1, c) : std::string(replacement);
        break;
      case CharSet::Kind::Latin1: {
        for (char c : run) appendCodePoint(out_, high ? static_cast<unsigned char>(c) : static_cast<unsigned char>(c) & 0x7f);
        break;
      }
      case CharSet::Kind::Iconv: appendConverted(out_, set.encoding, run); break;
      case CharSet::Kind::Unknown:
        for (std::size_t k = 0; k < run.size(); k += static_cast<std::size_t>(set.width)) out_ += replacement;
        break;
    }
  }

  std::string_view bytes_;
  std::size_t i_ = 0;
  std::string out_;
  CharSet gl_ = ascii();
  CharSet gr_ = latin1();
  bool utf8Mode_ = false;
};

}  // namespace

std::string latin1ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) appendCodePoint(out, static_cast<unsigned char>(c));
  return out;
}

std::string compoundTextToUtf8(std::string_view bytes) { return CompoundDecoder(bytes).run(); }

std::string textToUtf8(std::string_view bytes, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Latin1: return latin1ToUtf8(bytes);
    case TextEncoding::CompoundText: return compoundTextToUtf8(bytes);
    case TextEncoding::Utf8:
    case TextEncoding::Unknown: break;
  }
  return text::repairUtf8(bytes);
}

std::string oneLine(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if (byte == '\t' || byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f') {
      out += ' ';
    } else if (byte < 0x20 || byte == 0x7f) {
      continue;
    } else if (byte == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) <= 0x9F) {
      ++i;  // U+0080 to U+009F
    } else if (utf8.substr(i, 3) == "\u2028" || utf8.substr(i, 3) == "\u2029") {
      out += ' ';
      i += 2;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

}  // namespace mosaro::platform::x11
