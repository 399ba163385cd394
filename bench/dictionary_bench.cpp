// findWord per lookup through the virtual DOS (kelva's store: INT 21h 42h
// and 3Fh on the index and tail files, DOS's sector buffers) against a plain
// host bisection of the same files with one pread per index probe (and one
// per tail), on 10,000 and 1,000,000 entries. The two run in the same
// process, so their ratio is read straight off one report.
//
// The dictionaries are built once per build folder, into bench-cache/ there,
// and reused by later runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "dictionary/store.h"
#include "pc/dos/files.h"
#include "pc/machine.h"
#include "tests/dictionary/dictionary_builder.h"
#include "textmode/program.h"

namespace {

namespace fs = std::filesystem;
using namespace lexavo::dictionary;
using lexavo::testing::bytesOf;

struct Dictionary {
    std::string folder;               // under the cache: "d10000"
    SubstitutionTable table;
    std::vector<std::string> keys;    // stored words looked up, in random order
};

const fs::path& cacheFolder() {
    static const fs::path folder = LEXAVO_BENCH_CACHE;
    return folder;
}

// Builds the dictionary of `entries` words unless the cache has it.
Dictionary& dictionary(size_t entries) {
    static std::map<size_t, Dictionary> built;
    auto found = built.find(entries);
    if (found != built.end()) return found->second;
    Dictionary& d = built[entries];
    d.folder = "d" + std::to_string(entries);
    const fs::path folder = cacheFolder() / d.folder;
    const std::string sbs = lexavo::testing::testSubstitutionFile();
    loadSubstitutionTable(d.table, bytesOf(sbs));
    std::vector<std::string> words = lexavo::testing::testWords(entries);
    const fs::path stamp = folder / "complete";
    if (!fs::exists(stamp)) {
        fs::create_directories(folder);
        std::ofstream(folder / "poreng.sbs", std::ios::binary) << sbs;
        lexavo::testing::buildDictionary(d.table, words, folder / "poreng");
        std::ofstream(stamp) << entries << "\n";
    }
    std::mt19937 random(2026);
    for (int i = 0; i < 4096; ++i) d.keys.push_back(words[random() % words.size()]);
    return d;
}

// Read system calls of this process so far, from /proc/self/io.
uint64_t readSyscalls() {
    std::ifstream io("/proc/self/io");
    std::string name;
    uint64_t value = 0;
    while (io >> name >> value)
        if (name == "syscr:") return value;
    return 0;
}

// ---- the host bisection -------------------------------------------------------

struct HostFiles {
    int index = -1, tails = -1;
    explicit HostFiles(const fs::path& folder) {
        index = ::open((folder / "poreng.ndx").c_str(), O_RDONLY);
        tails = ::open((folder / "poreng.sfx").c_str(), O_RDONLY);
        if (index < 0 || tails < 0) std::abort();
    }
    ~HostFiles() {
        ::close(index);
        ::close(tails);
    }
};

int32_t hostFindWord(const HostFiles& files, const SubstitutionTable& table, int32_t count, const std::string& word,
                     uint64_t& preads) {
    auto compareAt = [&](int32_t position) {
        IndexEntry entry{};
        uint8_t tail[TailReadBytes + 1] = {};
        ++preads;
        if (::pread(files.index, &entry, sizeof entry, off_t(position) * IndexEntryBytes) != sizeof entry) std::abort();
        const uint32_t tailOffset = unpack24(entry.tailOffset);
        if (tailOffset != 0) {
            ++preads;
            if (::pread(files.tails, tail, TailReadBytes, off_t(tailOffset)) < 0) std::abort();
        }
        uint8_t codes[CodeBufferBytes], text[CodeBufferBytes];
        entryKey(entry, tail, codes);
        decodeCodes(table, std::span<const uint8_t>(codes, MaxWordCodes), text);
        return compareWords(bytesOf(word), text);
    };
    int32_t low = 0, high = count - 1;
    while (low < high) {
        const int32_t middle = low + (high - low) / 2;
        if (compareAt(middle) > 0) low = middle + 1;
        else high = middle;
    }
    benchmark::DoNotOptimize(compareAt(high));
    return high;
}

void BM_HostBisection(benchmark::State& state) {
    Dictionary& d = dictionary(size_t(state.range(0)));
    HostFiles files(cacheFolder() / d.folder);
    const int32_t count = int32_t(::lseek(files.index, 0, SEEK_END) / IndexEntryBytes);
    uint64_t preads = 0;
    size_t next = 0;
    const uint64_t syscallsBefore = readSyscalls();
    for (auto _ : state) benchmark::DoNotOptimize(hostFindWord(files, d.table, count, d.keys[next++ % d.keys.size()], preads));
    const double lookups = double(state.iterations());
    state.counters["syscalls/lookup"] = double(readSyscalls() - syscallsBefore) / lookups;
    state.counters["preads/lookup"] = double(preads) / lookups;
}

BENCHMARK(BM_HostBisection)->Arg(10000)->Arg(1000000);

// ---- findWord through the virtual DOS ------------------------------------------

struct ProbeData {
    DictionaryPaths paths;
    DictionaryStore store;
    uint8_t word[CodeBufferBytes];
};
constexpr uint16_t ProbeDataOffset = 0x1000;

// What a sample of lookups asks of DOS, counted by a routine on INT 21h that
// is taken out again before the timed loop.
struct DosTraffic {
    uint64_t calls = 0, indexReads = 0, tailReads = 0;
};

void BM_FindWordThroughDos(benchmark::State& state) {
    Dictionary& d = dictionary(size_t(state.range(0)));
    pc::Machine machine(pc::MachineConfig{pc::DosVersion{}, pc::DriveFolders{{}, {}, cacheFolder()}});
    machine.boot();
    std::ofstream(cacheFolder() / "probe.com", std::ios::binary) << pc::Dos::programFileText("probe");

    machine.dos.registerProgram(pc::ProgramSpec{"probe", [&](pc::Cpu& cpu) {
        ProbeData& p = lexavo::textmode::dataArea<ProbeData>(cpu, ProbeDataOffset);
        std::memset(static_cast<void*>(&p), 0, sizeof p);
        const char* names[] = {"ndx", "rec", "sfx", "sbs", "hlp", "grm", "kys"};
        for (int k = 0; k < 7; ++k)
            std::snprintf(reinterpret_cast<char*>(p.paths.path[k]), PathBytes, "c:\\%s\\poreng.%s", d.folder.c_str(),
                          names[k]);
        loadSubstitutionTable(cpu, p.paths, p.store);
        openDictionary(cpu, p.paths, p.store);
        const int32_t count = entryCount(cpu, p.store);
        auto lookUp = [&](const std::string& key) {
            std::memcpy(p.word, key.c_str(), key.size() + 1);
            uint16_t found = 0;
            const int32_t position = findWord(cpu, p.store, count, p.word, found);
            if (!found) std::abort();
            return position;
        };

        DosTraffic traffic;
        const pc::FarPtr dosEntry = cpu.vector(0x21);
        const pc::FarPtr watch(0xC800, 0x0010);
        cpu.registerRoutine(watch, pc::RoutineOwner{}, pc::RoutineKind::InterruptStatus, [&](pc::Cpu& c) {
            ++traffic.calls;
            if (c.regs.ah() == 0x3F && c.regs.cx == IndexEntryBytes) ++traffic.indexReads;
            if (c.regs.ah() == 0x3F && c.regs.cx == TailReadBytes) ++traffic.tailReads;
            c.callInterruptHandler(dosEntry);
        }, "benchmark count of INT 21h");
        cpu.setVector(0x21, watch);
        constexpr int Sample = 512;
        for (int i = 0; i < Sample; ++i) lookUp(d.keys[size_t(i) % d.keys.size()]);
        cpu.setVector(0x21, dosEntry);

        const uint64_t missesBefore = machine.dos.files().buffers().misses();
        const uint64_t syscallsBefore = readSyscalls();
        size_t next = 0;
        for (auto _ : state) benchmark::DoNotOptimize(lookUp(d.keys[next++ % d.keys.size()]));
        const double lookups = double(state.iterations());
        state.counters["syscalls/lookup"] = double(readSyscalls() - syscallsBefore) / lookups;
        state.counters["int13h/lookup"] = double(machine.dos.files().buffers().misses() - missesBefore) / lookups;
        state.counters["probes/lookup"] = double(traffic.indexReads) / Sample;
        state.counters["tails/lookup"] = double(traffic.tailReads) / Sample;
        state.counters["int21h/lookup"] = double(traffic.calls) / Sample;

        // The ratio in one place: both bisections over the same keys, timed
        // back to back here.
        HostFiles files(cacheFolder() / d.folder);
        uint64_t preads = 0;
        auto timePerLookup = [&](auto&& lookUpOne) {
            const auto start = std::chrono::steady_clock::now();
            for (const std::string& key : d.keys) benchmark::DoNotOptimize(lookUpOne(key));
            return double(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                              .count()) / double(d.keys.size());
        };
        const double dosNs = timePerLookup(lookUp);
        const double hostNs = timePerLookup([&](const std::string& key) {
            return hostFindWord(files, d.table, count, key, preads);
        });
        state.counters["host_ns/lookup"] = hostNs;
        state.counters["dos/host"] = dosNs / hostNs;
        closeDictionary(cpu, p.store);
    }});
    const pc::ProcessResult result = machine.runProgram("c:\\probe.com");
    if (result.loadError != pc::DosError::None) state.SkipWithError("probe.com did not load");
}
BENCHMARK(BM_FindWordThroughDos)->Arg(10000)->Arg(1000000);

}  // namespace
