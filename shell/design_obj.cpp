// The level editor's object menu: adding, deleting, copying, moving and modifying objects and
// their texts; and the small helpers the editor's parts share.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

#include "game/gamectrl.h"
#include "game/grl.h"
#include "game/shm.h"
#include "game/win.h"
#include "pc/dos.h"
#include "shell/design.h"
#include "shell/verdan.h"
#include "world/refresh.h"
#include "world/rman.h"

namespace rysa {

// An index into objs, not a copy of the object: K sets it, and O and P then act on whatever object
// holds that slot at the time. Until K is used it names object 0.
s16 copyobj = 0;

namespace {

constexpr s16 kFieldX = 30;
constexpr s16 kFieldMax = 12;
// Longest text that can be edited; edit_text sizes its buffer from this and turns longer texts
// away.
constexpr s16 kTextMax = 63;
constexpr s16 kFont1 = 1;

// std::to_chars writes no terminator, so the zeroed buffer supplies it. The longest value, -32768,
// takes six characters of the seven offered.
void print_number(s16 y, s16 v) {
  char buf[8] = {};
  std::to_chars(buf, buf + 7, int(v));
  wprint(statvp, kFieldX, y, kDesignFont, buf);
}

// The last object in table order standing exactly at (x, y); -1 for none.
s16 object_at(s16 x, s16 y) {
  // The scan runs to the end instead of stopping at the first match, so of several objects on one
  // spot the later slot wins.
  s16 found = -1;
  for (s16 o = 0; o < numobjs; ++o)
    if (objs[o].x == x && objs[o].y == y) found = o;
  return found;
}

// The marked slot may have been killed or may lie beyond numobjs since K was pressed, so O and P
// check it here on each use.
bool copy_usable() { return copyobj >= 0 && copyobj < numobjs && objs[copyobj].kind != KILLME; }

// A heap copy of a text, owned by the object that takes it; nullptr without memory.
char* text_copy(const char* text) {
  const std::size_t n = std::strlen(text);
  char* block = static_cast<char*>(pc::dos_alloc(u32(n + 1)));
  if (block != nullptr) std::memcpy(block, text, n + 1);
  return block;
}

// A number field: the value is the default; an empty answer keeps it.
void edit_number(s16 n, s16 y, s16& field) {
  // Redraws the panel first, so the answer to the previous field is already visible while this one
  // is typed.
  printobjinfo(n);
  char buf[kDesignBufBytes] = {};
  std::to_chars(buf, buf + 7, int(field));
  winput(statvp, kFieldX, y, kDesignFont, buf, kFieldMax);
  if (buf[0] != 0) field = number_of(buf);
}

// The typed name is put in upper case and looked up in kindname; a name that matches nothing
// leaves the kind as it was.
void edit_kind(s16 n) {
  printobjinfo(n);
  char buf[kDesignBufBytes] = {};
  const s8 kind = objs[n].kind;
  if (kind >= 0 && kind < NUM_KINDS) std::strncpy(buf, kindname[kind], kFieldMax);
  winput(statvp, kFieldX, 0, kDesignFont, buf, kFieldMax);
  for (char* p = buf; *p; ++p) *p = char(upcase(u8(*p)));
  for (s16 k = 0; k < NUM_KINDS; ++k)
    if (std::strcmp(kindname[k], buf) == 0) objs[n].kind = s8(k);
}

// The text is typed where it stands on the board, in its own colours.
void edit_text(s16 n) {
  printobjinfo(n);
  objtype& obj = objs[n];
  // Checked before the strcpy below, which would otherwise run past the buffer.
  if (obj.text != nullptr && std::strlen(obj.text) > std::size_t(kTextMax)) {
    // Too long to edit in place: the text stays as it is.
    designmsg("LONG TEXT");
    return;
  }
  char buf[kTextMax + 2] = {};
  if (obj.text != nullptr) std::strcpy(buf, obj.text);
  // For text objects xd and yd serve as the two font colours, which is why edit_object asks for
  // them before the text.
  fontcolor(gamevp, obj.xd, obj.yd);
  winput(gamevp, obj.x, obj.y, obj.kind == TEXT8 ? kFont1 : kDesignFont, buf, kTextMax);
  // The new block is obtained before the old one is freed, so running out of memory leaves the
  // object with its old text.
  char* text = text_copy(buf);
  if (text == nullptr) {
    designmsg("NO MEMORY");
    return;
  }
  pc::dos_free(obj.text);
  obj.text = text;
  // Called once the new text is in place, after edit_object has set xl and yl from the kind alone.
  setobjsize(n);
}

// The kind comes first because the size, the text step and the shape table below all follow from
// it.
s16 edit_object(s16 n) {
  edit_kind(n);
  edit_number(n, 6, objs[n].stat);
  edit_number(n, 12, objs[n].xd);
  edit_number(n, 18, objs[n].yd);
  edit_number(n, 24, objs[n].cnt);
  objs[n].xl = kindxl[objs[n].kind];
  objs[n].yl = kindyl[objs[n].kind];
  if (kindflags[objs[n].kind] & KF_TEXT) edit_text(n);
  printobjinfo(n);
  const s16 table = kindtable[objs[n].kind];
  // A newly chosen kind may use a shape table that is not loaded yet; 0 means the kind asks for
  // none.
  if (table != 0) {
    shm_want[table] = 1;
    shm_do();
  }
  return 1;
}

s16 paste_copy(s16 px, s16 py) {
  if (!copy_usable()) {
    designmsg("NO COPY");
    return 0;
  }
  // addobj reports a full table with 0, so slot 0 is never taken as a new object.
  const s16 n = addobj(objs[copyobj].kind, px, py);
  if (n == 0) {
    designmsg("TABLE FULL");
    return 0;
  }
  // The assignment copies every field, including the source's position and its text pointer. The
  // position is put back at once, and the text gets its own block below, because two objects
  // sharing one block would both free it.
  objs[n] = objs[copyobj];
  objs[n].x = px;
  objs[n].y = py;
  if (objs[n].text != nullptr) {
    objs[n].text = text_copy(objs[copyobj].text);
    if (objs[n].text == nullptr) {
      // The text pointer is already null here, so killing the new object cannot touch the source's
      // text. The result is still 1.
      killobj(n);
      designmsg("NO MEMORY");
    }
  }
  return 1;
}

}  // namespace

s16 number_of(const char* text) {
  const char* p = text;
  while (*p == ' ') ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  u16 v = 0;
  // Each step wraps at 16 bits: "70000" gives 70000 - 65536 = 4464, and "40000" comes back as
  // -25536. Reading stops at the first character that is not a digit.
  for (; *p >= '0' && *p <= '9'; ++p) v = u16(v * 10 + u16(*p - '0'));
  return s16(negative ? u16(0 - v) : v);
}

bool plain_board_name(const char* name) {
  const std::string_view s(name);
  // Splits at the first dot: "map.ry1" gives "map" and "ry1". A second dot stays in the extension,
  // where the character test refuses it.
  const std::size_t dot = s.find('.');
  const std::string_view base = s.substr(0, dot);
  const std::string_view ext = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  // Colon, slash and backslash are not in the list, which is what keeps drives and folders out.
  const auto fits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) {
      return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
             std::strchr("!#$%&'()-@^_{}~", c) != nullptr;
    });
  };
  if (!fits(base) || !fits(ext)) return false;
  // Only the part before the dot is compared, so "con.ry1" is refused like "CON". The length test
  // above guarantees that the name and its terminator fit.
  char head[9] = {};
  for (std::size_t i = 0; i < base.size(); ++i) head[i] = char(upcase(u8(base[i])));
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CLOCK$", "COM1", "COM2", "COM3",
                             "COM4", "LPT1", "LPT2", "LPT3"})
    if (std::strcmp(head, device) == 0) return false;
  return true;
}

