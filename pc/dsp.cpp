#include "pc/dsp.h"

#include "pc/machine.h"

namespace pc {

Dsp::Dsp(Machine&) {}

}  // namespace pc
