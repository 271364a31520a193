// OPL2 FM chip at 388h.
#pragma once
#include "pc/types.h"

namespace pc {

class Machine;

class Opl {
 public:
  explicit Opl(Machine& m);
};

}  // namespace pc
