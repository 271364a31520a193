// The paged scroll step: the page drawn now last showed the view two ticks ago, so the picture
// moves by the scroll of both ticks and the cells entering the view are marked for both pages.
#include "game/grasm.h"
#include "sound_sb/s.h"
#include "world/refresh.h"
#include "shell/verdan.h"
#include "world/rinfo.h"

namespace rysa {

void pagedverdanscroll(s16 dx, s16 dy) {
  scrollvp(gamevp, s16(-dx), s16(-dy));
  gamevp->originx = s16(gamevp->originx + dx);
  gamevp->originy = s16(gamevp->originy + dy);
  modverdanscroll(dx, dy, CELL_MARKS);
}

}  // namespace rysa
