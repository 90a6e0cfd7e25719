#pragma once

#include <QByteArrayView>

#include <cstdint>
#include <optional>
#include <string_view>

namespace mosaro::kit {

// The integer setting `name` in the desktop's XSETTINGS data (the _XSETTINGS_SETTINGS property of the
// settings manager). None when the data does not hold it as an integer, and none for data that is cut
// short or malformed anywhere: the property comes from another program.
std::optional<std::int32_t> xsettingsInteger(QByteArrayView data, std::string_view name);

}  // namespace mosaro::kit
