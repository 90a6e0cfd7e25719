#include "ui/kit/XSettings.h"

#include <cstddef>

namespace mosaro::kit {
namespace {

enum SettingType : std::uint8_t { integerType = 0, stringType = 1, colorType = 2 };

// Reads the data front to back; every read checks the bytes left, and one failed read fails the rest.
class Reader {
 public:
  Reader(QByteArrayView data, bool bigEndian) : data_(data), bigEndian_(bigEndian) {}

  bool ok() const { return ok_; }

  std::uint8_t byte() {
    if (!take(1)) return 0;
    return static_cast<std::uint8_t>(data_[at_ - 1]);
  }
  std::uint16_t card16() { return static_cast<std::uint16_t>(number(2)); }
  std::uint32_t card32() { return static_cast<std::uint32_t>(number(4)); }
  // `length` bytes and the padding that brings them to a multiple of four.
  std::string_view padded(std::size_t length) {
    const std::size_t start = at_;
    const std::size_t padding = (4 - length % 4) % 4;
    if (!take(length) || !take(padding)) return {};
    return std::string_view(data_.data() + start, length);
  }
  void skip(std::size_t length) { take(length); }
  std::size_t remaining() const { return ok_ ? static_cast<std::size_t>(data_.size()) - at_ : 0; }

 private:
  bool take(std::size_t length) {
    if (!ok_ || length > remaining()) {
      ok_ = false;
      return false;
    }
    at_ += length;
    return true;
  }
  std::uint64_t number(std::size_t size) {
    if (!take(size)) return 0;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
      const auto b = static_cast<std::uint8_t>(data_[at_ - size + (bigEndian_ ? i : size - 1 - i)]);
      value = (value << 8) | b;
    }
    return value;
  }

  QByteArrayView data_;
  bool bigEndian_;
  std::size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

std::optional<std::int32_t> xsettingsInteger(QByteArrayView data, std::string_view name) {
  if (data.isEmpty()) return std::nullopt;
  const auto order = static_cast<std::uint8_t>(data[0]);
  if (order > 1) return std::nullopt;  // 0 least significant byte first, 1 most
  Reader reader(data, order == 1);
  reader.skip(4);   // the order byte and three unused
  reader.card32();  // serial
  const std::uint32_t count = reader.card32();
  std::optional<std::int32_t> found;
  // Each setting takes at least 12 bytes, so a count that the data cannot hold stops the loop early.
  for (std::uint32_t i = 0; i < count && reader.ok(); ++i) {
    const std::uint8_t type = reader.byte();
    reader.skip(1);
    const std::uint16_t nameLength = reader.card16();
    const std::string_view settingName = reader.padded(nameLength);
    reader.card32();  // last change serial
    switch (type) {
      case integerType: {
        const auto value = static_cast<std::int32_t>(reader.card32());
        if (reader.ok() && settingName == name) found = value;
        break;
      }
      case stringType:
        reader.padded(reader.card32());
        break;
      case colorType:
        reader.skip(8);
        break;
      default:
        return std::nullopt;  // an unknown type has no known length
    }
  }
  if (!reader.ok()) return std::nullopt;
  return found;
}

}  // namespace mosaro::kit
