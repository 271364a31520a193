#include "pc/speaker.h"

#include "pc/machine.h"

namespace pc {

Speaker::Speaker(Machine&) {}
void Speaker::drive_changed(Ticks) {}

}  // namespace pc
