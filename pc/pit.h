// Timer 8253/8254 (ports 40h-43h) and port 61h.
#pragma once
#include "pc/types.h"

namespace pc {

class Machine;

class Pit {
 public:
  explicit Pit(Machine& m);
};

}  // namespace pc
