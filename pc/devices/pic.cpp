#include "pc/devices/pic.h"

namespace pc {

int Pic::highestRequest() const {
    const uint8_t ready = uint8_t(irr_ & ~imr_);
    for (int irq = 0; irq < 8; ++irq) {
        const uint8_t bit = uint8_t(1u << irq);
        if (isr_ & bit) return -1;  // this or a higher priority is being served
        if (ready & bit) return irq;
    }
    return -1;
}

uint8_t Pic::acknowledge(int irq) {
    const uint8_t bit = uint8_t(1u << irq);
    irr_ = uint8_t(irr_ & ~bit);
    isr_ = uint8_t(isr_ | bit);
    return uint8_t(VectorBase + irq);
}

void Pic::endOfInterrupt() {
    for (int irq = 0; irq < 8; ++irq) {
        const uint8_t bit = uint8_t(1u << irq);
        if (isr_ & bit) {
            isr_ = uint8_t(isr_ & ~bit);
            return;
        }
    }
}

uint8_t Pic::in(uint16_t port) const {
    if (port == 0x21) return imr_;
    return readIsr_ ? isr_ : irr_;
}

void Pic::out(uint16_t port, uint8_t value) {
    if (port == 0x21) {
        if (initStep_ > 0) {
            // ICW2 (vector base, kept at 08h), ICW3, ICW4: taken and ignored.
            --initStep_;
            return;
        }
        imr_ = value;
        return;
    }
    if (value & 0x10) {  // ICW1: start of initialisation
        expectIcw4_ = (value & 0x01) != 0;
        initStep_ = expectIcw4_ ? 2 : 1;  // single PIC: ICW2, then ICW4 if asked
        irr_ = isr_ = imr_ = 0;
        readIsr_ = false;
        return;
    }
    if ((value & 0x18) == 0x08) {  // OCW3
        if (value & 0x02) readIsr_ = (value & 0x01) != 0;
        return;
    }
    // OCW2: non-specific EOI (20h), specific EOI (60h + level).
    if ((value & 0xE0) == 0x20) endOfInterrupt();
    else if ((value & 0xE0) == 0x60) isr_ = uint8_t(isr_ & ~(1u << (value & 7)));
}

}  // namespace pc
