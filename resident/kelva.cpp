#include "resident/kelva.h"

#include "pc/dos/dos.h"
#include "resident/startup.h"
#include "textmode/program.h"

namespace lexavo {

void registerKelva(pc::Dos& dos) {
    dos.registerProgram(pc::ProgramSpec{"kelva", [](pc::Cpu& cpu) {
        textmode::runOnOwnStack(cpu, resident::StackTopOffset, resident::startKelva);
    }});
}

}  // namespace lexavo
