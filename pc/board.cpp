/*
 * Connects the devices of the virtual PC and carries its interrupts, waiting time and port
 * traffic. Device callbacks raise requests at the interrupt controller, and deliverPending later
 * turns them into handler calls at a poll point. idle moves time from event to event with polls
 * around each step, while in and out try the built-in ports before the attached ones. Faults and
 * power-off leave as exceptions through whatever routines are running.
 */
#include "pc/board.h"

#include "pc/fault.h"

namespace pc {

Board::Board()
    : pit(scheduler, [this] { pic.raise(0); }),
      keyboard(scheduler, [this] { pic.raise(1); }),
      speaker(scheduler, [this] { return pit.channel2Divisor(); }, [this] { keyboard.acknowledgePulse(); }) {
    pit.onChannel2Reload([this] { speaker.divisorChanged(); });
    cpu.attachPorts(this);
    cpu.setPollHook([this] { poll(); });
    cpu.setTimeHook([this](uint64_t clocks) { passTime(clocks); });
    cpu.setQuietClock(&scheduler, &pic);
}

Board::~Board() = default;

void Board::powerOn() { pit.start(); }

void Board::deliverPending() {
    // Both conditions are read afresh on each pass, because a handler may change IF or leave
    // further requests pending.
    while (cpu.regs.interruptsEnabled()) {
        const int irq = pic.pendingRequest();
        if (irq < 0) return;
        const uint8_t vector = pic.acknowledge(irq);
        const Registers interrupted = cpu.regs;
        // Read before the call, so that a fault names the handler that ran even if it changed its
        // own vector.
        const FarPtr handler = cpu.vector(vector);
        ++delivering_;
        struct Leave {
            int& n;
            ~Leave() { --n; }
        } leave{delivering_};
        cpu.interrupt(vector);
        // The interrupted code cannot know an interrupt came: the handler
        // gives back every register, flags included.
        cpu.requirePreserved(interrupted, NoRegisters, handler, vector);
    }
}

void Board::idle() {
    ++idleSteps_;
    poll();
    auto next = scheduler.nextTime();
    // Only an event can end a wait, so an empty queue is a fault rather than an endless loop.
    if (!next) throw MachineFault("the machine waits with no event scheduled: it would wait forever");
    if (host_) {
        host_->waiting(*this, *next);
        next = scheduler.nextTime();  // the host may have scheduled something sooner
        if (!next) throw MachineFault("the machine waits with no event scheduled: it would wait forever");
    }
    scheduler.runUntil(*next, pollAfterEvent_);
    poll();
}

void Board::powerOff() { throw PowerOff{}; }

void Board::attachPort(uint16_t port, PortIn inFn, PortOut outFn) {
    // Ports share a slot when their low ten bits agree, as 778h and 378h do; attaching again
    // replaces the earlier device.
    ports_[port & 0x3FF] = std::make_unique<AttachedPort>(AttachedPort{std::move(inFn), std::move(outFn)});
}

uint8_t Board::in(uint16_t port) {
    switch (port) {
    case 0x20:
    case 0x21:
        return pic.in(port);
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        return pit.in(port);
    case 0x60:
        return keyboard.readData();
    case 0x61:
        return speaker.readPort();
    case 0x64:
        return keyboard.status();
    default:
        if (auto& p = ports_[port & 0x3FF]; p && p->in) return p->in();
        return 0xFF;
    }
}

void Board::out(uint16_t port, uint8_t value) {
    switch (port) {
    case 0x20:
    case 0x21:
        pic.out(port, value);
        return;
    case 0x40:
    case 0x41:
    case 0x42:
    case 0x43:
        pit.out(port, value);
        return;
    case 0x61:
        speaker.writePort(value);
        return;
    case 0x60:
    case 0x64:
        return;  // keyboard commands (LEDs, enable/disable) change nothing modelled
    default:
        if (auto& p = ports_[port & 0x3FF]; p && p->out) p->out(value);
    }
}

}  // namespace pc
