#include "pc/gameport.h"

#include "pc/machine.h"

namespace pc {

GamePort::GamePort(Machine&) {}
void GamePort::set_stick(int, double, double) {}
void GamePort::set_button(int, bool) {}
void GamePort::set_connected(int, bool) {}

}  // namespace pc
