#include "pc/gameport.h"

#include "pc/machine.h"

namespace pc {

GamePort::GamePort(Machine&) {}

}  // namespace pc
