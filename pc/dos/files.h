// Files on drives: the drives A:, B: and C: as host folders, DOS 8.3 names,
// handles through the current PSP's job file table into the system file
// table, directory search, and every transfer through INT 13h.
#pragma once

#include <string>
#include <string_view>

#include "pc/board.h"
#include "pc/dos/dos.h"

namespace pc {

class DosFiles {
public:
    DosFiles(Board& board, Dos& dos, DriveFolders drives);
    void install();

    // Serves the INT 21h functions of files, directories and drives (0Eh,
    // 19h, 39h-43h, 47h, 4Eh, 4Fh, 56h). Returns false for any other AH.
    bool dispatch(Cpu& cpu);

    // For EXEC: reads a whole file by its DOS path; 0 or a DOS error code.
    // `fullPath` receives the canonical "C:\DIR\NAME.EXT".
    int loadFile(std::string_view dosPath, std::string& bytes, std::string& fullPath);

    // Job file tables of processes.
    void openStandardHandles(uint16_t psp);                 // 0-2 on CON, for the first process
    void inheritHandles(uint16_t parentPsp, uint16_t childPsp);
    void closeProcessHandles(uint16_t psp);

private:
    Board& board_;
    Dos& dos_;
    DriveFolders drives_;
};

}  // namespace pc
