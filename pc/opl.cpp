#include "pc/opl.h"

#include "pc/machine.h"

namespace pc {

Opl::Opl(Machine&) {}

}  // namespace pc
