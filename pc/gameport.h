// Game port 201h.
#pragma once
#include "pc/types.h"

namespace pc {

class Machine;

class GamePort {
 public:
  explicit GamePort(Machine& m);
};

}  // namespace pc
