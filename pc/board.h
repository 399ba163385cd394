// The hardware of the virtual PC in one object: memory, the processor, the
// event queue, the interrupt controller, the timer and the other devices on
// the port bus, and the two things every layer above needs from it: poll
// points, where pending IRQs are delivered, and idle(), the step of every
// wait loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "pc/cpu.h"
#include "pc/devices/keyboard.h"
#include "pc/devices/pic.h"
#include "pc/devices/pit.h"
#include "pc/devices/speaker.h"
#include "pc/memory.h"
#include "pc/scheduler.h"

namespace pc {

class Board;

// What the front end does while the machine waits. Headless drivers run
// their script here; interactive ones draw the screen, take host input and
// sleep until the wall clock reaches `nextEvent`. Either may schedule
// events (keys) or power the machine off.
class HostLink {
public:
    virtual ~HostLink() = default;
    virtual void waiting(Board& board, Clocks nextEvent) = 0;
};

class Board : public PortBus {
public:
    Board();
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;
    ~Board() override;

    Memory memory;
    Cpu cpu{memory};
    Scheduler scheduler;
    Pic pic;
    Pit pit;
    // Port 60h/64h: the keyboard; port 61h: the speaker and the keyboard
    // acknowledge.
    Keyboard keyboard;
    Speaker speaker;

    Clocks now() const { return scheduler.now(); }

    // Starts the timer. Called once by the machine's boot.
    void powerOn();

    // Delivers pending IRQs while IF is set: each as a hardware interrupt,
    // whose handler must leave the interrupted code's registers as they were
    // (a machine fault names the handler and the register otherwise).
    void poll() {
        if (cpu.regs.interruptsEnabled() && pic.pendingRequest() >= 0) deliverPending();
    }

    // One step of a wait loop: deliver what is pending, let the host act,
    // then move time to the next event and fire it.
    void idle();

    // Time that passes while code waits with interrupts as they are (a disk
    // transfer): events fire and IRQs are delivered at each.
    void passTime(Clocks duration) {
        scheduler.runUntil(now() + duration, pollAfterEvent_);
        poll();
    }

    [[noreturn]] void powerOff();

    void setHost(HostLink* host) { host_ = host; }
    HostLink* host() const { return host_; }

    // Ports 20h/21h (PIC), 40h-43h (PIT), 60h/64h (keyboard) and 61h
    // (speaker) are answered here; any other
    // port goes to the device attached for it.
    using PortIn = std::function<uint8_t()>;
    using PortOut = std::function<void(uint8_t)>;
    void attachPort(uint16_t port, PortIn in, PortOut out);

    uint8_t in(uint16_t port) override;
    void out(uint16_t port, uint8_t value) override;

    // Counters for benchmarks and tests.
    uint64_t idleSteps() const { return idleSteps_; }

private:
    struct AttachedPort {
        PortIn in;
        PortOut out;
    };
    HostLink* host_ = nullptr;
    std::unique_ptr<AttachedPort> ports_[0x400];
    uint64_t idleSteps_ = 0;
    void deliverPending();
    std::function<void()> pollAfterEvent_ = [this] { poll(); };
    int delivering_ = 0;
};

}  // namespace pc
