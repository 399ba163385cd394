#include "pc/bios/bios.h"

namespace pc {

void Bios::install() {}

}  // namespace pc
