// findWord per lookup through the virtual DOS (kelva's store: INT 21h 42h
// and 3Fh on the index and tail files, DOS's sector buffers) against the
// floor: the same bisection over the same .ndx and .sfx mapped into host
// memory, each probe decoding and comparing in place, code by code, and
// touching the tail only when the head has not decided. On 10,000 and
// 1,000,000 generated entries and on the shipped poreng (argument 0). Both
// run in one process over the same keys, so their ratio (dos/floor) is read
// straight off one report.
//
// Further down: a new word at the start of the 1,000,000-entry index
// against a plain host copy of the same bytes, and one lookup and choice
// through the translation chooser against findWord alone.
//
// The generated dictionaries are built once per build folder, into
// bench-cache/ there, and reused by later runs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "dictionary/editing.h"
#include "dictionary/store.h"
#include "pc/dos/files.h"
#include "pc/machine.h"
#include "popups/dictionary_windows.h"
#include "popups/window.h"
#include "resident/data_area.h"
#include "resident/popup_parts.h"
#include "tests/dictionary/dictionary_builder.h"
#include "textmode/keyboard.h"
#include "textmode/program.h"
#include "tools/codepage.h"

namespace {

namespace fs = std::filesystem;
using namespace lexavo::dictionary;
using lexavo::popups::DictionaryWindowParts;
using lexavo::popups::lookUpWord;
using lexavo::testing::bytesOf;

// A file mapped read-only for the floor search.
struct MappedFile {
    const uint8_t* data = nullptr;
    size_t size = 0;
    explicit MappedFile(const fs::path& path) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct stat st{};
        if (fd < 0 || ::fstat(fd, &st) != 0) std::abort();
        size = size_t(st.st_size);
        void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        ::close(fd);
        if (at == MAP_FAILED) std::abort();
        data = static_cast<const uint8_t*>(at);
    }
    ~MappedFile() { ::munmap(const_cast<uint8_t*>(data), size); }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
};

struct Dictionary {
    std::string name;                 // its folder under the cache, which is drive C:
    fs::path folder;                  // holds poreng.ndx, .sfx, .sbs
    SubstitutionTable table;
    std::vector<std::string> keys;    // stored words looked up, in random order
};

const fs::path& cacheFolder() {
    static const fs::path folder = LEXAVO_BENCH_CACHE;
    return folder;
}

// ---- the floor ---------------------------------------------------------------

// The index order between word and the entry's key as the search sees it,
// decoded and compared in place by the format layer, the tail taken
// straight from the mapped file. The steps are kelva's own (head; the tail
// only when the head leaves the order open; the end), so the floor does the
// same compare work and nothing more: compareStoredWord would unpack the
// tail offset and place the tail on every probe.
int compareInPlace(const SubstitutionTable& table, std::span<const uint8_t> word, const IndexEntry& entry,
                   const MappedFile& tails) {
    uint16_t at = 0;
    if (const int order = compareStoredPart(table, word, entry.head, at); order != 0) return order;
    if (const uint32_t tailOffset = unpack24(entry.tailOffset); tailOffset != 0) {
        std::span<const uint8_t> tail;
        if (tailOffset < tails.size)
            tail = std::span<const uint8_t>(tails.data + tailOffset, std::min<size_t>(TailReadBytes, tails.size - tailOffset));
        if (const int order = compareStoredPart(table, word, tail, at); order != 0) return order;
    }
    return compareStoredEnd(word, at);
}

struct Floor {
    MappedFile index, tails;
    int32_t count;
    explicit Floor(const fs::path& folder)
        : index(folder / "poreng.ndx"), tails(folder / "poreng.sfx"), count(int32_t(index.size / IndexEntryBytes)) {}
    const IndexEntry& entry(int32_t position) const {
        return *reinterpret_cast<const IndexEntry*>(index.data + size_t(position) * IndexEntryBytes);
    }
    int32_t findWord(const SubstitutionTable& table, const uint8_t* text, uint16_t& found) const {
        const std::span<const uint8_t> word(text, std::strlen(reinterpret_cast<const char*>(text)));
        int32_t low = 0, high = count - 1;
        while (low < high) {
            const int32_t middle = low + (high - low) / 2;
            if (compareInPlace(table, word, entry(middle), tails) > 0) low = middle + 1;
            else high = middle;
        }
        found = compareInPlace(table, word, entry(high), tails) == 0 ? 1 : 0;
        return high;
    }
};

