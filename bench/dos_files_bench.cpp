// Bisection of a sorted index of 1,000,000 11-byte entries (11 MB) for a
// key: through DOS (INT 21h 42h and 3Fh, the buffers, INT 13h on a miss)
// and, for comparison, on the host with one pread per probe.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "pc/dos/files.h"
#include "pc/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t EntryCount = 1000000;
constexpr uint32_t EntryBytes = 11;

// Entry i holds the key "k%07u" (8 bytes) and three bytes of payload.
void entryKey(uint32_t i, char* out) { std::snprintf(out, 9, "k%07u", i * 3); }

// Builds the sorted file once on disk; the destructor removes the folder with everything in it.
struct Index {
    fs::path folder;
    Index() {
        std::string pattern = (fs::temp_directory_path() / "dosbench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        folder = pattern;
        std::ofstream out(folder / "poreng.ndx", std::ios::binary);
        // Zero-filled in advance, so the three payload bytes stay zero and only the 8 key
        // characters are copied in.
        std::string bytes(size_t(EntryCount) * EntryBytes, '\0');
        for (uint32_t i = 0; i < EntryCount; ++i) {
            char key[9];
            entryKey(i, key);
            std::memcpy(bytes.data() + size_t(i) * EntryBytes, key, 8);
        }
        out << bytes;
    }
    ~Index() { fs::remove_all(folder); }
};

// Built on the first call and shared by both benchmarks, so they search the same file; it is
// deleted at program exit.
Index& index() {
    static Index shared;
    return shared;
}

// The keys looked up: present ones, spread over the index.
std::vector<std::string> probes() {
    std::vector<std::string> keys;
    // The fixed seed gives both benchmarks the same key sequence; a key may occur twice.
    std::mt19937 random(12345);
    for (int i = 0; i < 4096; ++i) {
        char key[9];
        entryKey(uint32_t(random() % EntryCount), key);
        keys.emplace_back(key, 8);
    }
    return keys;
}

// Searches the half-open range [low, high) through readEntry, which must fill EntryBytes bytes. A
// million entries need at most 20 probes. The zero-padded numbers make memcmp order equal numeric
// order.
template <class ReadEntry>
bool bisect(const std::string& key, ReadEntry readEntry) {
    uint32_t low = 0, high = EntryCount;
    char entry[EntryBytes];
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        readEntry(middle, entry);
        const int order = std::memcmp(entry, key.data(), 8);
        if (order == 0) return true;
        // The middle entry is already ruled out, so low skips it; high is exclusive and can stay
        // on it.
        if (order < 0) low = middle + 1;
        else high = middle;
    }
    return false;
}

void BM_BisectHostPread(benchmark::State& state) {
    const int descriptor = ::open((index().folder / "poreng.ndx").c_str(), O_RDONLY);
    const std::vector<std::string> keys = probes();
    size_t next = 0;
    for (auto _ : state) {
        const bool found = bisect(keys[next++ % keys.size()], [&](uint32_t i, char* out) {
            // pread takes the offset with the call, so no separate seek is needed here, unlike the
            // DOS variant.
            if (::pread(descriptor, out, EntryBytes, off_t(i) * EntryBytes) != EntryBytes) std::abort();
        });
        benchmark::DoNotOptimize(found);
    }
    ::close(descriptor);
}
BENCHMARK(BM_BisectHostPread);

void BM_BisectThroughDos(benchmark::State& state) {
    pc::Machine machine(pc::MachineConfig{pc::DosVersion{}, pc::DriveFolders{{}, {}, index().folder}});
    machine.boot();
    pc::Cpu& cpu = machine.board.cpu;
    pc::Memory& memory = machine.board.memory;
    constexpr uint16_t Psp = 0x2000;
    // No program is loaded, so the PSP's handle table is set up by hand: 20 slots marked free with
    // FFh, then its size and far pointer.
    memory.fill(pc::FarPtr(Psp, 0x18), 20, 0xFF);
    memory.writeWord(pc::FarPtr(Psp, 0x32), 20);
    memory.writeDword(pc::FarPtr(Psp, 0x34), pc::FarPtr(Psp, 0x18).toVectorDword());
    machine.dos.setCurrentPsp(Psp);
    cpu.regs.ss = 0x2F00;
    cpu.regs.sp = 0x0FFE;
    cpu.regs.ds = Psp;
    cpu.sti();
    const char path[] = "c:\\poreng.ndx";
    // sizeof includes the terminating zero, which DOS needs to find the end of the name.
    memory.writeBytes(pc::FarPtr(Psp, 0x100), std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(path), sizeof path));
    cpu.regs.ax = 0x3D00;
    cpu.regs.dx = 0x100;
    cpu.interrupt(0x21);
    const uint16_t handle = cpu.regs.ax;

    const std::vector<std::string> keys = probes();
    size_t next = 0;
    // Read after the open, so that only misses from the lookups are counted.
    const uint64_t missesBefore = machine.dos.files().buffers().misses();
    for (auto _ : state) {
        const bool found = bisect(keys[next++ % keys.size()], [&](uint32_t i, char* out) {
            const uint32_t position = i * EntryBytes;
            cpu.regs.ax = 0x4200;
            cpu.regs.bx = handle;
            // The seek offset goes in CX:DX, high word first: entry 500,000, the first probe, lies
            // at 5,500,000 = 53EC60h, giving CX = 0053h and DX = EC60h.
            cpu.regs.cx = uint16_t(position >> 16);
            cpu.regs.dx = uint16_t(position);
            cpu.interrupt(0x21);
            cpu.regs.ax = 0x3F00;
            cpu.regs.bx = handle;
            cpu.regs.cx = EntryBytes;
            // The transfer buffer at DS:0200h lies clear of the file name at 0100h.
            cpu.regs.dx = 0x200;
            cpu.interrupt(0x21);
            if (cpu.regs.carry() || cpu.regs.ax != EntryBytes) std::abort();
            memory.readBytes(pc::FarPtr(Psp, 0x200), std::span<uint8_t>(reinterpret_cast<uint8_t*>(out), EntryBytes));
        });
        benchmark::DoNotOptimize(found);
    }
    // An average over all iterations, including the early ones that start with cold buffers.
    state.counters["misses/lookup"] = benchmark::Counter(
        double(machine.dos.files().buffers().misses() - missesBefore) / double(state.iterations()));
}
BENCHMARK(BM_BisectThroughDos);

}  // namespace
