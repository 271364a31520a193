#include "pc/pit.h"

#include "pc/machine.h"

namespace pc {

Pit::Pit(Machine&) {}

Pit::SpeakerDrive Pit::speaker_drive() const { return {}; }

}  // namespace pc
