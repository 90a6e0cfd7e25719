/*
 * Reads an X server's displays, modes and EDID facts through RandR over XCB, and switches outputs
 * or their modes. Small helpers copy raw replies into plain structs, and the reading methods send
 * several requests before waiting for an answer. Changes go through a configuration object that
 * holds the server grab from beginConfiguration until complete, cancel or destruction, and sends
 * each change as it is asked for. Switching an output off stores its mode and place in the user
 * defaults under the output's name; switching it on reads them back. screensChanged compares a
 * fresh reading with the last one and tells the handlers what differs.
 */
#include "platform/x11/X11Displays.h"

#include <xcb/randr.h>
#include <xcb/screensaver.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <utility>

#include "platform/x11/Monitors.h"
#include "platform/x11/XConnection.h"

namespace mosaro::platform::x11 {
namespace {

using Json = nlohmann::ordered_json;

// RandR's answer to a configuration it could not make; also ours when no CRTC or mode is left.
constexpr std::int32_t kConfigFailed = XCB_RANDR_SET_CONFIG_FAILED;
// Ours when the connection ended before the server answered.
constexpr std::int32_t kNoAnswer = 1000;

// XCB hands out replies allocated with malloc, so they must be released with free; the default
// deleter's delete would be wrong for them.
template <class T>
struct Freed {
  void operator()(T* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, Freed<T>>;

// A copy of the server's resource lists that outlives the reply. Outputs and CRTCs name their
// modes by id alone, so sizes and timings are looked up in `modes`.
struct Resources {
  // Sent back with later RandR requests, so that the server can tell whether they rest on the
  // configuration it still has.
  xcb_timestamp_t configTime = XCB_CURRENT_TIME;
  std::vector<xcb_randr_crtc_t> crtcs;
  std::vector<xcb_randr_output_t> outputs;
  std::map<xcb_randr_mode_t, xcb_randr_mode_info_t> modes;
};

struct OutputInfo {
  std::string name;
  xcb_randr_crtc_t crtc = XCB_NONE;
  bool connected = false;
  std::vector<xcb_randr_mode_t> modes;
  int preferred = 0;
  // The CRTCs able to drive this output, not the one driving it now, which is `crtc`.
  std::vector<xcb_randr_crtc_t> crtcs;
};

struct CrtcInfo {
  int x = 0, y = 0;
  // The area covered on the screen, with rotation already applied: a 1920x1080 mode turned by 90
  // degrees gives 1080 by 1920 here, while the mode's own entry keeps 1920 by 1080.
  int width = 0, height = 0;
  xcb_randr_mode_t mode = XCB_NONE;
  std::uint16_t rotation = XCB_RANDR_ROTATION_ROTATE_0;
  std::vector<xcb_randr_output_t> outputs;
};

// The error code of a failed request: the X error's, else ours for a connection that gave no answer.
std::int32_t codeOf(xcb_generic_error_t* error) {
  // Takes ownership of the error and frees it, so callers must not touch it afterwards. X error
  // codes fit in one byte, so kNoAnswer at 1000 cannot be mistaken for one.
  if (!error) return kNoAnswer;
  const std::int32_t code = error->error_code;
  std::free(error);
  return code == 0 ? kNoAnswer : code;
}

// Copies everything out of the reply and leaves freeing it to the caller. A null reply gives
// nothing, so callers can pass on a failed request without a check of their own.
std::optional<Resources> resourcesOf(const xcb_randr_get_screen_resources_current_reply_t* reply) {
  if (!reply) return std::nullopt;
  Resources r;
  r.configTime = reply->config_timestamp;
  const auto* crtcs = xcb_randr_get_screen_resources_current_crtcs(reply);
  r.crtcs.assign(crtcs, crtcs + xcb_randr_get_screen_resources_current_crtcs_length(reply));
  const auto* outputs = xcb_randr_get_screen_resources_current_outputs(reply);
  r.outputs.assign(outputs, outputs + xcb_randr_get_screen_resources_current_outputs_length(reply));
  const auto* modes = xcb_randr_get_screen_resources_current_modes(reply);
  for (int i = 0, n = xcb_randr_get_screen_resources_current_modes_length(reply); i < n; ++i) {
    r.modes[modes[i].id] = modes[i];
  }
  return r;
}

// Sends and waits at once, one full round trip. The "current" form of the request returns what the
// server already knows and does not make it probe the outputs again, which can be slow.
std::optional<Resources> readResources(XConnection& x) {
  Reply<xcb_randr_get_screen_resources_current_reply_t> reply(xcb_randr_get_screen_resources_current_reply(
      x.raw(), xcb_randr_get_screen_resources_current(x.raw(), x.root()), nullptr));
  return resourcesOf(reply.get());
}

// Nothing for an output the server does not know, with the error's code in `code` when asked.
std::optional<OutputInfo> outputOf(XConnection& x, xcb_randr_get_output_info_cookie_t cookie, std::int32_t* code = nullptr) {
  xcb_generic_error_t* error = nullptr;
  Reply<xcb_randr_get_output_info_reply_t> reply(xcb_randr_get_output_info_reply(x.raw(), cookie, &error));
  if (!reply) {
    // codeOf runs even when the caller wants no code, because it also frees the error.
    const std::int32_t failure = codeOf(error);
    if (code) *code = failure;
    return std::nullopt;
  }
  OutputInfo o;
  // The name in the reply has no terminating zero, so its length has to be given.
  o.name.assign(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(reply.get())),
                static_cast<std::size_t>(xcb_randr_get_output_info_name_length(reply.get())));
  o.crtc = reply->crtc;
  o.connected = reply->connection == XCB_RANDR_CONNECTION_CONNECTED;
  const auto* modes = xcb_randr_get_output_info_modes(reply.get());
  o.modes.assign(modes, modes + xcb_randr_get_output_info_modes_length(reply.get()));
  o.preferred = reply->num_preferred;
  const auto* crtcs = xcb_randr_get_output_info_crtcs(reply.get());
  o.crtcs.assign(crtcs, crtcs + xcb_randr_get_output_info_crtcs_length(reply.get()));
  return o;
}

std::optional<OutputInfo> readOutput(XConnection& x, xcb_randr_output_t output, xcb_timestamp_t configTime,
                                     std::int32_t* code = nullptr) {
  return outputOf(x, xcb_randr_get_output_info(x.raw(), output, configTime), code);
}

// Every output's facts in one round trip, in the order given.
std::vector<std::optional<OutputInfo>> readOutputs(XConnection& x, const std::vector<xcb_randr_output_t>& outputs,
                                                   xcb_timestamp_t configTime) {
  std::vector<xcb_randr_get_output_info_cookie_t> asked;
  // All requests go out before the first reply is waited for; waiting inside this loop would cost
  // a round trip for each output.
  for (xcb_randr_output_t o : outputs) asked.push_back(xcb_randr_get_output_info(x.raw(), o, configTime));
  std::vector<std::optional<OutputInfo>> out;
  // An output that could not be read keeps its place as an empty entry, so index i here still
  // matches index i of the ids passed in. framebuffers relies on that.
  for (const auto& cookie : asked) out.push_back(outputOf(x, cookie));
  return out;
}

std::optional<CrtcInfo> crtcOf(const xcb_randr_get_crtc_info_reply_t* reply) {
  if (!reply) return std::nullopt;
  CrtcInfo c;
  c.x = reply->x;
  c.y = reply->y;
  c.width = reply->width;
  c.height = reply->height;
  c.mode = reply->mode;
  c.rotation = reply->rotation;
  const auto* outputs = xcb_randr_get_crtc_info_outputs(reply);
  c.outputs.assign(outputs, outputs + xcb_randr_get_crtc_info_outputs_length(reply));
  return c;
}

std::optional<CrtcInfo> readCrtc(XConnection& x, xcb_randr_crtc_t crtc, xcb_timestamp_t configTime) {
  Reply<xcb_randr_get_crtc_info_reply_t> reply(
      xcb_randr_get_crtc_info_reply(x.raw(), xcb_randr_get_crtc_info(x.raw(), crtc, configTime), nullptr));
  return crtcOf(reply.get());
}

// Turns RandR timings into a mode. The size and the pixel size are the same here, as no scaling is
// applied.
DisplayMode modeOf(const xcb_randr_mode_info_t& m) {
  DisplayMode mode;
  mode.id = static_cast<std::int32_t>(m.id);
  mode.width = mode.pixelWidth = m.width;
  mode.height = mode.pixelHeight = m.height;
  // The rate is the pixel clock divided by the pixels in a whole frame, blanking included:
  // 148500000 / (2200 * 1125) = 60 Hz. Without totals the rate keeps its default, which avoids a
  // division by zero.
  if (m.htotal != 0 && m.vtotal != 0) {
    double rate = static_cast<double>(m.dot_clock) / (static_cast<double>(m.htotal) * m.vtotal);
    // Interlaced modes draw a frame in two fields, so the field rate is double: 74250000 / (2200 *
    // 1125) = 30 becomes 60. Double scan draws each line twice and halves the rate.
    if (m.mode_flags & XCB_RANDR_MODE_FLAG_INTERLACE) rate *= 2;
    if (m.mode_flags & XCB_RANDR_MODE_FLAG_DOUBLE_SCAN) rate /= 2;
    mode.refreshRate = rate;
  }
  return mode;
}

// Tests single bits instead of comparing values, because the rotation mask can carry reflection
// bits as well.
bool sideways(std::uint16_t rotation) {
  return (rotation & (XCB_RANDR_ROTATION_ROTATE_90 | XCB_RANDR_ROTATION_ROTATE_270)) != 0;
}

// The screen saver's state, asked now and read later: the answer comes with the next round trip.
class SaverAsked {
 public:
  explicit SaverAsked(XConnection& x) : x_(x) {
    const auto* saver = xcb_get_extension_data(x.raw(), &xcb_screensaver_id);
    // Without the extension nothing is sent and no cookie is kept, and on() then answers false.
    if (saver && saver->present) cookie_ = xcb_screensaver_query_info(x.raw(), x.root());
  }
  // Waits for the reply if it has not come yet. The cookie is taken out as it is used, since a
  // reply can be fetched once; a second call returns false, and the destructor finds nothing left
  // to discard.
  bool on() {
    if (!cookie_) return false;
    Reply<xcb_screensaver_query_info_reply_t> reply(
        xcb_screensaver_query_info_reply(x_.raw(), *std::exchange(cookie_, std::nullopt), nullptr));
    return reply && reply->state == XCB_SCREENSAVER_STATE_ON;
  }
  ~SaverAsked() {
    // A reply that nobody fetches would stay queued in the connection, so an unused one is dropped
    // here.
    if (cookie_) xcb_discard_reply(x_.raw(), cookie_->sequence);
  }
  SaverAsked(const SaverAsked&) = delete;
  SaverAsked& operator=(const SaverAsked&) = delete;

