// The globals of the sound interface and text_get, the same in both sound builds.
#include "game/sound.h"
#include "pc/dos.h"
#include "sound/library_file.h"

namespace rysa {

s16 soundf = 1;
s16 vocflag = 1;
s16 musicflag = 1;
char* textmsg = nullptr;
s16 textmsglen = 0;
const pc::FarWordPtr myclock{0x40, 0x6C};

void text_get(s16 n) {
  textmsg = nullptr;
  // Text numbers outside the table name no text.
  if (n < 0 || n >= vcl::kTexts || textlen[n] <= 0) return;
  textmsglen = textlen[n];
  textmsg = static_cast<char*>(pc::dos_alloc(u32(textmsglen)));
  if (textmsg == nullptr) return;
  if (read_at(textposn[n], textmsg, u16(textmsglen)) != textmsglen) {
    pc::dos_free(textmsg);
    textmsg = nullptr;
  }
}

}  // namespace rysa
