/*
 * Turns the X server's RandR replies into a list of monitors with names, areas and identity texts,
 * and works out which part of a monitor windows may use. readMonitors() sends its questions,
 * collects the answers, names the displays through displayIdentityBytes() and displayUuids(), and
 * then moves the primary to the front. screensOf() reduces such a list to distinct areas and
 * relies on that order to keep the primary. The EDID, UUID and visible-area helpers compute from
 * their arguments alone, without asking the server.
 */
#include "platform/x11/Monitors.h"

#include <xcb/randr.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "common/Concat.h"
#include "common/Sha256.h"
#include "platform/x11/XConnection.h"

namespace mosaro::platform::x11 {

namespace {

// xcb allocates replies with malloc, so they must go back through free, not delete.
struct FreeReply {
  void operator()(void* p) const { std::free(p); }
};
template <class T>
using OwnedReply = std::unique_ptr<T, FreeReply>;

std::string propertyBytes(const xcb_randr_get_output_property_reply_t* reply) {
  if (!reply) return {};
  return std::string(reinterpret_cast<const char*>(xcb_randr_get_output_property_data(reply)),
                     static_cast<std::size_t>(xcb_randr_get_output_property_data_length(reply)));
}

// Only sends the request; the caller must collect the reply. The length counts 4-byte units, so
// 256 allows 1024 bytes: the 128-byte base block and up to seven extension blocks.
xcb_randr_get_output_property_cookie_t askEdid(XConnection& x, std::uint32_t output) {
  return xcb_randr_get_output_property(x.raw(), output, x.atom(Atom::EDID), XCB_ATOM_ANY, 0, 256, 0, 0);
}

}  // namespace

// Sends and waits at once, which costs a round trip per call; readMonitors() uses askEdid()
// directly to avoid that.
std::string outputEdid(XConnection& x, std::uint32_t output) {
  if (x.atom(Atom::EDID) == XCB_NONE) return {};
  return propertyBytes(OwnedReply<xcb_randr_get_output_property_reply_t>(
                           xcb_randr_get_output_property_reply(x.raw(), askEdid(x, output), nullptr))
                           .get());
}

std::vector<Monitor> readMonitors(XConnection& x, std::vector<MonitorOutput>* outputs) {
  std::vector<Monitor> out;
  std::vector<MonitorOutput> read;
  std::vector<DisplayIdentity> identities;
  const auto [major, minor] = x.randrVersion();
  // The monitor requests exist since RandR 1.5; an older server gets the whole-root fallback
  // below.
  if (major > 1 || minor >= 5) {
    OwnedReply<xcb_randr_get_monitors_reply_t> reply(
        xcb_randr_get_monitors_reply(x.raw(), xcb_randr_get_monitors(x.raw(), x.root(), 1), nullptr));
    if (reply) {
      // Every monitor's questions go out together and are answered in one round trip.
      struct Asked {
        // Points into `reply`, which must therefore outlive `asked`.
        const xcb_randr_monitor_info_t* info;
        xcb_randr_output_t output;
        xcb_get_atom_name_cookie_t name;
        xcb_randr_get_output_property_cookie_t edid;
        xcb_randr_get_output_info_cookie_t outputInfo;
      };
      std::vector<Asked> asked;
      for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem; xcb_randr_monitor_info_next(&it)) {
        Asked a{it.data, XCB_NONE, xcb_get_atom_name(x.raw(), it.data->name), {}, {}};
        const int count = xcb_randr_monitor_info_outputs_length(it.data);
        const xcb_randr_output_t* list = xcb_randr_monitor_info_outputs(it.data);
        // Without an output the last two cookies stay zero and stand for no request, so the second
        // loop tests `output` before it waits on them.
        if (count > 0 && list[0] != XCB_NONE) {
          a.output = list[0];
          a.edid = askEdid(x, a.output);
          a.outputInfo = xcb_randr_get_output_info(x.raw(), a.output, XCB_CURRENT_TIME);
        }
        asked.push_back(a);
      }
      for (const Asked& a : asked) {
        const xcb_randr_monitor_info_t& info = *a.info;
        Monitor m;
        if (OwnedReply<xcb_get_atom_name_reply_t> name(xcb_get_atom_name_reply(x.raw(), a.name, nullptr)); name) {
          m.name.assign(xcb_get_atom_name_name(name.get()), static_cast<std::size_t>(xcb_get_atom_name_name_length(name.get())));
        }
        m.primary = info.primary;
        m.area = {info.x, info.y, info.width, info.height};
        m.id = a.output != XCB_NONE ? a.output : info.name;
        m.output = a.output;
        if (m.name.empty()) m.name = "monitor-" + std::to_string(m.id);
        MonitorOutput facts;
        if (a.output != XCB_NONE) {
          facts.edid = propertyBytes(OwnedReply<xcb_randr_get_output_property_reply_t>(
                                         xcb_randr_get_output_property_reply(x.raw(), a.edid, nullptr))
                                         .get());
          if (OwnedReply<xcb_randr_get_output_info_reply_t> o(xcb_randr_get_output_info_reply(x.raw(), a.outputInfo, nullptr)); o) {
            facts.name.assign(reinterpret_cast<const char*>(xcb_randr_get_output_info_name(o.get())),
                              static_cast<std::size_t>(xcb_randr_get_output_info_name_length(o.get())));
            facts.crtc = o->crtc;
            const auto* modes = xcb_randr_get_output_info_modes(o.get());
            facts.modes.assign(modes, modes + xcb_randr_get_output_info_modes_length(o.get()));
          }
          m.product = edidProductName(facts.edid);
          m.builtin = isBuiltinOutputName(facts.name);
        }
        // Skipped only now, after the monitor's replies have been taken: xcb would keep unclaimed
        // ones in memory. From here on the three lists grow together, so one index means the same
        // monitor in each.
        if (m.area.empty()) continue;
        identities.push_back(
            {displayIdentityBytes(facts.edid, facts.name, m.name), facts.name.empty() ? m.name : facts.name});
        out.push_back(std::move(m));
        read.push_back(std::move(facts));
      }
    }
  }
  // Reached without RandR 1.5, on a failed reply, or when no monitor had an area, so the result is
  // never empty.
  if (out.empty()) {
    Monitor whole;
    whole.name = "screen";
    whole.id = 1;
    whole.primary = true;
    whole.area = {0, 0, x.screen().width_in_pixels, x.screen().height_in_pixels};
    identities.push_back({displayIdentityBytes({}, {}, whole.name), whole.name});
    out.push_back(std::move(whole));
    // Empty facts keep `read` as long as `out`.
    read.emplace_back();
  }
  // Identities are given in the server's order, so that a change of primary changes none of them.
  const auto uuids = displayUuids(identities);
  for (std::size_t i = 0; i < out.size(); ++i) out[i].uuid = uuids[i];
  // Indices are partitioned instead of the monitors, so that monitors and output facts move in the
  // same order. With the second of three monitors primary, the order 0, 1, 2 becomes 1, 0, 2.
  std::vector<std::size_t> order(out.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_partition(order.begin(), order.end(), [&](std::size_t i) { return out[i].primary; });
  std::vector<Monitor> sorted;
  std::vector<MonitorOutput> sortedOutputs;
  for (std::size_t i : order) {
    sorted.push_back(std::move(out[i]));
    sortedOutputs.push_back(std::move(read[i]));
  }
  if (outputs) *outputs = std::move(sortedOutputs);
  return sorted;
}

std::vector<Monitor> screensOf(std::vector<Monitor> monitors) {
  std::vector<Monitor> out;
  for (Monitor& m : monitors) {
    // Only an identical rectangle counts as a mirror; monitors that merely overlap both stay.
    const bool mirrored = std::any_of(out.begin(), out.end(), [&](const Monitor& kept) { return kept.area == m.area; });
    if (!mirrored) out.push_back(std::move(m));
  }
  return out;
}

std::string displayIdentityBytes(std::string_view edid, std::string_view outputName, std::string_view monitorName) {
  static constexpr unsigned char header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  if (edid.size() >= 128 && std::memcmp(edid.data(), header, sizeof header) == 0) {
    // Bytes 8-15: manufacturer id, product code, serial number.
    std::string bytes(edid.substr(8, 8));
    // The base block holds four 18-byte descriptors at these offsets. The last one ends at byte
    // 125, within the 128 bytes checked above.
    for (std::size_t offset : {54u, 72u, 90u, 108u}) {
      const auto* d = reinterpret_cast<const unsigned char*>(edid.data()) + offset;
      // Two leading zero bytes mark a text-like descriptor, since a timing descriptor has its
      // pixel clock there; byte 3 is the tag.
      if (d[0] != 0 || d[1] != 0 || d[3] != 0xFF) continue;
      // The text takes at most 13 bytes, ends at a line feed and is padded with blanks. The
      // trimming below stops at 8 bytes, so it cannot eat a serial number whose last byte happens
      // to be 0x20.
      for (std::size_t i = 5; i < 18 && d[i] != 0x0A; ++i) bytes += static_cast<char>(d[i]);
      while (bytes.size() > 8 && bytes.back() == ' ') bytes.pop_back();
      break;
    }
    return bytes;
  }
  if (!outputName.empty()) return std::string(outputName);
  return std::string(monitorName);
}

std::string uuidText(std::string_view bytes) {
  const auto digest = mosaro::text::sha256(bytes);
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < 16; ++i) {
    // A dash goes before bytes 4, 6, 8 and 10, that is after 8, 12, 16 and 20 digits. The digest
    // bits are used as they are, with no UUID version or variant set.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += hex[digest[i] >> 4];
    text += hex[digest[i] & 0x0F];
  }
  return text;
}