 private:
  XConnection& x_;
  std::optional<xcb_screensaver_query_info_cookie_t> cookie_;
};

bool hasRandr(XConnection& x) {
  const auto [major, minor] = x.randrVersion();
  // Version 1.2 brought the outputs and CRTCs that the rest of this code works with: 1.1 fails the
  // test, 1.2 passes by its minor number and 2.0 by its major one.
  return major > 1 || minor >= 2;
}

// Makes the screen at least `width` x `height` pixels, keeping its resolution.
std::int32_t growScreen(XConnection& x, int width, int height) {
  // RandR refuses a CRTC that reaches beyond the screen, so this has to succeed before setCrtc
  // places one there. The current size is asked from the root window, so that growth made by an
  // earlier call counts.
  Reply<xcb_get_geometry_reply_t> root(xcb_get_geometry_reply(x.raw(), xcb_get_geometry(x.raw(), x.root()), nullptr));
  if (!root) return kNoAnswer;
  if (width <= root->width && height <= root->height) return 0;
  // Each side is taken separately, so neither ever shrinks: a 1920x1080 screen that must hold
  // 3000x900 becomes 3000x1080.
  const int w = std::max<int>(width, root->width), h = std::max<int>(height, root->height);
  const xcb_screen_t& screen = x.screen();
  // The physical size grows with the pixels to keep the resolution: 508 mm over 1920 pixels makes
  // a 3840 pixel wide screen 1016 mm. A screen that reports no pixels uses 0.26 mm per pixel
  // instead of dividing by zero. Adding 0.5 below rounds to the nearest millimetre, as the cast
  // cuts off.
  const double mmPerPixelX = screen.width_in_pixels ? double(screen.width_in_millimeters) / screen.width_in_pixels : 0.26;
  const double mmPerPixelY =
      screen.height_in_pixels ? double(screen.height_in_millimeters) / screen.height_in_pixels : 0.26;
  const auto cookie = xcb_randr_set_screen_size_checked(x.raw(), x.root(), static_cast<std::uint16_t>(w),
                                                        static_cast<std::uint16_t>(h),
                                                        static_cast<std::uint32_t>(w * mmPerPixelX + 0.5),
                                                        static_cast<std::uint32_t>(h * mmPerPixelY + 0.5));
  // Checking waits for the server, so an error comes back here and not later in the event queue.
  if (xcb_generic_error_t* error = xcb_request_check(x.raw(), cookie)) return codeOf(error);
  return 0;
}

// Zero means success. A failure is either an X error's code or the status in a reply, for a
// request that was well formed but not carried out. XCB_NONE as the mode together with no outputs
// turns the CRTC off.
std::int32_t setCrtc(XConnection& x, xcb_randr_crtc_t crtc, xcb_timestamp_t configTime, int left, int top,
                     xcb_randr_mode_t mode, std::uint16_t rotation, const std::vector<xcb_randr_output_t>& outputs) {
  xcb_generic_error_t* error = nullptr;
  Reply<xcb_randr_set_crtc_config_reply_t> reply(xcb_randr_set_crtc_config_reply(
      x.raw(),
      xcb_randr_set_crtc_config(x.raw(), crtc, XCB_CURRENT_TIME, configTime, static_cast<std::int16_t>(left),
                                static_cast<std::int16_t>(top), mode, rotation,
                                static_cast<std::uint32_t>(outputs.size()), outputs.data()),
      &error));
  if (!reply) return codeOf(error);
  return reply->status;
}

}  // namespace

// --- EDID facts

std::uint32_t edidVendor(std::string_view edid) {
  // The full parse serves as the validity test, so the bytes below are known to exist. Zero stands
  // for a missing or malformed EDID.
  if (!edidAttributes(edid)) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(edid.data());
  return static_cast<std::uint32_t>(b[8]) << 8 | b[9];
}

std::uint32_t edidModel(std::string_view edid) {
  if (!edidAttributes(edid)) return 0;
  const auto* b = reinterpret_cast<const unsigned char*>(edid.data());
  // The product code is stored low byte first, unlike the maker code above: bytes 0x34 0x12 give
  // 0x1234.
  return static_cast<std::uint32_t>(b[11]) << 8 | b[10];
}

std::optional<DisplayAttributes> edidAttributes(std::string_view edid) {
  static constexpr unsigned char header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  // One length check covers every index below: the last descriptor starts at 108 and is read up to
  // byte 125, within the 128 bytes of the base block.
  if (edid.size() < 128 || std::memcmp(edid.data(), header, sizeof header) != 0) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(edid.data());
  DisplayAttributes a;
  const unsigned maker = static_cast<unsigned>(b[8]) << 8 | b[9];
  std::string letters;
  // Three letters are packed in five bits each, with 1 for A: 0x0443 splits into 1, 2 and 3 and
  // gives "ABC".
  for (int shift : {10, 5, 0}) letters += static_cast<char>('A' - 1 + ((maker >> shift) & 0x1F));
  a["ManufacturerID"] = letters;
  a["ProductID"] = std::to_string(static_cast<unsigned>(b[11]) << 8 | b[10]);
  a["SerialNumber"] = std::to_string(static_cast<std::uint32_t>(b[15]) << 24 | static_cast<std::uint32_t>(b[14]) << 16 |
                                     static_cast<std::uint32_t>(b[13]) << 8 | b[12]);
  a["WeekOfManufacture"] = std::to_string(b[16]);
  // The year is stored as an offset from 1990, so a byte of 30 means 2020.
  a["YearOfManufacture"] = std::to_string(1990 + b[17]);
  for (std::size_t offset : {54u, 72u, 90u, 108u}) {
    const unsigned char* d = b + offset;
    // Of the four 18-byte descriptors, those that begin with two zero bytes hold no timing, and
    // byte 3 tells their kind. Only the name (0xFC) and the serial text (0xFF) are taken.
    if (d[0] != 0 || d[1] != 0 || (d[3] != 0xFC && d[3] != 0xFF)) continue;
    std::string text;
    // The text fills bytes 5 to 17 and ends early at a line feed. Unprintable bytes are left out
    // and trailing spaces cut; a text that ends up empty adds no entry.
    for (std::size_t i = 5; i < 18 && d[i] != 0x0A; ++i) {
      if (d[i] >= 0x20 && d[i] < 0x7F) text += static_cast<char>(d[i]);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    if (!text.empty()) a[d[3] == 0xFC ? "ProductName" : "AlphanumericSerialNumber"] = text;
  }
  return a;
}

// --- One configuration: the server stays grabbed until it ends.

class X11DisplayConfiguration final : public DisplayConfiguration {
 public:
  explicit X11DisplayConfiguration(X11Displays& displays) : displays_(displays), x_(displays.x_) {
    xcb_grab_server(x_.raw());
  }
  ~X11DisplayConfiguration() override { end(); }

  // Whether the server took the grab: a round trip proves it while the connection lives.
  bool grabbed() {
    Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(x_.raw(), xcb_get_input_focus(x_.raw()), nullptr));
    return reply != nullptr;
  }

  std::int32_t setEnabled(std::uint32_t display, bool enabled) override {
    if (!open_) return kConfigFailed;
    // Read anew on each call, so that a second change in the same configuration sees what the
    // first one did.
    const auto resources = readResources(x_);
    if (!resources) return kNoAnswer;
    std::int32_t unknown = 0;
    const auto output = readOutput(x_, display, resources->configTime, &unknown);
    // An output the server no longer knows counts as success when switching on, just as switchOn
    // treats a disconnected one, while switching it off reports the server's error.
    if (!output) return enabled ? 0 : unknown;
    return enabled ? switchOn(*resources, display, *output) : switchOff(*resources, display, *output);
  }

  std::int32_t setMode(std::uint32_t display, std::int32_t modeId) override {
    if (!open_) return kConfigFailed;
    const auto resources = readResources(x_);
    if (!resources) return kNoAnswer;
    const auto output = readOutput(x_, display, resources->configTime);
    if (!output || output->crtc == XCB_NONE) return kConfigFailed;
    const auto mode = static_cast<xcb_randr_mode_t>(modeId);
    const auto info = resources->modes.find(mode);
    // The mode must be both known to the server, for its size, and offered by this very output.
    if (info == resources->modes.end() || std::find(output->modes.begin(), output->modes.end(), mode) == output->modes.end())
      return kConfigFailed;
    const auto crtc = readCrtc(x_, output->crtc, resources->configTime);
    if (!crtc) return kNoAnswer;
    // A mode's size is given unrotated, so a turned CRTC needs it swapped: 1920x1080 takes up
    // 1080x1920 of the screen.
    const bool turned = sideways(crtc->rotation);
    const int w = turned ? info->second.height : info->second.width;
    const int h = turned ? info->second.width : info->second.height;
    if (const std::int32_t grown = growScreen(x_, crtc->x + w, crtc->y + h); grown != 0) return grown;
    // Position, rotation and the list of outputs are passed back unchanged, so other outputs on
    // the same CRTC stay lit and take the new mode too.
    return setCrtc(x_, output->crtc, resources->configTime, crtc->x, crtc->y, mode, crtc->rotation, crtc->outputs);
  }

  // Each change has already been sent by the time its call returned, so finishing only releases
  // the server. A second call, or one after cancel, reports failure.
  std::int32_t complete(ConfigurationScope) override {
    if (!open_) return kConfigFailed;
    end();
    return 0;
  }

  void cancel() override { end(); }

 private:
  std::int32_t switchOff(const Resources& resources, xcb_randr_output_t id, const OutputInfo& output) {
    if (output.crtc == XCB_NONE) return 0;
    const auto crtc = readCrtc(x_, output.crtc, resources.configTime);
    if (!crtc) return kNoAnswer;
    // Must come before the CRTC is changed, from the state read above: once the output is dark,
    // the server no longer tells its old mode and place.
    remember(output.name, resources, *crtc);
    std::vector<xcb_randr_output_t> others = crtc->outputs;
    std::erase(others, id);
    if (others.empty()) {
      return setCrtc(x_, output.crtc, resources.configTime, 0, 0, XCB_NONE, XCB_RANDR_ROTATION_ROTATE_0, {});
    }
    // The CRTC shows other outputs too (a mirror): only this one leaves it.
    return setCrtc(x_, output.crtc, resources.configTime, crtc->x, crtc->y, crtc->mode, crtc->rotation, others);
  }

  std::int32_t switchOn(const Resources& resources, xcb_randr_output_t id, const OutputInfo& output) {
    // An output that is lit, or no longer connected, needs nothing: a new X session lights every output.
    if (output.crtc != XCB_NONE || !output.connected) return 0;
    if (output.modes.empty()) return kConfigFailed;

    // One pass finds both a CRTC that is idle and can drive this output, and the right edge of all
    // lit ones. It does not stop at the first free CRTC, because the edge needs them all: CRTCs
    // covering 0 to 1920 and 1920 to 4480 give 4480.
    xcb_randr_crtc_t free = XCB_NONE;
    int right = 0;
    for (xcb_randr_crtc_t c : resources.crtcs) {
      const auto info = readCrtc(x_, c, resources.configTime);
      if (!info) continue;
      if (info->mode != XCB_NONE) right = std::max(right, info->x + info->width);
      const bool possible = std::find(output.crtcs.begin(), output.crtcs.end(), c) != output.crtcs.end();
      if (free == XCB_NONE && possible && info->outputs.empty() && info->mode == XCB_NONE) free = c;
    }
    if (free == XCB_NONE) return kConfigFailed;

    xcb_randr_mode_t mode = output.modes[0];  // the preferred modes come first
    int left = right, top = 0;
    std::uint16_t rotation = XCB_RANDR_ROTATION_ROTATE_0;
    if (const auto kept = recalled(output.name)) {
      // The remembered place and rotation are used only along with a remembered mode. Otherwise
      // the output goes to the right of the others, at the top and unrotated; a single missing
      // value falls back the same way.
      if (const auto m = recalledMode(*kept, resources, output)) {
        mode = *m;
        left = kept->value("x", left);
        top = kept->value("y", top);
        rotation = kept->value("rotation", rotation);
      }
    }
    const auto info = resources.modes.find(mode);
    if (info == resources.modes.end()) return kConfigFailed;
    const int w = sideways(rotation) ? info->second.height : info->second.width;
    const int h = sideways(rotation) ? info->second.width : info->second.height;
    if (const std::int32_t grown = growScreen(x_, left + w, top + h); grown != 0) return grown;
    const std::int32_t code = setCrtc(x_, free, resources.configTime, left, top, mode, rotation, {id});
    // Only a success clears the entry, so that a failed attempt can be repeated with the same mode
    // and place.
    if (code == 0) forget(output.name);
    return code;
  }

  // The mode an output had, by its id while the output still offers it, else by its size and rate.
  static std::optional<xcb_randr_mode_t> recalledMode(const Json& kept, const Resources& resources,
                                                      const OutputInfo& output) {
    const auto id = kept.value("mode", std::uint32_t{0});
    if (std::find(output.modes.begin(), output.modes.end(), id) != output.modes.end()) return id;
    const int w = kept.value("w", 0), h = kept.value("h", 0);
    // Mode ids can change between X sessions, hence the second search. It compares width and
    // height alone and takes the first match in the output's own order.
    for (xcb_randr_mode_t m : output.modes) {
      const auto info = resources.modes.find(m);
      if (info != resources.modes.end() && info->second.width == w && info->second.height == h) return m;
    }
    return std::nullopt;
  }

  // Entries are keyed by the output's name, and a new one replaces the old. The size is stored
  // unrotated beside the mode's id, for recalledMode to fall back on; it is left out if the mode
  // is not in the list.
  void remember(const std::string& output, const Resources& resources, const CrtcInfo& crtc) {
    const auto mode = resources.modes.find(crtc.mode);
    Json kept = {{"mode", crtc.mode}, {"x", crtc.x}, {"y", crtc.y}, {"rotation", crtc.rotation}};
    if (mode != resources.modes.end()) {
      kept["w"] = mode->second.width;
      kept["h"] = mode->second.height;
    }
    // Switching off goes on without it: the output then comes back in its preferred mode.
    try {
      displays_.defaults_.update(displays_.domain_, [&](Json& domain) {
        Json& all = domain[X11Displays::kSwitchedOffKey];
        // A missing key arrives here as null, and a stored value of another type would not take
        // named entries; both are replaced by an empty object.
        if (!all.is_object()) all = Json::object();
        all[output] = kept;
        return true;
      });
    } catch (const defaults::DefaultsError&) {
    }
  }

  // Gives nothing if the key or the output's entry is missing or is not an object, and switchOn
  // then uses its defaults.
  std::optional<Json> recalled(const std::string& output) {
    const auto all = displays_.defaults_.value(displays_.domain_, X11Displays::kSwitchedOffKey);
    if (!all || !all->is_object()) return std::nullopt;
    const auto it = all->find(output);
    if (it == all->end() || !it->is_object()) return std::nullopt;
    return *it;
  }

  void forget(const std::string& output) {
    try {
      displays_.defaults_.update(displays_.domain_, [&](Json& domain) {
        const auto all = domain.find(X11Displays::kSwitchedOffKey);
        if (all == domain.end() || !all->is_object() || !all->contains(output)) return false;
        all->erase(output);
        return true;
      });
    } catch (const defaults::DefaultsError&) {
    }
  }

  void end() {
    // Runs once however often it is called, because complete or cancel is followed by the
    // destructor. From then on setEnabled and setMode refuse to work, as they would no longer hold
    // the grab.
    if (!std::exchange(open_, false)) return;
    xcb_ungrab_server(x_.raw());
    // The ungrab request may sit in XCB's buffer until something else is sent, and other clients
    // would stay blocked that long.
    x_.flush();
  }

  X11Displays& displays_;
  XConnection& x_;
  bool open_ = true;
};

// --- The displays

X11Displays::X11Displays(XConnection& x, defaults::UserDefaults defaults, std::string domain)
    : x_(x), defaults_(std::move(defaults)), domain_(std::move(domain)) {
  // Gives the first screensChanged something to compare with, so that displays present from the
  // start are not reported as new.
  last_ = onlineDisplays();
}

X11Displays::~X11Displays() = default;

std::string X11Displays::unswitchableReason() {
  return hasRandr(x_) ? std::string() : "the X server has no RandR extension 1.2 or later";
}

bool X11Displays::canSwitchDisplays() {
  if (!hasRandr(x_)) return false;
  const auto resources = readResources(x_);
  if (!resources) return false;
  for (const auto& output : readOutputs(x_, resources->outputs, resources->configTime)) {
    // Xwayland names its outputs this way. There the Wayland compositor rules the displays, and X
    // cannot switch them.
    if (output && output->name.starts_with("XWAYLAND")) return false;
  }
  return true;
}

std::vector<OnlineDisplay> X11Displays::onlineDisplays() {
  // Asked while the monitors are read, so that a slow connection waits three times, not once per fact.
  SaverAsked saver(x_);
  std::optional<xcb_randr_get_screen_resources_current_cookie_t> resourcesAsked;
  if (hasRandr(x_)) resourcesAsked = xcb_randr_get_screen_resources_current(x_.raw(), x_.root());
  std::vector<MonitorOutput> outputs;
  // `outputs` runs parallel to the monitors: outputs[i] belongs to monitors[i], and both loops
  // below depend on it.
  const std::vector<Monitor> monitors = readMonitors(x_, &outputs);
  const bool asleep = saver.on();
  std::optional<Resources> resources;
  if (resourcesAsked) {
    // The reply lives until the end of this statement, which is enough because resourcesOf copies
    // what it needs.
    resources = resourcesOf(Reply<xcb_randr_get_screen_resources_current_reply_t>(
                                xcb_randr_get_screen_resources_current_reply(x_.raw(), *resourcesAsked, nullptr))
                                .get());
  }
  std::vector<std::optional<xcb_randr_get_crtc_info_cookie_t>> crtcsAsked(monitors.size());
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    // These requests form a second batch, since they need the CRTC ids and the time from the first
    // answers. A monitor without an output, or with a dark one, gets no request and keeps the
    // default mode.
    if (monitors[i].output != 0 && resources && outputs[i].crtc != XCB_NONE)
      crtcsAsked[i] = xcb_randr_get_crtc_info(x_.raw(), outputs[i].crtc, resources->configTime);
  }
  std::vector<OnlineDisplay> out;
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const Monitor& m = monitors[i];
    OnlineDisplay d;
    d.id = m.id;
    d.builtin = m.builtin;
    d.uuid = m.uuid;
    // The screen saver has one state for the whole X screen, so all displays get the same value.
    d.asleep = asleep;
    d.connector = m.name;
    if (m.output != 0 && resources) {
      if (!outputs[i].name.empty()) d.connector = outputs[i].name;
      if (crtcsAsked[i]) {
        const auto crtc = crtcOf(Reply<xcb_randr_get_crtc_info_reply_t>(
                                     xcb_randr_get_crtc_info_reply(x_.raw(), *crtcsAsked[i], nullptr))
                                     .get());
        if (crtc) {
          if (const auto mode = resources->modes.find(crtc->mode); mode != resources->modes.end()) {
            d.currentMode = modeOf(mode->second);
          }
        }
      }
      d.vendor = edidVendor(outputs[i].edid);
      d.model = edidModel(outputs[i].edid);
    }
    out.push_back(std::move(d));
  }
  return out;
}

