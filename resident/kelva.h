// The kelva program of the virtual PC: registers "kelva" with DOS, so a
// program file naming it (c:\kelva\kelva.exe) runs start-up.
#pragma once

namespace pc {
class Dos;
}

namespace lexavo {

void registerKelva(pc::Dos& dos);

}  // namespace lexavo
