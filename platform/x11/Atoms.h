/*
 * Keeps the X11 atom names in one list, MOSARO_X11_ATOMS, which calls the macro it is given once
 * for each name. The enum below is made from that list, and other expansions, such as a table of
 * name strings made with the # operator, come out in the same order. An enumerator can then serve
 * as an index into such a table. To add an atom, add one X(...) line; lines before the last need
 * their trailing backslash.
 */
#pragma once

// The atoms the backend uses, interned together once per connection.
#define MOSARO_X11_ATOMS(X)             \
  X(UTF8_STRING)                        \
  X(COMPOUND_TEXT)                      \
  X(WM_PROTOCOLS)                       \
  X(WM_DELETE_WINDOW)                   \
  X(WM_STATE)                           \
  X(WM_CHANGE_STATE)                    \
  X(_NET_SUPPORTED)                     \
  X(_NET_SUPPORTING_WM_CHECK)           \
  X(_NET_CLIENT_LIST)                   \
  X(_NET_CLIENT_LIST_STACKING)          \
  X(_NET_ACTIVE_WINDOW)                 \
  X(_NET_CLOSE_WINDOW)                  \
  X(_NET_WM_NAME)                       \
  X(_NET_WM_VISIBLE_NAME)               \
  X(_NET_WM_PID)                        \
  X(_NET_WM_DESKTOP)                    \
  X(_NET_WM_WINDOW_TYPE)                \
  X(_NET_WM_WINDOW_TYPE_NORMAL)         \
  X(_NET_WM_WINDOW_TYPE_DIALOG)         \
  X(_NET_WM_WINDOW_TYPE_UTILITY)        \
  X(_NET_WM_WINDOW_TYPE_SPLASH)         \
  X(_NET_WM_WINDOW_TYPE_TOOLBAR)        \
  X(_NET_WM_WINDOW_TYPE_MENU)           \
  X(_NET_WM_WINDOW_TYPE_DOCK)           \
  X(_NET_WM_WINDOW_TYPE_DESKTOP)        \
  X(_NET_WM_WINDOW_TYPE_NOTIFICATION)   \
  X(_NET_WM_WINDOW_TYPE_DROPDOWN_MENU)  \
  X(_NET_WM_WINDOW_TYPE_POPUP_MENU)     \
  X(_NET_WM_WINDOW_TYPE_TOOLTIP)        \
  X(_NET_WM_WINDOW_TYPE_COMBO)          \
  X(_NET_WM_WINDOW_TYPE_DND)            \
  X(_NET_WM_STATE)                      \
  X(_NET_WM_STATE_MAXIMIZED_VERT)       \
  X(_NET_WM_STATE_MAXIMIZED_HORZ)       \
  X(_NET_WM_STATE_HIDDEN)               \
  X(_NET_WM_STATE_FULLSCREEN)           \
  X(_NET_WM_STATE_MODAL)                \
  X(_NET_WM_STATE_STICKY)               \
  X(_NET_WM_STATE_SKIP_TASKBAR)         \
  X(_NET_WM_STATE_SKIP_PAGER)           \
  X(_NET_WM_STATE_ABOVE)                \
  X(_NET_WM_STATE_SHADED)               \
  X(_NET_FRAME_EXTENTS)                 \
  X(_GTK_FRAME_EXTENTS)                 \
  X(_NET_MOVERESIZE_WINDOW)             \
  X(_NET_REQUEST_FRAME_EXTENTS)         \
  X(_NET_RESTACK_WINDOW)                \
  X(_NET_NUMBER_OF_DESKTOPS)            \
  X(_NET_CURRENT_DESKTOP)               \
  X(_NET_DESKTOP_NAMES)                 \
  X(_NET_WORKAREA)                      \
  X(_NET_WM_STRUT)                      \
  X(_NET_WM_STRUT_PARTIAL)              \
  X(_GTK_APPLICATION_ID)                \
  X(_KDE_NET_WM_DESKTOP_FILE)           \
  X(EDID)

namespace mosaro::platform::x11 {

// A position in the list and not the number the X server gives the atom: UTF8_STRING is 0 and
// COMPOUND_TEXT is 1 here, while the server's numbers are known only after interning. As a scoped
// enum it needs a cast to int before it can index an array.
enum class Atom : int {
#define MOSARO_X11_ATOM_ENUM(name) name,
  // Expands to the names, each with a comma, so that Count lands after the last and equals the
  // number of atoms. Nothing may be put before this line without shifting the indexes.
  MOSARO_X11_ATOMS(MOSARO_X11_ATOM_ENUM)
#undef MOSARO_X11_ATOM_ENUM
      Count
};

}  // namespace mosaro::platform::x11
