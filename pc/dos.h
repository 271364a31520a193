// DOS services: files, memory, Ctrl-Break, program exit.
#pragma once
#include "pc/types.h"

namespace pc {

class Machine;

class Dos {
 public:
  explicit Dos(Machine& m);
};

}  // namespace pc
