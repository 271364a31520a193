#include "pc/pit.h"

#include "pc/machine.h"

namespace pc {

Pit::Pit(Machine&) {}

}  // namespace pc