std::optional<std::vector<DisplayMode>> X11Displays::modes(std::uint32_t display) {
  // The resources asked along with the monitors, whose reading takes the outputs' modes too: a slow
  // connection waits three times, not five, each time the panel or the editor opens.
  std::optional<xcb_randr_get_screen_resources_current_cookie_t> resourcesAsked;
  if (hasRandr(x_)) resourcesAsked = xcb_randr_get_screen_resources_current(x_.raw(), x_.root());
  std::vector<MonitorOutput> outputs;
  const std::vector<Monitor> monitors = readMonitors(x_, &outputs);
  std::optional<Resources> resources;
  if (resourcesAsked) {
    resources = resourcesOf(Reply<xcb_randr_get_screen_resources_current_reply_t>(
                                xcb_randr_get_screen_resources_current_reply(x_.raw(), *resourcesAsked, nullptr))
                                .get());
  }
  const auto monitor =
      std::find_if(monitors.begin(), monitors.end(), [&](const Monitor& m) { return m.id == display; });
  // An unknown id and a monitor with no output behind it both give nothing, not an empty list.
  if (monitor == monitors.end() || monitor->output == 0) return std::nullopt;
  if (!resources) return std::nullopt;
  const MonitorOutput& output = outputs[static_cast<std::size_t>(monitor - monitors.begin())];
  if (output.modes.empty()) return std::nullopt;
  // A monitor made with `xrandr --setmonitor` over part of an output (one half of a wide panel) has
  // no resolution of its own: the output's modes would size the whole panel, the other part included.
  if (output.crtc != XCB_NONE) {
    const auto crtc = readCrtc(x_, output.crtc, resources->configTime);
    if (!crtc) return std::nullopt;
    // Compares areas in screen coordinates: on a 3840x1080 panel split in two, a monitor of
    // 1920x1080 does not equal its CRTC and gets no modes.
    if (Box{crtc->x, crtc->y, crtc->width, crtc->height} != monitor->area) return std::nullopt;
  }
  std::vector<DisplayMode> out;
  for (xcb_randr_mode_t m : output.modes) {
    if (const auto info = resources->modes.find(m); info != resources->modes.end()) out.push_back(modeOf(info->second));
  }
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::vector<Framebuffer>> X11Displays::framebuffers() {
  if (!hasRandr(x_)) return std::nullopt;
  const auto resources = readResources(x_);
  if (!resources) return std::nullopt;
  // Every output's EDID is asked along with its facts; only the connected ones' are looked at.
  std::vector<xcb_randr_get_output_property_cookie_t> edids;
  for (xcb_randr_output_t o : resources->outputs) {
    // The length counts units of four bytes, so 256 reads up to 1024 bytes: the base block and up
    // to seven extensions of 128 bytes.
    edids.push_back(xcb_randr_get_output_property(x_.raw(), o, x_.atom(Atom::EDID), XCB_ATOM_ANY, 0, 256, 0, 0));
  }
  const auto outputs = readOutputs(x_, resources->outputs, resources->configTime);
  std::vector<Framebuffer> out;
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    // Fetched before the connection test, so that the replies for skipped outputs are taken off
    // the queue as well.
    Reply<xcb_randr_get_output_property_reply_t> edid(xcb_randr_get_output_property_reply(x_.raw(), edids[i], nullptr));
    if (!outputs[i] || !outputs[i]->connected) continue;
    const std::string bytes =
        edid ? std::string(reinterpret_cast<const char*>(xcb_randr_get_output_property_data(edid.get())),
                           static_cast<std::size_t>(xcb_randr_get_output_property_data_length(edid.get())))
             : std::string();
    out.push_back({!isBuiltinOutputName(outputs[i]->name), edidAttributes(bytes)});
  }
  return out;
}

std::unique_ptr<DisplayConfiguration> X11Displays::beginConfiguration() {
  if (!hasRandr(x_)) return nullptr;
  auto configuration = std::make_unique<X11DisplayConfiguration>(*this);
  // Construction sends the grab and this waits for proof of it. If the connection has ended, the
  // object is destroyed here and the caller gets null, the same as without RandR.
  if (!configuration->grabbed()) return nullptr;
  return configuration;
}

Subscription X11Displays::onReconfigured(std::function<void(const DisplayChange&)> handler) {
  return handlers_.add(std::move(handler));
}

void X11Displays::screensChanged() {
  // Read before taking the lock, because it waits for the server several times.
  std::vector<OnlineDisplay> now = onlineDisplays();
  std::vector<DisplayChange> changes;
  {
    std::lock_guard lock(lastMutex_);
    changes = displayChanges(last_, now);
    last_ = std::move(now);
  }
  // Told after the lock is released, so that a handler leading back into this method does not meet
  // a lock its own thread holds.
  if (!changes.empty()) handlers_.tell(changes);
}

}  // namespace mosaro::platform::x11
