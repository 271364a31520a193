#include "pc/speaker.h"

#include "pc/machine.h"

namespace pc {

Speaker::Speaker(Machine&) {}

}  // namespace pc
