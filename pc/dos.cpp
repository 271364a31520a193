#include "pc/dos.h"

#include "pc/machine.h"

namespace pc {

Dos::Dos(Machine&) {}

}  // namespace pc
