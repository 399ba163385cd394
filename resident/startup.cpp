#include "resident/startup.h"

#include <cstring>

#include "resident/key_feeder.h"
#include "resident/residency.h"
#include "textmode/bios.h"
#include "textmode/dos.h"
#include "textmode/program.h"

namespace lexavo::resident {

using dictionary::DictionaryFile;
using dictionary::DictionaryPaths;
using dictionary::PathBytes;

namespace {

constexpr char DefaultDirectory[] = "c:\\kelva";
// Name k ends up in paths.path[k], so reordering this list changes which file each slot names.
constexpr const char* FileNames[dictionary::DictionaryFileCount] = {
    "poreng.ndx", "poreng.rec", "poreng.sfx", "poreng.sbs", "poreng.hlp", "poreng.grm", "poreng.kys",
};
// Each name is six letters, a dot and three letters. The copy takes exactly this many bytes, so a
// longer name would be cut.
constexpr uint16_t FileNameLength = 10;

constexpr const char* MissingDictionaryMessage[] = {
    "\n",
    " Cannot find the bilingual dictionary files! \n\n",
    " Please type \"kelva\" followed by the path\n",
    " to where your bilingual dictionary files\n",
    " ( DanEng.ndx, DanEng.sfx, DanEng.rec,\n",
    "   DanEng.sbs & DanEng.hlp ) are located.\n\n",
    " If, for example, you have copied the dictionary\n",
    " files into a dicrectory on your hard disk\n",
    " called c:\\MyDir then you need to type:\n",
    "     kelva  c:\\MyDir\\  <Return>\n\n",
    " If for some reason the bilinguial dictionary files   \n",
    " have been destroyed then you must run the \"install.exe\"\n",
    " program again in order to re-install Lexavo.\n\n",
};

constexpr const char* Banner[] = {
    "\n  LEXAVO - PORTUGUESE EDITION\n",
    "             version 3.0\n\n",
    " Portuguese-English pop-up translator and spell checker.\n",
    " It works inside your text-mode programs: hold the\n",
    " hotkeys below wherever the cursor stands on a word.\n\n",
};

// The whole word must match, case included. A missing argument is the empty text and so matches no
// option.
int equals(const uint8_t* word, const char* option) {
    return std::strcmp(reinterpret_cast<const char*>(word), option) == 0;
}

int isBlank(uint8_t ch) { return ch == ' ' || ch == '\t'; }

}  // namespace

CommandArguments splitArguments(uint8_t* tail) {
    static constexpr uint8_t Empty[1] = {0};
    CommandArguments arguments{{Empty, Empty, Empty, Empty}};
    uint16_t i = 0;
    for (int n = 0; n < CommandArgumentCount; ++n) {
        while (isBlank(tail[i])) ++i;
        if (tail[i] == 0) break;
        arguments.word[n] = tail + i;
        while (tail[i] != 0 && !isBlank(tail[i])) ++i;
        if (tail[i] == 0) break;
        tail[i++] = 0;
    }
    return arguments;
}

int applyCommandLine(const CommandArguments& arguments, Settings& settings, DictionaryPaths& paths) {
    // The variety counts wherever it stands; the other options and the
    // directory are read from the words around it as if it were not there.
    const uint8_t* rest[CommandArgumentCount] = {arguments.word[3], arguments.word[3], arguments.word[3],
                                                 arguments.word[3]};
    int kept = 0;
    for (int n = 0; n < CommandArgumentCount; ++n) {
        if (equals(arguments.word[n], "variety=br") || equals(arguments.word[n], "\\b"))
            settings.variety = dictionary::Brazilian;
        else if (kept < 3)
            rest[kept++] = arguments.word[n];
    }
    const uint8_t* first = rest[0];
    const uint8_t* second = rest[1];
    const uint8_t* third = rest[2];

    if (equals(second, "spell=on") || equals(second, "\\s") || equals(first, "spell=on") || equals(first, "\\s")) {
        settings.spellChecking = 1;
        settings.spellBeep = 1;
        settings.documentTranslation = 0;
        settings.wordTranslation = 0;
        if (equals(third, "sound=off") || equals(third, "\\o") || equals(second, "sound=off") ||
            equals(second, "\\o"))
            settings.spellBeep = 0;
    }

    const char* directory = DefaultDirectory;
    int fits = 1;
    if (first[0] != 0 && !equals(first, "spell=on") && !equals(first, "\\s")) {
        const size_t length = std::strlen(reinterpret_cast<const char*>(first));
        const size_t separator = first[length - 1] == '\\' ? 0 : 1;
        if (length + separator + FileNameLength < PathBytes)
            directory = reinterpret_cast<const char*>(first);
        else
            fits = 0;
    }

    const size_t length = std::strlen(directory);
    const int needsSeparator = directory[length - 1] != '\\';
    for (uint16_t k = 0; k < dictionary::DictionaryFileCount; ++k) {
        char* path = reinterpret_cast<char*>(paths.path[k]);
        std::memset(path, 0, PathBytes);
        std::memcpy(path, directory, length);
        size_t end = length;
        if (needsSeparator) path[end++] = '\\';
        std::memcpy(path + end, FileNames[k], FileNameLength);
    }
    return fits;
}

void initializeDataArea(KelvaData& data) {
    // Must stay first, as it wipes whatever was set in the area before.
    std::memset(static_cast<void*>(&data), 0, sizeof data);
    std::memcpy(data.resident.residentSignature, ResidentSignature, SignatureBytes);
    data.settings.wordTranslation = 1;
    data.settings.language = Portuguese;
    data.keyFeed.leftMargin = DefaultLeftMargin;
    data.keyFeed.rightMargin = DefaultRightMargin;
    data.keyFeed.erasePace = ErasePaceTicks;
    data.keyFeed.cuePace = CuePaceTicks;
    data.keyFeed.firstCharPace = FirstCharPaceTicks;
    popups::initializeWordSets(data.wordSets);
    // Zero is a real DOS handle, standard input, so the file fields cannot keep the zeros of the
    // memset.
    data.dictionary.indexFile = 0xFFFF;
    data.dictionary.tailFile = 0xFFFF;
    data.dictionary.recordFile = 0xFFFF;
    data.help.file = 0xFFFF;
}

void startKelva(Cpu& cpu) {
    KelvaData& data = dataArea(cpu);
    initializeDataArea(data);
    // The signature marks a copy that stays: until it goes resident this
    // one bears none. A start that ends here or below (refused as already
    // resident, or a file missing) gives its memory back to DOS, and the
    // next program loaded there would otherwise be taken for a resident
    // copy, by a later start and by every check of the resident copies.
    data.resident.residentSignature[0] = 0;

    textmode::readCommandTail(cpu, data.startup.commandTail, CommandTailBytes);
    const CommandArguments arguments = splitArguments(data.startup.commandTail);
    const int fits = applyCommandLine(arguments, data.settings, data.paths);

    // A directory too long for the path buffers cannot hold the dictionary
    // as far as this program can name it: it gets the same answer as one
    // without the files, rather than a cut path naming some other place.
    if (!fits || textmode::fileAttributes(cpu, pathOf(data.paths, DictionaryFile::Substitution)) < 0) {
        for (const char* piece : MissingDictionaryMessage) textmode::writeConsole(cpu, data.console, piece);
        textmode::exitProgram(cpu, 1);
    }

    textmode::clearScreen(cpu);
    for (const char* line : Banner) textmode::writeConsole(cpu, data.console, line);

    installer::readHotkeyFile(cpu, pathOf(data.paths, DictionaryFile::Hotkeys), data.hotkeys, data.hotkeyBuffers,
                              data.console);
    dictionary::loadSubstitutionTable(cpu, data.paths, data.dictionary);
    dictionary::openDictionary(cpu, data.paths, data.dictionary);
}

void runKelva(Cpu& cpu) {
    startKelva(cpu);
    KelvaData& data = dataArea(cpu);
    becomeResident(cpu, data);
    // Reached only after a refusal, because goResident does not return.
    textmode::exitProgram(cpu, AlreadyResidentExitStatus);
}

}  // namespace lexavo::resident
