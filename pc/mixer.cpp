#include "pc/mixer.h"

#include "pc/machine.h"

namespace pc {

Mixer::Mixer(Machine&) {}

}  // namespace pc
