/*
 * Chooses which groups of 2 to 4 bytes get a slot of their own, so that the corpus takes few
 * codes. TableBuilder first collects the single characters that need slots and the text of slot
 * 42, then ranks groups by a rough count and refines the choice by encoding the corpus. place
 * turns a choice into slots and loads them into table_, so result_ and table_ agree whenever
 * refine encodes. substitutionFileBytes gives the file form, used both for that loading and for
 * the output.
 */
#include "tools/table_maker.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>

namespace lexavo::tools {

namespace dict = lexavo::dictionary;

namespace {

// Each round encodes the whole corpus again, so the running time grows with this number.
constexpr int RefinementRounds = 6;
constexpr char FallbackText = '?';

// Bytes a slot cannot hold: the loader ends a line at LF, drops a CR before
// it and stops at Ctrl-Z; 0 ends the slot's text.
bool slotCanHold(unsigned char byte) { return byte != 0 && byte != '\n' && byte != '\r' && byte != 26; }

bool groupCanBeSlot(const std::string& group) {
    return std::all_of(group.begin(), group.end(), [](char c) { return slotCanHold(static_cast<unsigned char>(c)); });
}

using Counts = std::unordered_map<std::string, long>;

// A group scores the codes it would save at each place: "abcd" adds 1 each for ab, bc and cd, 2
// for abc and bcd, and 3 for abcd. Overlapping places all count, so the score is higher than what
// can really be saved together.
void countGroups(const std::string& text, Counts& counts) {
    for (size_t length = 2; length <= 4; ++length)
        for (size_t i = 0; i + length <= text.size(); ++i) {
            std::string group = text.substr(i, length);
            if (groupCanBeSlot(group)) counts[group] += static_cast<long>(length - 1);
        }
}

// Letters, digits and punctuation a user may type into a new word, so that
// typed text does not fall back to "?".
std::set<unsigned char> typableBytes(int codePage) {
    std::set<unsigned char> bytes;
    // Starts after the space, which has a fixed slot.
    for (int c = 33; c < 127; ++c) bytes.insert(static_cast<unsigned char>(c));
    // Page 866 keeps its Russian letters in two ranges, with other signs between them.
    if (codePage == 866) {
        for (int c = 128; c <= 175; ++c) bytes.insert(static_cast<unsigned char>(c));
        for (int c = 224; c <= 241; ++c) bytes.insert(static_cast<unsigned char>(c));
    } else {
        for (int c = 128; c <= 154; ++c) bytes.insert(static_cast<unsigned char>(c));
        for (int c = 160; c <= 165; ++c) bytes.insert(static_cast<unsigned char>(c));
    }
    return bytes;
}

// Serves one run. The corpus is held by reference and must outlive the builder.
class TableBuilder {
public:
    TableBuilder(const TableCorpus& corpus, int codePage) : corpus_(corpus) {
        for (const auto* list : {&corpus.words, &corpus.translations})
            for (const std::string& text : *list)
                for (unsigned char c : text) corpusBytes_.insert(c);
        for (unsigned char c : typableBytes(codePage)) singles_.insert(c);
        for (unsigned char c : corpusBytes_) singles_.insert(c);
        // The space and the fallback character get fixed slots in place, so they must not take a
        // second one.
        singles_.erase(' ');
        singles_.erase(static_cast<unsigned char>(FallbackText));
        // Walks a copy, because the loop erases from the set itself.
        for (unsigned char c : std::set<unsigned char>(singles_))
            if (!slotCanHold(c)) {
                singles_.erase(c);
                if (corpusBytes_.count(c))
                    result_.problems.push_back("byte " + std::to_string(c) + " of the corpus cannot stand in a slot");
            }
        // The line feed keeps the end of one translation and the start of the next from looking
        // like the text sought for slot 42.
        for (const std::string& text : corpus.translations) translationText_ += text + '\n';
        chooseSlot42();
    }

    MadeTable run() {
        // Single characters come first and groups get what is left: 100 singles leave 152. The
        // minimum keeps the unsigned subtraction from wrapping when there are more than 252.
        const size_t groupSlots = 252 - std::min<size_t>(singles_.size(), 252);
        Counts counts;
        for (const auto* list : {&corpus_.words, &corpus_.translations})
            for (const std::string& text : *list) countGroups(text, counts);
        std::vector<std::pair<std::string, long>> ranked(counts.begin(), counts.end());
        // Equal scores are ordered by text, so the result does not hang on the order of the hash
        // map.
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        std::vector<std::string> groups;
        for (const auto& [group, score] : ranked) {
            if (groups.size() == groupSlots) break;
            groups.push_back(group);
        }
        for (int round = 0; round < RefinementRounds; ++round) refine(groups, groupSlots);
        // The last refinement changed the groups after its own placing, so they are placed once
        // more.
        place(groups);
        return result_;
    }

private:
    void chooseSlot42() {
        // Takes the first byte whose fourfold repeat occurs in no translation.
        for (unsigned char c : {255, 254, 253, 252, 127}) {
            const std::string text(4, static_cast<char>(c));
            if (translationText_.find(text) == std::string::npos) {
                slot42_ = text;
                return;
            }
        }
        slot42_ = "\x7f\xfe\x7f\xfe";
    }

