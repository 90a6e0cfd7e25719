// A window manager of the test client's own, for behaviour that real managers show only sometimes: it
// frames and lists the windows that are mapped, moves and resizes them as asked (or keeps one at a size
// of its choice), and ignores every request to raise a window, to change a window's state and (unless
// told to answer) to tell frame extents. It reports each of these requests on standard output:
//   "restack <id>" (_NET_RESTACK_WINDOW), "stack <id>" (a configure request with a stack mode),
//   "state <id> <action> <atom name>..." (_NET_WM_STATE), "extents <id>" (_NET_REQUEST_FRAME_EXTENTS),
//   "unsupported move <id>" (_NET_MOVERESIZE_WINDOW while it is not listed as supported).
#pragma once

#include <xcb/xcb.h>

#include <string>
#include <vector>

namespace mosaro::testclient {

class StandInManager {
 public:
  explicit StandInManager(xcb_connection_t* c);

  // Takes the screen over, and the windows shown on it where they stand; false when another window
  // manager has it.
  bool start();
  // The requests _NET_SUPPORTED lists besides the client lists, moves and states: any of
  // "_NET_RESTACK_WINDOW", "_NET_REQUEST_FRAME_EXTENTS"; "unstacked" leaves _NET_CLIENT_LIST_STACKING
  // out of the list too, and "nomoveresize" leaves out _NET_MOVERESIZE_WINDOW, whose messages are then
  // ignored.
  void support(const std::vector<std::string>& names);
  // Keeps the window at this frame whatever is asked.
  void keep(xcb_window_t window, int x, int y, int w, int h);
  // Lets a kept window go to this frame and follows its moves again, as a tiling manager floats a window.
  void release(xcb_window_t window, int x, int y, int w, int h);
  // Rolls the window up or down as IceWM does: the client is unmapped inside its frame (or mapped again)
  // while it stays managed, and _NET_WM_STATE says _NET_WM_STATE_SHADED.
  void shade(xcb_window_t window, bool on);
  // Takes no move of the window any more and says nothing of it, as a manager too busy to get to it.
  void mute(xcb_window_t window);
  // Synthetic configure notifications give the client's position plus `pixels` and a border width of
  // `pixels`, as some managers do for clients with a border.
  void skew(int pixels) { skew_ = pixels; }
  // Moves windows at once but resizes them `ms` later, busy meanwhile, as a manager slow to draw a large frame.
  void lag(int ms) { lag_ = ms; }
  // Whether frame-extents requests are answered (by setting the window's _NET_FRAME_EXTENTS).
  void answerExtents(bool on) { answerExtents_ = on; }
  // Drops configure requests of a window it has let go of until that window is mapped again (reporting
  // "dropped <id>"), and tells each window it takes where it stands with a synthetic notification, as
  // IceWM does.
  void dropLost(bool on) { dropLost_ = on; }
  // Holds each window it takes to at least the minimum size its WM_NORMAL_HINTS give, as kwin does.
  void keepMinimum(bool on) { keepMinimum_ = on; }
  // Puts each window it takes from now on in a frame with decorations of these widths, and neither lists
  // nor sets _NET_FRAME_EXTENTS, as ctwm does; all zero goes back to bare frames that tell their extents.
  void decorate(int left, int right, int top, int bottom);
  // Leaves the messages sent to the root (moves, frame-extents requests...) unhandled while on, as a
  // manager far behind on its queue; turned off, it works through them in their order.
  void hold(bool on);
  // Goes on listing the windows it lets go of while on, as a manager far behind on a crowd of windows
  // closing at once; turned off, it lists only the windows it manages.
  void linger(bool on);
  // Handles one event; false when it is none of the manager's.
  bool handle(const xcb_generic_event_t& e);

 private:
  struct Client {
    xcb_window_t window = XCB_NONE, frame = XCB_NONE;
    int x = 0, y = 0, w = 1, h = 1;  // the frame's corner, the client's size
    int left = 0, right = 0, top = 0, bottom = 0;  // its decorations
    bool kept = false;
    bool muted = false;
    int ownUnmaps = 0;  // unmaps of the client the manager made itself, not a withdrawal
  };

  bool decorated() const { return decorations_[0] || decorations_[1] || decorations_[2] || decorations_[3]; }
  xcb_atom_t atom(const char* name);
  Client* find(xcb_window_t window);
  // Frames the window and takes it in; `publish`: lists it at once.
  void manage(xcb_window_t window, bool publish = true);
  void forget(xcb_window_t window);
  void place(Client& client, int x, int y, int w, int h);
  void publishLists();
  void report(const std::string& line);

  xcb_connection_t* c_;
  xcb_window_t root_ = XCB_NONE, check_ = XCB_NONE;
  std::vector<Client> clients_;  // in the order they were mapped, which is also their stacking order
  std::vector<std::string> extra_;
  int skew_ = 0;
  int lag_ = 0;
  bool answerExtents_ = false;
  int decorations_[4] = {0, 0, 0, 0};  // left, right, top, bottom
  bool moveMessages_ = true;  // _NET_MOVERESIZE_WINDOW is listed and followed
  bool dropLost_ = false;
  bool keepMinimum_ = false;
  bool holding_ = false;
  std::vector<xcb_client_message_event_t> held_;
  std::vector<xcb_window_t> lost_;  // let go of, not mapped since
  bool lingerOn_ = false;
  std::vector<xcb_window_t> lingering_;  // let go of and still listed
  bool running_ = false;
};

}  // namespace mosaro::testclient
