/*
 * Turns an X key press into a virtual-key code and the Windows-1252 character it types.
 * translatekey reads the code from the base keysym through virtualkey, then lets Ctrl and Alt
 * decide whether a character comes from that code, from the modified keysym through character, or
 * not at all. Both lookups try contiguous keysym ranges by arithmetic and use constant tables for
 * the rest. Nothing is remembered between calls, so keys may be translated in whatever order they
 * come.
 */
#include "platform/win/keys.h"

#include "platform/text/charset.h"
#include "platform/win/win.h"

// The keysym groups whose names the tables below use.
#define XK_MISCELLANY
#define XK_XKB_KEYS
#define XK_LATIN1
#define XK_LATIN2
#define XK_LATIN9
#define XK_PUBLISHING
#define XK_CURRENCY
#include <X11/keysymdef.h>

namespace plat::win::detail {

namespace {

// One lookup pair for both tables below. In vktable the second member is a virtual-key code, but
// in cp1252syms it is a character byte.
struct keymap {
    unsigned long sym;
    int vk;
};

// Searched with the unmodified keysym, so punctuation appears only in its unshifted form:
// semicolon is here, colon is not. Several keysyms may share a code, as left and right Shift do,
// but a keysym listed twice would only ever yield its first entry.
constexpr keymap vktable[] = {
    {XK_BackSpace, vk::back},
    {XK_Tab, vk::tab},
    {XK_ISO_Left_Tab, vk::tab},
    {XK_Return, vk::enter},
    {XK_KP_Enter, vk::enter},
    {XK_Pause, vk::pause},
    {XK_Scroll_Lock, vk::scroll},
    {XK_Escape, vk::escape},
    {XK_Caps_Lock, vk::capital},
    {XK_Num_Lock, vk::numlock},
    {XK_space, vk::space},
    {XK_KP_Space, vk::space},
    {XK_Prior, vk::prior},
    {XK_Next, vk::next},
    {XK_End, vk::end},
    {XK_Home, vk::home},
    {XK_Left, vk::left},
    {XK_Up, vk::up},
    {XK_Right, vk::right},
    {XK_Down, vk::down},
    {XK_Insert, vk::insert},
    {XK_Delete, vk::del},
    {XK_Menu, vk::apps},
    {XK_KP_Prior, vk::prior},
    {XK_KP_Next, vk::next},
    {XK_KP_End, vk::end},
    {XK_KP_Home, vk::home},
    {XK_KP_Left, vk::left},
    {XK_KP_Up, vk::up},
    {XK_KP_Right, vk::right},
    {XK_KP_Down, vk::down},
    {XK_KP_Begin, vk::clear},
    {XK_KP_Insert, vk::insert},
    {XK_KP_Delete, vk::del},
    {XK_KP_Multiply, vk::multiply},
    {XK_KP_Add, vk::add},
    {XK_KP_Subtract, vk::subtract},
    {XK_KP_Decimal, vk::decimal},
    {XK_KP_Divide, vk::divide},
    {XK_Shift_L, vk::shift},
    {XK_Shift_R, vk::shift},
    {XK_Control_L, vk::control},
    {XK_Control_R, vk::control},
    {XK_Alt_L, vk::menu},
    {XK_Alt_R, vk::menu},
    {XK_Meta_L, vk::menu},
    {XK_Meta_R, vk::menu},
    {XK_ISO_Level3_Shift, vk::menu},
    {XK_Super_L, vk::lwin},
    {XK_Super_R, vk::rwin},
    // The punctuation keys of a US layout.
    {XK_semicolon, 186},
    {XK_equal, 187},
    {XK_comma, 188},
    {XK_minus, 189},
    {XK_period, 190},
    {XK_slash, 191},
    {XK_grave, 192},
    {XK_bracketleft, 219},
    {XK_backslash, 220},
    {XK_bracketright, 221},
    {XK_apostrophe, 222},
    {XK_less, 226},
};

// Keysyms outside Latin-1 that name characters of the Windows-1252 high range.
constexpr keymap cp1252syms[] = {
    {XK_EuroSign, 0x80},
    {XK_singlelowquotemark, 0x82},
    {XK_doublelowquotemark, 0x84},
    {XK_ellipsis, 0x85},
    {XK_dagger, 0x86},
    {XK_doubledagger, 0x87},
    {XK_permille, 0x89},
    {XK_Scaron, 0x8A},
    {XK_OE, 0x8C},
    {XK_Zcaron, 0x8E},
    {XK_leftsinglequotemark, 0x91},
    {XK_rightsinglequotemark, 0x92},
    {XK_leftdoublequotemark, 0x93},
    {XK_rightdoublequotemark, 0x94},
    {XK_enfilledcircbullet, 0x95},
    {XK_endash, 0x96},
    {XK_emdash, 0x97},
    {XK_trademark, 0x99},
    {XK_scaron, 0x9A},
    {XK_oe, 0x9C},
    {XK_zcaron, 0x9E},
    {XK_Ydiaeresis, 0x9F},
};

// Both letter cases give the capital's code: XK_c is 2 past XK_a, so it becomes 'A' + 2 = 67, as
// XK_C does. A keysym found in neither the ranges nor the table gives 0.
int virtualkey(unsigned long sym) {
    if (sym >= XK_a && sym <= XK_z) return static_cast<int>(sym - XK_a) + 'A';
    if (sym >= XK_A && sym <= XK_Z) return static_cast<int>(sym - XK_A) + 'A';
    if (sym >= XK_0 && sym <= XK_9) return static_cast<int>(sym - XK_0) + '0';
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<int>(sym - XK_KP_0) + vk::numpad0;
    if (sym >= XK_F1 && sym <= XK_F24) return static_cast<int>(sym - XK_F1) + vk::f1;
    for (const auto& m : vktable)
        if (m.sym == sym) return m.vk;
    return 0;
}

// The character a keysym types, before the modifiers are looked at.
int character(unsigned long sym) {
    // Most of these keysyms lie far above the character range (XK_Return is 0xFF0D), so the range
    // tests below would miss them and the key would type nothing.
    switch (sym) {
    case XK_BackSpace:
        return 8;
    case XK_Tab:
    case XK_ISO_Left_Tab:
        return 9;
    case XK_Return:
    case XK_KP_Enter:
        return 13;
    case XK_Escape:
        return 27;
    case XK_KP_Space:
        return ' ';
    case XK_KP_Multiply:
        return '*';
    case XK_KP_Add:
        return '+';
    case XK_KP_Subtract:
        return '-';
    case XK_KP_Decimal:
        return '.';
    case XK_KP_Divide:
        return '/';
    default:
        break;
    }
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<int>(sym - XK_KP_0) + '0';
    // Latin-1 keysyms equal their character codes, so 0xE9 passes through as 233. The gap from
    // 0x7F to 0x9F holds no such keysyms.
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return static_cast<int>(sym);
    if ((sym & 0xFF000000UL) == 0x01000000UL) { // a keysym that carries its Unicode code point
        const int c = unicodetocp1252(static_cast<uint32_t>(sym & 0x00FFFFFFUL));
        // Drops control characters as well as the -1 of a failed conversion. 0x010020AC carries
        // U+20AC and gives 0x80, while 0x01000009 gives -1 rather than a tab.
        return c >= 0x20 ? c : -1;
    }
    // Older named keysyms such as XK_EuroSign lack the 0x01000000 mark, so only this table finds
    // them.
    for (const auto& m : cp1252syms)
        if (m.sym == sym) return m.vk;
    return -1;
}

} // namespace

// Shift+1 on a US layout arrives as XK_1 and XK_exclam and gives code 49 with character 33. A sym
// of 0 is not replaced by basesym here: outside the Ctrl branch it types nothing, so a caller
// without a modified keysym must pass basesym twice.
keyinfo translatekey(unsigned long basesym, unsigned long sym, uint8_t shift) {
    keyinfo k;
    k.vk = virtualkey(basesym);
    const bool ctrl = (shift & ssctrl) != 0, alt = (shift & ssalt) != 0;
    // Works from the virtual key and ignores sym, so Ctrl+C and Ctrl+Shift+C both give 67 - 65 + 1
    // = 3. Other keys, such as Ctrl+5, keep their code but leave ch at -1.
    if (ctrl && !alt) {
        // Control characters: Ctrl+letter 1..26; Ctrl+Enter line feed; Ctrl+Back delete.
        if (k.vk >= 'A' && k.vk <= 'Z')
            k.ch = k.vk - 'A' + 1;
        else if (k.vk == vk::enter)
            k.ch = 10;
        else if (k.vk == vk::back)
            k.ch = 127;
        else if (k.vk == vk::escape)
            k.ch = 27;
        return k;
    }
    if (alt && !ctrl) return k; // Alt+key is a menu accelerator, not typing
    k.ch = character(sym);      // plain typing, and Ctrl+Alt (AltGr) characters
    return k;
}

} // namespace plat::win::detail