// The first display keeps the plain hash, so the result depends on the order of the list. If three
// displays have the bytes "A" and the last two both the connector "DP-2", the hashed texts are
// "A", "ADP-2" and "ADP-2#1".
std::vector<std::string> displayUuids(const std::vector<DisplayIdentity>& displays) {
  std::vector<std::string> out;
  std::set<std::string> taken;
  for (const auto& d : displays) {
    std::string bytes = d.bytes;
    std::string text = uuidText(bytes);
    // A connector name is unique among the displays; the count only guards against a server that
    // repeats one.
    for (int again = 0; taken.contains(text); ++again) {
      bytes += again == 0 ? d.connector : text::concat("#", std::to_string(again));
      text = uuidText(bytes);
    }
    taken.insert(text);
    out.push_back(std::move(text));
  }
  return out;
}

// Cuts the monitor in two steps, first by the work area and then by each strut that touches it.
// Both the work area and the struts are in root coordinates, and so is the result.
Box visibleArea(const Box& monitor, const std::optional<Box>& workarea, std::span<const Strut> struts, int rootW,
                int rootH) {
  Box area = monitor;
  if (workarea) {
    // The work area is one rectangle for the whole root, so a panel on one monitor cuts it across all
    // of them. An edge the known struts reach is left to the struts, which say which monitor they
    // touch; what they do not account for (margins, panels we do not see) still counts.
    int reachLeft = 0, reachTop = 0, reachRight = 0, reachBottom = 0;
    for (const Strut& s : struts) {
      reachLeft = std::max(reachLeft, s.left);
      reachTop = std::max(reachTop, s.top);
      reachRight = std::max(reachRight, s.right);
      reachBottom = std::max(reachBottom, s.bottom);
    }
    int wl = workarea->x, wt = workarea->y, wr = workarea->right(), wb = workarea->bottom();
    // An edge that the deepest strut explains is moved back to the root's edge. Take two monitors
    // side by side with a 40-pixel panel on top of the first: the work area starts at 40, 40 <= 40
    // resets it to 0, and the strut loop then cuts only the first monitor. A work area starting at
    // 50 would stay, as the strut does not explain the other 10 pixels.
    if (reachLeft > 0 && wl <= reachLeft) wl = 0;
    if (reachTop > 0 && wt <= reachTop) wt = 0;
    if (reachRight > 0 && wr >= rootW - reachRight) wr = rootW;
    if (reachBottom > 0 && wb >= rootH - reachBottom) wb = rootH;
    const Box inside = intersection(area, Box{wl, wt, wr - wl, wb - wt});
    if (!inside.empty()) area = inside;
  }
  // A strut's end is its last pixel, while `to` lies one past the monitor, hence >= on one side
  // and < on the other.
  auto spans = [](int start, int end, int from, int to) { return start < to && end >= from; };
  // A strut counts for a monitor when its inner edge lies inside the monitor: struts are measured from
  // the root window's edges, so a panel of a neighbouring monitor reaches across this one entirely.
  auto inside = [](int edge, int from, int to) { return edge > from && edge < to; };
  int left = area.x, top = area.y, right = area.right(), bottom = area.bottom();
  for (const Strut& s : struts) {
    // The tests use the whole monitor, not the area cut so far, so the order of the struts does
    // not matter; of several on one edge the deepest wins.
    if (s.left > 0 && inside(s.left, monitor.x, monitor.right()) &&
        spans(s.leftStartY, s.leftEndY, monitor.y, monitor.bottom()))
      left = std::max(left, s.left);
    // Right and bottom struts are turned into root coordinates first. With a root 3840 wide, a
    // strut of 60 has its edge at 3780, which is inside a monitor from 1920 to 3840 but not inside
    // one from 0 to 1920.
    if (s.right > 0 && inside(rootW - s.right, monitor.x, monitor.right()) &&
        spans(s.rightStartY, s.rightEndY, monitor.y, monitor.bottom()))
      right = std::min(right, rootW - s.right);
    if (s.top > 0 && inside(s.top, monitor.y, monitor.bottom()) &&
        spans(s.topStartX, s.topEndX, monitor.x, monitor.right()))
      top = std::max(top, s.top);
    if (s.bottom > 0 && inside(rootH - s.bottom, monitor.y, monitor.bottom()) &&
        spans(s.bottomStartX, s.bottomEndX, monitor.x, monitor.right()))
      bottom = std::min(bottom, rootH - s.bottom);
  }
  if (right <= left || bottom <= top) return area;  // struts that would leave nothing are not believed
  return {left, top, right - left, bottom - top};
}

std::string edidProductName(std::string_view edid) {
  if (edid.size() < 128) return {};
  for (std::size_t offset : {54u, 72u, 90u, 108u}) {
    const auto* d = reinterpret_cast<const unsigned char*>(edid.data()) + offset;
    if (d[0] == 0 && d[1] == 0 && d[3] == 0xFC) {
      std::string name;
      for (std::size_t i = 5; i < 18 && d[i] != 0x0A; ++i) {
        // Bytes outside printable ASCII are dropped, so the name is fit to show as text.
        if (d[i] >= 0x20 && d[i] < 0x7F) name += static_cast<char>(d[i]);
      }
      while (!name.empty() && name.back() == ' ') name.pop_back();
      return name;
    }
  }
  return {};
}

bool isBuiltinOutputName(std::string_view name) {
  // The connector's number follows its type, so "eDP-1" matches by prefix; "DP-1" does not, as the
  // comparison starts at the first letter and minds case.
  for (std::string_view prefix : {"eDP", "LVDS", "DSI"})
    if (name.starts_with(prefix)) return true;
  return false;
}

}  // namespace mosaro::platform::x11