// The dictionary of `entries` generated words, built unless the cache has
// it; 0 stands for the shipped poreng. The keys are stored words decoded.
Dictionary& dictionary(size_t entries) {
    static std::map<size_t, Dictionary> built;
    auto found = built.find(entries);
    if (found != built.end()) return found->second;
    Dictionary& d = built[entries];
    d.name = entries == 0 ? "poreng" : "d" + std::to_string(entries);
    d.folder = cacheFolder() / d.name;
    if (entries == 0) {
        fs::create_directories(d.folder);
        for (const char* extension : {".ndx", ".sfx", ".rec", ".sbs"})
            fs::copy_file(fs::path(LEXAVO_LANGUAGES_DIR) / "kelva" / (std::string("poreng") + extension),
                          d.folder / (std::string("poreng") + extension), fs::copy_options::overwrite_existing);
        std::ifstream in(d.folder / "poreng.sbs", std::ios::binary);
        const std::vector<uint8_t> sbs{std::istreambuf_iterator<char>(in), {}};
        loadSubstitutionTable(d.table, sbs);
    } else {
        const std::string sbs = lexavo::testing::testSubstitutionFile();
        loadSubstitutionTable(d.table, bytesOf(sbs));
        const fs::path stamp = d.folder / "complete";
        if (!fs::exists(stamp)) {
            fs::create_directories(d.folder);
            std::ofstream(d.folder / "poreng.sbs", std::ios::binary) << sbs;
            lexavo::testing::buildDictionary(d.table, lexavo::testing::testWords(entries), d.folder / "poreng");
            std::ofstream(stamp) << entries << "\n";
        }
    }
    const Floor floor(d.folder);
    std::mt19937 random(2026);
    for (int i = 0; i < 4096; ++i) {
        const IndexEntry& entry = floor.entry(int32_t(random() % uint32_t(floor.count - 1)));
        uint8_t tail[TailReadBytes + 1] = {};
        const uint32_t tailOffset = unpack24(entry.tailOffset);
        if (tailOffset != 0 && tailOffset < floor.tails.size)
            std::memcpy(tail, floor.tails.data + tailOffset,
                        std::min<size_t>(TailReadBytes, floor.tails.size - tailOffset));
        uint8_t codes[CodeBufferBytes], text[CodeBufferBytes];
        entryKey(entry, tail, codes);
        decodeCodes(d.table, std::span<const uint8_t>(codes, MaxWordCodes), text);
        d.keys.emplace_back(reinterpret_cast<const char*>(text));
    }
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

void BM_FloorInMemory(benchmark::State& state) {
    Dictionary& d = dictionary(size_t(state.range(0)));
    const Floor floor(d.folder);
    size_t next = 0;
    for (auto _ : state) {
        uint16_t found = 0;
        benchmark::DoNotOptimize(
            floor.findWord(d.table, reinterpret_cast<const uint8_t*>(d.keys[next++ % d.keys.size()].c_str()), found));
        if (!found) std::abort();
    }
    state.counters["entries"] = double(floor.count);
}

BENCHMARK(BM_FloorInMemory)->Arg(10000)->Arg(0)->Arg(1000000);

// ---- findWord through the virtual DOS ------------------------------------------

struct ProbeData {
    DictionaryPaths paths;
    DictionaryStore store;
    uint8_t word[CodeBufferBytes];
};
constexpr uint16_t ProbeDataOffset = 0x1000;

// What lookups ask of DOS, counted by routines on INT 21h and INT 13h that
// are taken out again before anything is timed.
struct DosTraffic {
    uint64_t calls = 0, indexReads = 0, tailReads = 0;
};

// Puts a routine at `at` on vector that runs count and hands the call on,
// flags and all, to the handler it replaced; returns that handler, for the
// caller to set back.
template <class Count>
pc::FarPtr watchVector(pc::Cpu& cpu, uint8_t vector, pc::FarPtr at, const char* name, Count count) {
    const pc::FarPtr previous = cpu.vector(vector);
    cpu.registerRoutine(at, pc::RoutineOwner{}, pc::RoutineKind::InterruptStatus,
                        [previous, count](pc::Cpu& c) {
                            count(c);
                            c.callInterruptHandler(previous);
                        },
                        name);
    cpu.setVector(vector, at);
    return previous;
}

pc::FarPtr countDosCalls(pc::Cpu& cpu, DosTraffic& traffic) {
    return watchVector(cpu, 0x21, pc::FarPtr(0xC800, 0x0010), "benchmark count of INT 21h", [&traffic](pc::Cpu& c) {
        ++traffic.calls;
        if (c.regs.ah() == 0x3F && c.regs.cx == IndexEntryBytes) ++traffic.indexReads;
        if (c.regs.ah() == 0x3F && c.regs.cx == TailReadBytes) ++traffic.tailReads;
    });
}

// Runs body inside a program, probe.com, whose data area holds the store of
// dictionary d, loaded and opened, as kelva's does. body gets the machine,
// the processor and a lookUp of one stored key that must be found.
template <class Body>
void runProbe(benchmark::State& state, Dictionary& d, Body&& body) {
    pc::Machine machine(pc::MachineConfig{pc::DosVersion{}, pc::DriveFolders{{}, {}, cacheFolder()}});
    machine.boot();
    std::ofstream(cacheFolder() / "probe.com", std::ios::binary) << pc::Dos::programFileText("probe");

    machine.dos.registerProgram(pc::ProgramSpec{"probe", [&](pc::Cpu& cpu) {
        ProbeData& p = lexavo::textmode::dataArea<ProbeData>(cpu, ProbeDataOffset);
        std::memset(static_cast<void*>(&p), 0, sizeof p);
        const char* names[] = {"ndx", "rec", "sfx", "sbs", "hlp", "grm", "kys"};
        for (int k = 0; k < 7; ++k)
            std::snprintf(reinterpret_cast<char*>(p.paths.path[k]), PathBytes, "c:\\%s\\poreng.%s", d.name.c_str(),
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
        body(machine, cpu, lookUp);
        closeDictionary(cpu, p.store);
    }});
    const pc::ProcessResult result = machine.runProgram("c:\\probe.com");
    if (result.loadError != pc::DosError::None) state.SkipWithError("probe.com did not load");
}

void BM_FindWordThroughDos(benchmark::State& state) {
    Dictionary& d = dictionary(size_t(state.range(0)));
    runProbe(state, d, [&](pc::Machine& machine, pc::Cpu& cpu, auto& lookUp) {
        // The calls counted over the first 512 keys (BM_DosCallsPerLookup
        // counts every key).
        DosTraffic traffic;
        const pc::FarPtr dosEntry = countDosCalls(cpu, traffic);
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

        // The ratio in one place: both searches over the same keys, timed
        // back to back here, the best of five passes each.
        const Floor floor(d.folder);
        auto timePerLookup = [&](auto&& lookUpOne) {
            double best = 1e300;
            for (int pass = 0; pass < 5; ++pass) {
                const auto start = std::chrono::steady_clock::now();
                for (const std::string& key : d.keys) benchmark::DoNotOptimize(lookUpOne(key));
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
                best = std::min(best, double(ns.count()) / double(d.keys.size()));
            }
            return best;
        };
        const double dosNs = timePerLookup(lookUp);
        const double floorNs = timePerLookup([&](const std::string& key) {
            uint16_t found = 0;
            return floor.findWord(d.table, reinterpret_cast<const uint8_t*>(key.c_str()), found);
        });
        state.counters["dos_ns/lookup"] = dosNs;
        state.counters["floor_ns/lookup"] = floorNs;
        state.counters["dos/floor"] = dosNs / floorNs;
    });
}
BENCHMARK(BM_FindWordThroughDos)->Arg(10000)->Arg(0)->Arg(1000000);

// The first 50,000 words of the Portuguese message catalogues, in the order
// they stand there (data/scripts/catalogue_words.sh), in code page 860:
// running text, where words repeat and many are not in the dictionary.
// Empty when the catalogues cannot be read.
const std::vector<std::string>& runningText() {
    static const std::vector<std::string> words = [] {
        std::vector<std::string> taken;
        const std::string command = "bash " LEXAVO_SOURCE_DIR "/data/scripts/catalogue_words.sh pt 2>/dev/null";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) return taken;
        const lexavo::tools::CodePage codePage(860);
        char line[512];
        while (taken.size() < 50000 && std::fgets(line, sizeof line, pipe) != nullptr) {
            std::string_view word(line);
            while (!word.empty() && (word.back() == '\n' || word.back() == '\r')) word.remove_suffix(1);
            const std::optional<std::string> bytes = codePage.fromUtf8(word);
            if (bytes && !bytes->empty() && bytes->size() <= MaxWordCodes) taken.push_back(*bytes);
        }
        while (std::fgets(line, sizeof line, pipe) != nullptr) {}
        ::pclose(pipe);
        return taken;
    }();
    return words;
}

// findWord through the virtual DOS against the floor over running text, the
// shipped poreng: each word of the text in turn, found or not. Both timed
// back to back over the whole text, A/B alternating, the best of five
// passes each; int21h/lookup counts every call over one pass.
void BM_FindWordOverRunningText(benchmark::State& state) {
    const std::vector<std::string>& text = runningText();
    if (text.size() < 1000) {
        state.SkipWithError("the Portuguese message catalogues could not be read");
        return;
    }
    Dictionary& d = dictionary(0);
    const Floor floor(d.folder);
    runProbe(state, d, [&](pc::Machine&, pc::Cpu& cpu, auto&) {
        ProbeData& p = lexavo::textmode::dataArea<ProbeData>(cpu, ProbeDataOffset);
        const int32_t count = entryCount(cpu, p.store);
        size_t foundWords = 0;
        auto dosLookUp = [&](const std::string& word) {
            std::memcpy(p.word, word.c_str(), word.size() + 1);
            uint16_t found = 0;
            const int32_t position = findWord(cpu, p.store, count, p.word, found);
            foundWords += found;
            return position;
        };
        auto floorLookUp = [&](const std::string& word) {
            uint16_t found = 0;
            return floor.findWord(d.table, reinterpret_cast<const uint8_t*>(word.c_str()), found);
        };
        // Both searches must agree on every word.
        for (const std::string& word : text)
            if (dosLookUp(word) != floorLookUp(word)) {
                state.SkipWithError("the two searches disagree");
                return;
            }
        DosTraffic traffic;
        const pc::FarPtr dosEntry = countDosCalls(cpu, traffic);
        foundWords = 0;
        for (const std::string& word : text) dosLookUp(word);
        cpu.setVector(0x21, dosEntry);
        const double words = double(text.size());
        state.counters["words"] = words;
        state.counters["found%"] = 100.0 * double(foundWords) / words;
        state.counters["int21h/lookup"] = double(traffic.calls) / words;
        state.counters["tails/lookup"] = double(traffic.tailReads) / words;

        double dosNs = 1e300, floorNs = 1e300;
        auto pass = [&](auto&& lookUpOne) {
            const auto start = std::chrono::steady_clock::now();
            for (const std::string& word : text) benchmark::DoNotOptimize(lookUpOne(word));
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
            return double(ns.count()) / words;
        };
        for (auto _ : state)
            for (int round = 0; round < 5; ++round) {
                dosNs = std::min(dosNs, pass(dosLookUp));
                floorNs = std::min(floorNs, pass(floorLookUp));
            }
        state.counters["dos_ns/lookup"] = dosNs;
        state.counters["floor_ns/lookup"] = floorNs;
        state.counters["dos/floor"] = dosNs / floorNs;
    });
}
BENCHMARK(BM_FindWordOverRunningText)->Iterations(1)->Unit(benchmark::kMillisecond);

// What one lookup asks of DOS, counted over every key the ratio above is
// timed on, with the sector buffers as warm as they are there (one pass
// first): INT 21h calls, index and tail reads, and INT 13h calls counted on
// their vector, which must equal the sector-buffer misses. Not timed; the
// counts are the same on every run.
void BM_DosCallsPerLookup(benchmark::State& state) {
    Dictionary& d = dictionary(size_t(state.range(0)));
    runProbe(state, d, [&](pc::Machine& machine, pc::Cpu& cpu, auto& lookUp) {
        for (const std::string& key : d.keys) lookUp(key);
        DosTraffic traffic;
        uint64_t diskCalls = 0;
        const pc::FarPtr dosEntry = countDosCalls(cpu, traffic);
        const pc::FarPtr diskEntry = watchVector(cpu, 0x13, pc::FarPtr(0xC800, 0x0020), "benchmark count of INT 13h",
                                                 [&diskCalls](pc::Cpu&) { ++diskCalls; });
        const uint64_t missesBefore = machine.dos.files().buffers().misses();
        for (auto _ : state)
            for (const std::string& key : d.keys) lookUp(key);
        const uint64_t misses = machine.dos.files().buffers().misses() - missesBefore;
        cpu.setVector(0x13, diskEntry);
        cpu.setVector(0x21, dosEntry);
        const double lookups = double(state.iterations()) * double(d.keys.size());
        state.counters["int21h/lookup"] = double(traffic.calls) / lookups;
        state.counters["probes/lookup"] = double(traffic.indexReads) / lookups;
        state.counters["tails/lookup"] = double(traffic.tailReads) / lookups;
        state.counters["int13h/lookup"] = double(diskCalls) / lookups;
        if (diskCalls != misses) state.SkipWithError("INT 13h calls and sector-buffer misses differ");
    });
}
BENCHMARK(BM_DosCallsPerLookup)->Arg(10000)->Arg(0)->Arg(1000000)->Iterations(1);

}  // namespace

