/*
 * Runs one test action inside a DOS program of the virtual PC and feeds it a key script. A run
 * stores the action and script, makes the harness the board's host link and starts the program,
 * which prepares the data area on its own stack and calls the action. Whenever the machine waits,
 * the host callback performs looks or types the next key. Both sides share the script position and
 * the problem text, so these are reset before the program starts and read after it ends. A
 * power-off cuts the run short and bars later ones.
 */
#include "tests/support/kelva_harness.h"

#include <cstdio>

#include "dictionary/store.h"
#include "pc/bios/key_buffer.h"
#include "pc/bios/keytable.h"
#include "pc/cpu.h"
#include "pc/machine.h"
#include "resident/startup.h"
#include "textmode/program.h"

namespace lexavo::testing {

namespace {

constexpr char ProgramName[] = "kelvaharness";
// The scan code goes to the virtual keyboard, while the value below is the BIOS shift flag that
// the key translation takes.
constexpr uint8_t LeftShiftMake = 0x2A;
constexpr uint8_t LeftShiftDown = 0x02;

// runOnOwnStack takes a plain function; the harness whose action runs is
// handed over here for the length of one call.
thread_local KelvaHarness* runningHarness = nullptr;
thread_local void (*runningBody)(KelvaHarness&, pc::Cpu&) = nullptr;

std::string hex(uint16_t word) {
    char text[8];
    std::snprintf(text, sizeof text, "%04Xh", word);
    return text;
}

}  // namespace

KelvaHarness::KelvaHarness(VirtualPc& pc) : pc_(pc) {
    // The program keeps a pointer to this harness, so the harness must be alive whenever the
    // program is started.
    pc_.program(ProgramName, ProgramFile, [this](pc::Cpu& cpu) { programMain(cpu); });
}

KelvaHarness::~KelvaHarness() {
    // A run restores the former host when it returns; this covers one left by an exception. A host
    // set by someone else stays.
    if (pc_.machine().board.host() == this) pc_.machine().board.setHost(nullptr);
}

void KelvaHarness::addAction(const std::string& name, HarnessAction action) { actions_[name] = std::move(action); }

HarnessRun KelvaHarness::run(const std::string& action, KeyScript script, const std::string& directory) {
    HarnessRun result;
    const auto found = actions_.find(action);
    if (found == actions_.end()) {
        result.problem = "no action named \"" + action + "\"";
        return result;
    }
    if (stopped_) {
        result.problem = "an earlier run was stopped; this virtual PC takes no more runs";
        return result;
    }
    // Points into the map, whose elements stay where they are when other actions are added.
    current_ = &found->second;
    script_ = std::move(script);
    next_ = 0;
    idleSeen_ = false;
    problem_.clear();

    pc::Machine& machine = pc_.machine();
    pc::HostLink* const previousHost = machine.board.host();
    machine.board.setHost(this);
    // Becomes true only if the program loaded and came back, so a power-off in the middle leaves
    // it false.
    bool ended = false;
    const bool poweredOn = machine.runUntilPowerOff([&] {
        const pc::ProcessResult process = pc_.run(std::string("c:\\") + ProgramFile, directory);
        if (process.loadError != pc::DosError::None) problem_ = "the harness program did not load";
        ended = process.loadError == pc::DosError::None;
    });
    machine.board.setHost(previousHost);
    current_ = nullptr;
    // A powered-off machine still has the unfinished program inside DOS, hence the refusal above.
    stopped_ = !poweredOn;

    result.returned = poweredOn && ended;
    result.stepsDone = next_;
    result.stepsLeft = script_.size() - next_;
    result.problem = problem_;
    return result;
}

// Meaningful only after a run has set the segment. The reference looks into the virtual PC's
// memory, so a later run can change what it shows.
const resident::KelvaData& KelvaHarness::data() const {
    return pc_.machine().board.memory.at<resident::KelvaData>(pc::FarPtr(segment_, resident::DataAreaOffset));
}

// kelva's start-up on the harness's own image, without the banner, the
// hotkey file or residency; then the action.
void KelvaHarness::programMain(pc::Cpu& cpu) {
    segment_ = textmode::ownSegment(cpu);
    runningHarness = this;
    // Captures nothing, so it converts to a plain function pointer, and being written inside a
    // member it may reach the private action pointer.
    runningBody = [](KelvaHarness& harness, pc::Cpu& c) {
        resident::KelvaData& data = resident::dataArea(c);
        // The order matters: the start values come first, the tail is then read into that same
        // area, and the paths made from it are needed by both dictionary calls.
        resident::initializeDataArea(data);
        textmode::readCommandTail(c, data.startup.commandTail, resident::CommandTailBytes);
        resident::applyCommandLine(resident::splitArguments(data.startup.commandTail), data.settings, data.paths);
        dictionary::loadSubstitutionTable(c, data.paths, data.dictionary);
        dictionary::openDictionary(c, data.paths, data.dictionary);
        (*harness.current_)(c, data);
        dictionary::closeDictionary(c, data.dictionary);
    };
    textmode::runOnOwnStack(cpu, resident::StackTopOffset, [](pc::Cpu& c) { runningBody(*runningHarness, c); });
    runningHarness = nullptr;
}

// Called in every wait loop of the machine: the next key goes in only when
// the action has taken the one before.
void KelvaHarness::waiting(pc::Board& board, pc::Clocks) {
    pc::KeyBuffer buffer(board.memory);
    // A key may have left the keyboard without having reached the buffer, so an empty buffer alone
    // does not show that the last one was taken.
    if (!buffer.empty() || board.keyboard.busy()) return;
    // Looks run one after another, but the first key ends the call, so no two keys are ever under
    // way together.
    while (next_ < script_.size()) {
        ScriptStep& step = script_[next_++];
        if (step.look) {
            step.look();
            continue;
        }
        type(board, step.keyWord);
        idleSeen_ = false;
        return;
    }
    // The first wait after the last step only notes the time; later ones measure against it.
    // Typing a key clears the mark, so the patience is counted afresh.
    if (!idleSeen_) {
        idleSeen_ = true;
        idleSince_ = board.now();
    } else if (board.now() - idleSince_ > PatienceClocks) {
        problem_ = "the action still waits for a key after the last step of the script";
        board.powerOff();
    }
}

// The key word's scan code pressed and released, with left Shift held
// around it when the BIOS needs Shift for that word.
void KelvaHarness::type(pc::Board& board, uint16_t keyWord) {
    // The high byte is the scan code and the low byte the character. For 1E41h the key 1Eh alone
    // gives a small a, so Shift is tried and gives the capital. Ctrl, Alt and prefixed keys are
    // not tried, so their words end the run.
    const uint8_t makeCode = uint8_t(keyWord >> 8);
    uint8_t shift = 0;
    if (pc::translateKey(makeCode, pc::KeyPrefix::None, 0) != keyWord) shift = LeftShiftDown;
    if (pc::translateKey(makeCode, pc::KeyPrefix::None, shift) != keyWord) {
        problem_ = "no key types the key word " + hex(keyWord);
        board.powerOff();
    }
    if (shift) board.keyboard.press(LeftShiftMake);
    board.keyboard.tap(makeCode);
    if (shift) board.keyboard.release(LeftShiftMake);
}

}  // namespace lexavo::testing
