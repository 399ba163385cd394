/*
 * Feeds scan codes to the PC one byte at a time. A queued byte waits for a scheduled event, which
 * moves it into the one-byte output buffer and raises the interrupt. The next is scheduled only
 * after a read empties the buffer, so a slow reader delays bytes without losing them.
 */
#include "pc/devices/keyboard.h"

namespace pc {

namespace {
constexpr uint8_t PrefixByte = 0xE0;
constexpr uint8_t BreakBit = 0x80;
}  // namespace

Keyboard::Keyboard(Scheduler& scheduler, std::function<void()> raiseIrq)
    : scheduler_(scheduler), raiseIrq_(std::move(raiseIrq)) {}

void Keyboard::press(uint8_t makeCode, KeyPrefix prefix) {
    if (prefix == KeyPrefix::E0) queueScanCode(PrefixByte);
    queueScanCode(uint8_t(makeCode & ~BreakBit));
}

void Keyboard::release(uint8_t makeCode, KeyPrefix prefix) {
    if (prefix == KeyPrefix::E0) queueScanCode(PrefixByte);
    // Make code 0x1D is released as 0x9D; with the prefix, 0xE0 goes first as a byte with its own
    // interrupt.
    queueScanCode(uint8_t(makeCode | BreakBit));
}

void Keyboard::queueScanCode(uint8_t byte) {
    queue_.push_back(byte);
    if (!outputFull_) offerSoon();
}

void Keyboard::queueScanCodes(std::span<const uint8_t> bytes) {
    for (uint8_t b : bytes) queueScanCode(b);
}

uint8_t Keyboard::readData() {
    // Reading empties the output buffer; the byte stays readable (a hooked
    // handler and the BIOS behind it both read it) until the next one comes.
    if (outputFull_) {
        outputFull_ = false;
        if (!queue_.empty()) offerSoon();
    }
    return data_;
}

uint8_t Keyboard::status() const {
    constexpr uint8_t OutputFull = 0x01, SystemFlag = 0x04;
    return uint8_t(SystemFlag | (outputFull_ ? OutputFull : 0));
}

void Keyboard::offerSoon() {
    if (offerPending_) return;
    offerPending_ = true;
    scheduler_.after(ByteGapClocks, [this] { offerNext(); });
}

void Keyboard::offerNext() {
    // Cleared before the early return, else offerSoon would never schedule again.
    offerPending_ = false;
    if (outputFull_ || queue_.empty()) return;
    data_ = queue_.front();
    queue_.pop_front();
    outputFull_ = true;
    // Raised last, so a handler run from inside this call already finds its byte.
    raiseIrq_();
}

}  // namespace pc
