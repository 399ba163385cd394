#include "resident/kelva.h"

#include "pc/dos/dos.h"
#include "resident/startup.h"

namespace lexavo {

void registerKelva(pc::Dos& dos) {
    dos.registerProgram(pc::ProgramSpec{"kelva", [](pc::Cpu& cpu) { resident::startKelva(cpu); }});
}

}  // namespace lexavo
