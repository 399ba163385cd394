// help_shot: a picture of the help or grammar viewer, drawn as the front
// ends and the script language's shot command draw the screen, for reading
// the viewer with one's own eyes. Not a test.
//
//   help_shot FILE CODEPAGE PAGEDOWNS OUT.png
//
// FILE is a laid-out .hlp (shown as the help) or .grm (as the grammar,
// under its own title); the viewer opens it from page 1 over a
// screen of the word processor's blue, at the top left corner, and PAGEDOWNS
// presses of PgDn later the screen is written to OUT.png.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/render.h"
#include "host/screen_charset.h"
#include "host/screen_state.h"
#include "popups/help_viewer.h"
#include "popups/window.h"
#include "tests/support/kelva_harness.h"
#include "textmode/keyboard.h"

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: help_shot FILE CODEPAGE PAGEDOWNS OUT.png\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const int codePage = std::atoi(argv[2]);
    const int pageDowns = std::atoi(argv[3]);
    const std::string out = argv[4];

    lexavo::testing::VirtualPc pc("help-shot");
    const bool grammar = std::filesystem::path(argv[1]).extension() == ".grm";
    pc.writeFile(grammar ? "kelva/poreng.grm" : "kelva/poreng.hlp", bytes);
    for (uint16_t i = 0; i < 2000; ++i)
        pc.memory().writeWord(pc::FarPtr(0xB800, uint16_t(2 * i)), uint16_t(0x1700 | (i % 80 < 60 ? 0xB0 : ' ')));
    lexavo::testing::KelvaHarness harness(pc);
    harness.addAction("help", [grammar](pc::Cpu& cpu, lexavo::resident::KelvaData& data) {
        lexavo::popups::setPopupColours(cpu, data.geometry);
        lexavo::popups::viewHelpText(cpu, data.help, data.geometry, data.paths,
                                     grammar ? lexavo::popups::HelpText::Grammar : lexavo::popups::HelpText::Help);
    });
    bool written = false;
    lexavo::testing::KeyScript script;
    for (int i = 0; i < pageDowns; ++i) script.push_back(lexavo::textmode::keys::PageDown);
    script.push_back(lexavo::testing::look([&] {
        host::ScreenState screen = host::captureScreen(pc.machine());
        screen.codePage = codePage;
        const host::ScreenCharset charset(codePage);
        const host::ScreenFont font(charset);
        host::Frame frame;
        host::renderScreen(screen, font, host::BlinkPhase::Shown, frame);
        written = host::writePng(out, frame);
    }));
    script.push_back(lexavo::textmode::keys::Escape);
    const lexavo::testing::HarnessRun run = harness.run("help", script);
    if (!run.ok() || !written) {
        std::fprintf(stderr, "help_shot: %s\n", run.problem.empty() ? "cannot write the picture" : run.problem.c_str());
        return 1;
    }
    return 0;
}