    // Encodes the corpus with the current groups; keeps the groups that
    // really save codes and replaces the weakest by the groups most frequent
    // in what is still coded one character at a time.
    void refine(std::vector<std::string>& groups, size_t groupSlots) {
        // Brings table_ in line with the groups before the corpus is encoded with it.
        place(groups);
        std::map<std::string, long> saving;
        for (const std::string& group : groups) saving[group] = 0;
        Counts residual;
        dict::SlotIndex slots;
        dict::indexSlots(table_, slots);
        for (const auto* list : {&corpus_.words, &corpus_.translations})
            for (const std::string& text : *list) {
                const Bytes codes = encodeWithTable(table_, slots, text);
                // Text between two used groups. New groups are counted inside such a stretch,
                // since one reaching across would break up a group already in use.
                std::string run;
                for (uint8_t code : codes) {
                    const std::string& slot = result_.slots[code];
                    if (slot.size() > 1 && saving.count(slot)) {
                        // Each use replaces its characters by one code, so a group of 4 saves 3.
                        saving[slot] += static_cast<long>(slot.size() - 1);
                        countGroups(run, residual);
                        run.clear();
                    } else {
                        run += slot;
                    }
                }
                countGroups(run, residual);
            }
        std::vector<std::pair<std::string, long>> kept(saving.begin(), saving.end());
        std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        std::vector<std::pair<std::string, long>> fresh;
        for (const auto& [group, score] : residual)
            if (!saving.count(group)) fresh.emplace_back(group, score);
        std::sort(fresh.begin(), fresh.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first < b.first;
        });
        groups.clear();
        size_t next = 0;
        size_t k = 0;
        while (groups.size() < groupSlots && (k < kept.size() || next < fresh.size())) {
            // Fresh scores count overlaps while kept ones are measured, so a newcomer must score
            // more than double: against a saving of 100, 200 stays out and 201 goes in.
            const bool takeFresh = next < fresh.size() && (k >= kept.size() || fresh[next].second > kept[k].second * 2);
            groups.push_back(takeFresh ? fresh[next++].first : kept[k++].first);
        }
    }

    // Slots in the order the encoder needs: groups that start with a space
    // before 119, longer groups before shorter, then the single characters.
    void place(const std::vector<std::string>& groups) {
        // The stable sort keeps groups of the same kind and length in their order of rank.
        std::vector<std::string> ordered = groups;
        std::stable_sort(ordered.begin(), ordered.end(), [](const std::string& a, const std::string& b) {
            const bool spaceA = a[0] == ' ', spaceB = b[0] == ' ';
            if (spaceA != spaceB) return spaceA;
            return a.size() > b.size();
        });
        // place runs once a round, so the slots of the round before are cleared.
        for (std::string& text : result_.slots) text.clear();
        result_.slots[dict::SpaceCode].assign(1, ' ');
        result_.slots[dict::FallbackCode].assign(1, FallbackText);
        result_.slots[42] = slot42_;
        size_t slot = 1;
        // Moves slot past the three reserved ones and returns it; it may return SlotCount, which
        // callers test for.
        auto nextFree = [&] {
            while (slot < dict::SlotCount && (slot == 42 || slot == dict::SpaceCode || slot == dict::FallbackCode)) ++slot;
            return slot;
        };
        for (const std::string& group : ordered) {
            if (nextFree() >= dict::SlotCount) break;
            // Groups that start with a space come first in the order; those that no longer fit
            // before SpaceCode are left out, and the others go on filling slots.
            if (group[0] == ' ' && slot > dict::SpaceCode) continue;
            result_.slots[slot++] = group;
        }
        for (unsigned char c : singles_) {
            if (nextFree() >= dict::SlotCount) {
                result_.problems.push_back("no slot left for byte " + std::to_string(c));
                continue;
            }
            result_.slots[slot++] = std::string(1, static_cast<char>(c));
        }
        // Loading goes through the file bytes, so the encoder sees the table as a reader of the
        // file would.
        const Bytes file = substitutionFileBytes(result_);
        table_ = {};
        dict::loadSubstitutionTable(table_, file);
    }

    const TableCorpus& corpus_;
    std::set<unsigned char> corpusBytes_;
    std::set<unsigned char> singles_;
    std::string translationText_;
    std::string slot42_;
    MadeTable result_;
    dict::SubstitutionTable table_{};
};

}  // namespace

MadeTable makeSubstitutionTable(const TableCorpus& corpus, int codePage) {
    return TableBuilder(corpus, codePage).run();
}

Bytes substitutionFileBytes(const MadeTable& table) {
    Bytes bytes;
    // The first line is slot 1. An empty slot still writes its line end, or the later slots would
    // move up.
    for (size_t slot = 1; slot < dict::SlotCount; ++slot) {
        bytes.insert(bytes.end(), table.slots[slot].begin(), table.slots[slot].end());
        bytes.push_back('\n');
    }
    return bytes;
}

}  // namespace lexavo::tools
