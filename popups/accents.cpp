#include "popups/accents.h"

#include "textmode/bios.h"
#include "textmode/screen.h"

namespace lexavo::popups {

// Read each cycle left to right, its last pair leading back to the plain
// letter. The comments name the forms as code page 860, the Portuguese
// page, draws the bytes; code page 437 draws a's cycle as
// a á à ä â æ å.
const AccentPair accentTable[AccentPairCount] = {
    {97, 160},  {160, 133}, {133, 132}, {132, 131}, {131, 145}, {145, 134}, {134, 97},   // a á à ã â À Á
    {101, 130}, {130, 138}, {138, 137}, {137, 136}, {136, 101},                          // e é è Ê ê
    {105, 161}, {161, 141}, {141, 139}, {139, 140}, {140, 105},                          // i í ì Í Ô
    {111, 162}, {162, 149}, {149, 148}, {148, 147}, {147, 111},                          // o ó ò õ ô
    {117, 163}, {163, 151}, {151, 129}, {129, 150}, {150, 117},                          // u ú ù ü Ú
    {99, 135},  {135, 99},                                                               // c ç
    {110, 164}, {164, 110},                                                              // n ñ
    {115, 225}, {225, 115},                                                              // s ß
    {67, 128},  {128, 67},                                                               // C Ç
    {69, 144},  {144, 69},                                                               // E É
    {78, 165},  {165, 78},                                                               // N Ñ
    {33, 173},  {173, 33},                                                               // ! ¡
    {63, 168},  {168, 63},                                                               // ? ¿
};

uint8_t nextAccent(uint8_t ch) {
    for (const AccentPair& pair : accentTable)
        if (pair.shown == ch) return pair.typed;
    return 0;
}

void cycleAccent(Cpu& cpu, KeyFeed& feed) {
    uint16_t row = 0, column = 0;
    textmode::getCursor(cpu, row, column);
    const uint16_t cell = uint16_t(row * 160 + column * 2);
    // Screen order: in column 0 the cell before is column 79 of the row
    // above; the top left corner has none. A cursor parked off the screen
    // reads nothing either.
    if (cell == 0 || cell > textmode::ScreenBytes) return;
    const uint8_t shown = textmode::screenCharacter(cpu, uint16_t(cell - 2));
    const uint8_t typed = nextAccent(shown);
    if (typed == 0) return;

    // The erase request is whole before typeCount is set: a tick between
    // two of these writes never types the new form before the Backspace.
    // A request the feeder is still working off is replaced.
    feed.backspaceCount = 1;
    feed.deleteCount = 0;
    feed.typeIndex = 0;
    feed.erasing = 1;
    feed.text[0] = typed;
    feed.text[1] = 0;
    feed.typeCount = 1;
}

}  // namespace lexavo::popups
