// The master 8259 programmable interrupt controller, as the BIOS leaves it:
// IRQ 0-7 on vectors 08h-0Fh, fully nested priority (IRQ 0 highest).
#pragma once

#include <cstdint>

namespace pc {

class Pic {
public:
    static constexpr uint8_t VectorBase = 0x08;

    // A device's line goes active: the request is latched in IRR.
    void raise(int irq) { irr_ |= uint8_t(1u << irq); }

    // The IRQ the CPU would be interrupted with now, or -1: the highest
    // priority unmasked request, provided no IRQ of equal or higher
    // priority is in service.
    int pendingRequest() const { return (irr_ & ~imr_) == 0 ? -1 : highestRequest(); }
    // The CPU's acknowledge: the request moves from IRR to ISR; the vector.
    uint8_t acknowledge(int irq);

    uint8_t in(uint16_t port) const;
    void out(uint16_t port, uint8_t value);

    uint8_t requests() const { return irr_; }
    uint8_t inService() const { return isr_; }
    uint8_t mask() const { return imr_; }

private:
    int highestRequest() const;
    void endOfInterrupt();

    uint8_t irr_ = 0;
    uint8_t isr_ = 0;
    uint8_t imr_ = 0;
    bool readIsr_ = false;  // OCW3 selects what port 20h reads
    int initStep_ = 0;      // ICW2..ICW4 still expected on port 21h after ICW1
    bool expectIcw4_ = false;
};

}  // namespace pc
