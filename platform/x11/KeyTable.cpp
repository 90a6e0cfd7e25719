/*
 * Translates keys and modifier flags between Mac and X11 numbering. Key lookups in both directions
 * scan one constant table, which ties a Mac key code to a keysym and an evdev position; modifier
 * flags are translated bit by bit. There is no changing state, so the functions can be called from
 * any thread and in any order.
 */
#include "platform/x11/KeyTable.h"

#include <X11/keysym.h>

#include <array>

namespace mosaro::platform::x11 {

namespace {

// Mac key code, the symbol of a US layout, the key's evdev position.
constexpr KeyCap keys[] = {
    {0x00, XK_a, 30},          {0x01, XK_s, 31},           {0x02, XK_d, 32},          {0x03, XK_f, 33},
    {0x04, XK_h, 35},          {0x05, XK_g, 34},           {0x06, XK_z, 44},          {0x07, XK_x, 45},
    {0x08, XK_c, 46},          {0x09, XK_v, 47},           {0x0B, XK_b, 48},          {0x0C, XK_q, 16},
    {0x0D, XK_w, 17},          {0x0E, XK_e, 18},           {0x0F, XK_r, 19},          {0x10, XK_y, 21},
    {0x11, XK_t, 20},          {0x12, XK_1, 2},            {0x13, XK_2, 3},           {0x14, XK_3, 4},
    {0x15, XK_4, 5},           {0x16, XK_6, 7},            {0x17, XK_5, 6},           {0x18, XK_equal, 13},
    {0x19, XK_9, 10},          {0x1A, XK_7, 8},            {0x1B, XK_minus, 12},      {0x1C, XK_8, 9},
    {0x1D, XK_0, 11},          {0x1E, XK_bracketright, 27}, {0x1F, XK_o, 24},         {0x20, XK_u, 22},
    {0x21, XK_bracketleft, 26}, {0x22, XK_i, 23},          {0x23, XK_p, 25},          {0x24, XK_Return, 28},
    {0x25, XK_l, 38},          {0x26, XK_j, 36},           {0x27, XK_apostrophe, 40}, {0x28, XK_k, 37},
    {0x29, XK_semicolon, 39},  {0x2A, XK_backslash, 43},   {0x2B, XK_comma, 51},      {0x2C, XK_slash, 53},
    {0x2D, XK_n, 49},          {0x2E, XK_m, 50},           {0x2F, XK_period, 52},     {0x30, XK_Tab, 15},
    {0x31, XK_space, 57},      {0x32, XK_grave, 41},       {0x33, XK_BackSpace, 14},  {0x35, XK_Escape, 1},
    {0x41, XK_KP_Decimal, 83}, {0x43, XK_KP_Multiply, 55}, {0x45, XK_KP_Add, 78},     {0x47, XK_Clear, 69},
    {0x4B, XK_KP_Divide, 98},  {0x4C, XK_KP_Enter, 96},    {0x4E, XK_KP_Subtract, 74}, {0x51, XK_KP_Equal, 117},
    {0x52, XK_KP_0, 82},       {0x53, XK_KP_1, 79},        {0x54, XK_KP_2, 80},       {0x55, XK_KP_3, 81},
    {0x56, XK_KP_4, 75},       {0x57, XK_KP_5, 76},        {0x58, XK_KP_6, 77},       {0x59, XK_KP_7, 71},
    {0x5B, XK_KP_8, 72},       {0x5C, XK_KP_9, 73},        {0x7A, XK_F1, 59},         {0x78, XK_F2, 60},
    {0x63, XK_F3, 61},         {0x76, XK_F4, 62},          {0x60, XK_F5, 63},         {0x61, XK_F6, 64},
    {0x62, XK_F7, 65},         {0x64, XK_F8, 66},          {0x65, XK_F9, 67},         {0x6D, XK_F10, 68},
    {0x67, XK_F11, 87},        {0x6F, XK_F12, 88},         {0x69, XK_F13, 183},       {0x6B, XK_F14, 184},
    {0x71, XK_F15, 185},       {0x6A, XK_F16, 186},        {0x40, XK_F17, 187},       {0x4F, XK_F18, 188},
    {0x50, XK_F19, 189},       {0x5A, XK_F20, 190},        {0x72, XK_Insert, 110},    {0x73, XK_Home, 102},
    {0x74, XK_Prior, 104},     {0x75, XK_Delete, 111},     {0x77, XK_End, 107},       {0x79, XK_Next, 109},
    {0x7B, XK_Left, 105},      {0x7C, XK_Right, 106},      {0x7D, XK_Down, 108},      {0x7E, XK_Up, 103},
};

// Modifiers are listed by flag, not by Mac key code, so keyForMacCode does not find them. Each
// flag is represented by its left-hand key. Caps Lock has no entry, although the mask conversions
// below do carry it.
constexpr ModifierKey modifiers[] = {
    {macflags::control, XK_Control_L, 29},
    {macflags::shift, XK_Shift_L, 42},
    {macflags::option, XK_Alt_L, 56},
    {macflags::command, XK_Super_L, 125},
};

}  // namespace

// A linear scan over the table; a code it does not list, such as 0x0A, gives nothing. The result
// is a copy, so the caller depends on no table storage.
std::optional<KeyCap> keyForMacCode(std::uint16_t macCode) {
  for (const auto& k : keys)
    if (k.macCode == macCode) return k;
  return std::nullopt;
}

// Goes from symbol to key by the US layout of the table, whatever layout is active. Keypad symbols
// stay apart from the main keys: XK_1 gives 0x12 and XK_KP_1 gives 0x53.
std::optional<std::uint16_t> macCodeForKeysym(std::uint32_t keysym) {
  // The table holds letters in lower case only, so XK_Q becomes XK_q and gives 0x0C. Other shifted
  // symbols are not folded: XK_exclam finds nothing, although it shares a key with XK_1.
  if (keysym >= XK_A && keysym <= XK_Z) keysym += XK_a - XK_A;
  for (const auto& k : keys)
    if (k.keysym == keysym) return k.macCode;
  return std::nullopt;
}

// Option becomes mod1 and Command mod4, the usual places of Alt and Super in X. Shift with Command
// gives shift | mod4; flags other than these five are dropped.
std::uint16_t xModifiersFromMac(std::uint64_t flags) {
  std::uint16_t mask = 0;
  if (flags & macflags::shift) mask |= xmods::shift;
  if (flags & macflags::control) mask |= xmods::control;
  if (flags & macflags::option) mask |= xmods::mod1;
  if (flags & macflags::command) mask |= xmods::mod4;
  if (flags & macflags::capsLock) mask |= xmods::lock;
  return mask;
}

// The reverse of xModifiersFromMac for the same five modifiers. Other bits of an X state, such as
// held pointer buttons, are ignored, so the state of an event can be passed in unmasked.
std::uint64_t macFlagsFromX(std::uint16_t state) {
  std::uint64_t flags = 0;
  if (state & xmods::shift) flags |= macflags::shift;
  if (state & xmods::control) flags |= macflags::control;
  if (state & xmods::mod1) flags |= macflags::option;
  if (state & xmods::mod4) flags |= macflags::command;
  if (state & xmods::lock) flags |= macflags::capsLock;
  return flags;
}

// The span points at the constant array, so it stays valid for the whole run and nothing is
// copied.
std::span<const ModifierKey> modifierKeys() { return modifiers; }

}  // namespace mosaro::platform::x11