// ---- a new word at the start of the index, through the virtual DOS ---------------
//
// insertNewEntry of a word that sorts before every entry of the 1,000,000
// generated ones: one 11-byte append, then every entry moved up by one in
// blocks of 200 through INT 21h 42h, 3Fh and 40h. Its peer is the physical
// floor: the same bytes read and written one entry further on by plain host
// calls. Each run starts from the untouched index (copied back while the
// clock is paused); the ratio dos/hostcopy compares the best runs of both.

namespace {

struct EditData {
    DictionaryPaths paths;
    DictionaryStore store;
    EditBuffers edit;
};

double hostCopyNs(const fs::path& index) {
    std::vector<uint8_t> bytes(fs::file_size(index));
    double best = 1e300;
    for (int pass = 0; pass < 3; ++pass) {
        fs::copy_file(index, index.string() + ".copy", fs::copy_options::overwrite_existing);
        const auto start = std::chrono::steady_clock::now();
        const int fd = ::open((index.string() + ".copy").c_str(), O_RDWR);
        if (fd < 0 || ::pread(fd, bytes.data(), bytes.size(), 0) != ssize_t(bytes.size())) std::abort();
        if (::pwrite(fd, bytes.data(), bytes.size(), IndexEntryBytes) != ssize_t(bytes.size())) std::abort();
        ::close(fd);
        const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
        best = std::min(best, double(ns.count()));
    }
    fs::remove(index.string() + ".copy");
    return best;
}

void BM_InsertAtStartThroughDos(benchmark::State& state) {
    Dictionary& d = dictionary(size_t(state.range(0)));
    const fs::path work = cacheFolder() / "insert";
    fs::create_directories(work);
    for (const char* extension : {".ndx", ".sfx", ".rec", ".sbs"})
        fs::copy_file(d.folder / (std::string("poreng") + extension), work / (std::string("poreng") + extension),
                      fs::copy_options::overwrite_existing);
    const fs::path original = d.folder / "poreng.ndx";
    pc::Machine machine(pc::MachineConfig{pc::DosVersion{}, pc::DriveFolders{{}, {}, cacheFolder()}});
    machine.boot();
    std::ofstream(cacheFolder() / "insert.com", std::ios::binary) << pc::Dos::programFileText("insert");
    double bestDosNs = 1e300;
    machine.dos.registerProgram(pc::ProgramSpec{"insert", [&](pc::Cpu& cpu) {
        EditData& p = lexavo::textmode::dataArea<EditData>(cpu, ProbeDataOffset);
        std::memset(static_cast<void*>(&p), 0, sizeof p);
        lexavo::testing::setDictionaryPaths(p.paths, "c:\\insert");
        loadSubstitutionTable(cpu, p.paths, p.store);
        for (auto _ : state) {
            state.PauseTiming();
            fs::copy_file(original, work / "poreng.ndx", fs::copy_options::overwrite_existing);
            openDictionary(cpu, p.paths, p.store);
            std::memset(&p.edit.entryBuffer, 0, sizeof p.edit.entryBuffer);
            encodeText(p.store.table, bytesOf("---"), std::span<uint8_t>(p.edit.wordCodes, MaxWordCodes + 1));
            writeWordOfEntry(cpu, p.paths, p.store, p.edit);
            state.ResumeTiming();
            const auto start = std::chrono::steady_clock::now();
            if (insertNewEntry(cpu, p.paths, p.store, p.edit, 0) != EditDone) std::abort();
            const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
            bestDosNs = std::min(bestDosNs, double(ns.count()));
            state.PauseTiming();
            closeDictionary(cpu, p.store);
            state.ResumeTiming();
        }
    }});
    const pc::ProcessResult result = machine.runProgram("c:\\insert.com");
    if (result.loadError != pc::DosError::None) state.SkipWithError("insert.com did not load");
    const double copyNs = hostCopyNs(original);
    state.counters["entries"] = double(fs::file_size(original) / IndexEntryBytes);
    state.counters["hostcopy_ms"] = copyNs / 1e6;
    state.counters["dos_ms"] = bestDosNs / 1e6;
    state.counters["dos/hostcopy"] = bestDosNs / copyNs;
}
BENCHMARK(BM_InsertAtStartThroughDos)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(5);

// ---- one lookup and choice through the windows against findWord alone ------------
//
// lookUpWord on a stored word with Enter waiting in the BIOS buffer: the
// search, the chooser's window and its first page read a byte at a time,
// and the choice. Its peer, timed back to back over the same words, is
// findWord alone; lookup/findWord is their ratio.

void BM_LookUpWordThroughTheChooser(benchmark::State& state) {
    Dictionary& d = dictionary(size_t(state.range(0)));
    pc::Machine machine(pc::MachineConfig{pc::DosVersion{}, pc::DriveFolders{{}, {}, cacheFolder()}});
    machine.boot();
    std::ofstream(cacheFolder() / "lookup.com", std::ios::binary) << pc::Dos::programFileText("lookup");
    machine.dos.registerProgram(pc::ProgramSpec{"lookup", [&](pc::Cpu& cpu) {
        lexavo::resident::KelvaData& k = lexavo::resident::dataArea(cpu);
        std::memset(static_cast<void*>(&k), 0, sizeof k);
        lexavo::testing::setDictionaryPaths(k.paths, "c:\\" + d.name);
        loadSubstitutionTable(cpu, k.paths, k.dictionary);
        openDictionary(cpu, k.paths, k.dictionary);
        lexavo::popups::setPopupColours(cpu, k.geometry);
        lexavo::popups::clearPopupWindow(cpu, k.geometry);
        lexavo::popups::drawWordPhraseWindow(cpu, k.geometry);
        DictionaryWindowParts parts = lexavo::resident::dictionaryWindowParts(k);
        auto lookUp = [&](const std::string& key) {
            lexavo::textmode::storeKey(cpu, 0x1C, 0x0D);
            return lookUpWord(cpu, parts, reinterpret_cast<const uint8_t*>(key.c_str()))[0];
        };
        const int32_t count = entryCount(cpu, k.dictionary);
        auto findOnly = [&](const std::string& key) {
            uint16_t found = 0;
            return findWord(cpu, k.dictionary, count, reinterpret_cast<const uint8_t*>(key.c_str()), found);
        };
        size_t next = 0;
        for (auto _ : state) benchmark::DoNotOptimize(lookUp(d.keys[next++ % d.keys.size()]));
        auto timePer = [&](auto&& one) {
            double best = 1e300;
            for (int pass = 0; pass < 3; ++pass) {
                const auto start = std::chrono::steady_clock::now();
                for (const std::string& key : d.keys) benchmark::DoNotOptimize(one(key));
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
                best = std::min(best, double(ns.count()) / double(d.keys.size()));
            }
            return best;
        };
        const double lookupNs = timePer(lookUp);
        const double findNs = timePer(findOnly);
        state.counters["findWord_us"] = findNs / 1e3;
        state.counters["lookup_us"] = lookupNs / 1e3;
        state.counters["lookup/findWord"] = lookupNs / findNs;
        closeDictionary(cpu, k.dictionary);
    }});
    const pc::ProcessResult result = machine.runProgram("c:\\lookup.com");
    if (result.loadError != pc::DosError::None) state.SkipWithError("lookup.com did not load");
}
BENCHMARK(BM_LookUpWordThroughTheChooser)->Arg(0)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