void printobjinfo(s16 n) {
  const objtype& obj = objs[n];
  const s8 kind = obj.kind;
  // Guards the kindname and kindflags lookups; a kind outside the table is shown as "?".
  const bool known = kind >= 0 && kind < NUM_KINDS;
  // The trailing blanks cover the value column, so a shorter new value leaves no remains of the
  // old one.
  wprint(statvp, 0, 0, kDesignFont, "kind:            ");
  wprint(statvp, kFieldX, 0, kDesignFont, known ? kindname[kind] : "?");
  wprint(statvp, 0, 6, kDesignFont, "stat:            ");
  print_number(6, obj.stat);
  wprint(statvp, 0, 12, kDesignFont, "  xd:            ");
  print_number(12, obj.xd);
  wprint(statvp, 0, 18, kDesignFont, "  yd:            ");
  print_number(18, obj.yd);
  wprint(statvp, 0, 24, kDesignFont, " cnt:            ");
  print_number(24, obj.cnt);
  if (known && (kindflags[kind] & KF_TEXT)) wprint(statvp, 0, 30, kDesignFont, "Text Inside");
}

s16 objdesign(s16 column, s16 row) {
  // Cells are 16 pixels wide and high: with disy 0, column 3 and row 2 give (48, 32). An object is
  // found only if it stands exactly on that point.
  const s16 px = s16(16 * column);
  const s16 py = s16(16 * row + disy);
  const s16 sel = object_at(px, py);
  const bool known = sel >= 0 && objs[sel].kind >= 0 && objs[sel].kind < NUM_KINDS;

  clearvp(statvp);
  wprint(statvp, 0, 0, kDesignFont, "obj:Add Oov");
  wprint(statvp, 0, 6, kDesignFont, " Del Paste");
  wprint(statvp, 0, 12, kDesignFont, " Kopy Mod");
  wprint(statvp, 0, 18, kDesignFont, "Kind:");
  wprint(statvp, kFieldX, 18, kDesignFont, known ? kindname[objs[sel].kind] : "NONE");

  key = upcase(s16(wgetkey(statvp, 0, 24, kDesignFont)));
  clearvp(statvp);
  switch (key) {
    case 'A': {
      // The object starts as KILLME and gets its real kind in edit_object; if no valid name is
      // typed it stays KILLME.
      const s16 n = addobj(KILLME, px, py);
      if (n == 0) {
        designmsg("TABLE FULL");
        return 0;
      }
      return edit_object(n);
    }
    case 'D':
      // Object 0 can be marked or modified but not deleted. The result is 1 even when nothing was
      // removed.
      if (sel > 0) killobj(sel);
      return 1;
    case 'K':
      if (sel >= 0) copyobj = sel;
      return 0;
    case 'M':
      return sel >= 0 ? edit_object(sel) : 0;
    case 'O':
      if (!copy_usable()) {
        designmsg("NO COPY");
        return 0;
      }
      // Moves the marked object itself, not a duplicate, so its text block stays with it.
      objs[copyobj].x = px;
      objs[copyobj].y = py;
      drawboard();
      return 1;
    case 'P':
      return paste_copy(px, py);
    default:
      return 0;
  }
}

}  // namespace rysa
