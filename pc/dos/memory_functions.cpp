// INT 21h 48h, 49h, 4Ah and 58h: the arena's answers as registers.
#include "pc/dos/dos.h"
#include "pc/dos/structures.h"

namespace pc {

namespace {

// Values other than 1 and 2 mean first fit, so an odd byte in PC memory still selects a strategy.
AllocationStrategy strategyFrom(uint8_t value) {
    return value == 1 ? AllocationStrategy::BestFit
         : value == 2 ? AllocationStrategy::LastFit
                      : AllocationStrategy::FirstFit;
}

}  // namespace

// The strategy is read from PC memory at each call, so a change to that byte counts from the next
// allocation.
Dos::Reply Dos::allocateMemory(Cpu& cpu) {
    const uint8_t strategy =
        board_.memory.readByte(FarPtr(KernelSegment, kernel_layout::AllocationStrategy));
    const ArenaResult result = arena_.allocate(cpu.regs.bx, currentPsp(), strategyFrom(strategy));
    if (!result.ok()) {
        cpu.regs.bx = result.value;
        return Reply::failure(result.error);
    }
    cpu.regs.ax = result.value;
    return Reply::success();
}

Dos::Reply Dos::releaseMemory(Cpu& cpu) {
    const DosError error = arena_.release(cpu.regs.es);
    return error == DosError::None ? Reply::success() : Reply::failure(error);
}

Dos::Reply Dos::resizeMemory(Cpu& cpu) {
    const ArenaResult result = arena_.resize(cpu.regs.es, cpu.regs.bx, currentPsp());
    if (!result.ok()) {
        // BX changes only when memory ran short; for other errors the caller keeps the size it
        // asked for, whereas allocateMemory overwrites BX on every failure.
        if (result.error == DosError::InsufficientMemory) cpu.regs.bx = result.value;
        return Reply::failure(result.error);
    }
    return Reply::success();
}

Dos::Reply Dos::allocationStrategy(Cpu& cpu) {
    const FarPtr at(KernelSegment, kernel_layout::AllocationStrategy);
    switch (cpu.regs.al()) {
    case 0x00:
        cpu.regs.ax = board_.memory.readByte(at);
        return Reply::success();
    case 0x01:
        // The whole of BX is compared before it is narrowed to a byte: 0101h is refused, not
        // stored as 01h.
        if (cpu.regs.bx > 2) return Reply::failure(DosError::InvalidFunction);
        board_.memory.writeByte(at, uint8_t(cpu.regs.bx));
        return Reply::success();
    default:
        return Reply::failure(DosError::InvalidFunction);
    }
}

}  // namespace pc
