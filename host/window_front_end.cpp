// The virtual PC in an SDL2 window: the text screen drawn from video memory
// (at most 60 times a second), key positions passed on as make and break
// codes, and the speaker as a square wave. The title names the translation
// hotkey; PrtSc saves a picture of the screen and never reaches the PC (on a
// PC it would print the screen, and the virtual PC has no printer).
#include <SDL2/SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "host/font.h"
#include "host/front_ends.h"
#include "host/interactive_link.h"
#include "host/render.h"
#include "host/screen_charset.h"
#include "host/screen_picture.h"
#include "host/sdl_keys.h"
#include "host/stop_signal.h"

namespace host {

namespace {

constexpr int SampleRate = 44100;

// SDL2's functions, taken from the library when a window opens instead of
// linked into lexavo: SDL brings the X11, Wayland and sound-server
// libraries and their codecs with it, about 4.3 MB resident in every
// process, which a script, the dictionary tools and the terminal never use.
#define LEXAVO_SDL_FUNCTIONS(X)                                                                                      \
    X(Init) X(InitSubSystem) X(Quit) X(GetError) X(SetHint) X(OpenAudioDevice) X(PauseAudioDevice)                  \
    X(CloseAudioDevice) X(CreateWindow) X(CreateRenderer) X(RenderSetLogicalSize) X(CreateTexture) X(StartTextInput) \
    X(StopTextInput) X(DestroyTexture) X(DestroyRenderer) X(DestroyWindow) X(UpdateTexture) X(RenderClear)           \
    X(RenderCopy) X(RenderPresent) X(WaitEventTimeout) X(PollEvent) X(GetDisplayUsableBounds) X(SetWindowTitle)

struct SdlFunctions {
#define LEXAVO_SDL_POINTER(name) decltype(&::SDL_##name) name = nullptr;
    LEXAVO_SDL_FUNCTIONS(LEXAVO_SDL_POINTER)
#undef LEXAVO_SDL_POINTER
};
SdlFunctions sdl;

// Opens libSDL2 once and fills sdl; the reason when it cannot.
std::optional<std::string> loadSdl() {
    static void* library = nullptr;
    if (library) return std::nullopt;
    void* handle = ::dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!handle) return std::string(::dlerror());
#define LEXAVO_SDL_LOOKUP(name)                                                    \
    sdl.name = reinterpret_cast<decltype(sdl.name)>(::dlsym(handle, "SDL_" #name)); \
    if (!sdl.name) return "libSDL2 has no SDL_" #name;
    LEXAVO_SDL_FUNCTIONS(LEXAVO_SDL_LOOKUP)
#undef LEXAVO_SDL_LOOKUP
    library = handle;
    return std::nullopt;
}

// Standard error sent to /dev/null while it lives: the sound libraries
// under SDL print their own lines when a machine has no sound card.
class MutedStandardError {
public:
    MutedStandardError() : saved_(::dup(STDERR_FILENO)) {
        const int null = ::open("/dev/null", O_WRONLY);
        if (null >= 0) {
            ::dup2(null, STDERR_FILENO);
            ::close(null);
        }
    }
    ~MutedStandardError() {
        if (saved_ < 0) return;
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
    }
    MutedStandardError(const MutedStandardError&) = delete;
    MutedStandardError& operator=(const MutedStandardError&) = delete;

private:
    int saved_;
};

class SpeakerSound : public pc::ToneSink {
public:
    // Without a sound device the PC runs silent; --verbose says so once.
    explicit SpeakerSound(Verbosity verbosity) {
        {
            MutedStandardError muted;
            if (sdl.InitSubSystem(SDL_INIT_AUDIO) == 0) open();
        }
        if (device_ == 0 && verbosity == Verbosity::Verbose)
            std::cerr << "lexavo: no sound (" << sdl.GetError() << "); the speaker stays silent\n";
    }
    ~SpeakerSound() override {
        if (device_ != 0) sdl.CloseAudioDevice(device_);
    }
    void toneChanged(const pc::ToneEvent& event) override {
        frequencyHertz_.store(event.on ? event.frequencyHertz : 0.0);
    }
    // A short beep of the window's own, not the PC's: a typed character the
    // code page cannot store.
    void bell() { bellSamples_.store(SampleRate / 10); }

private:
    void open() {
        SDL_AudioSpec want{}, have{};
        want.freq = SampleRate;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = &SpeakerSound::fill;
        want.userdata = this;
        device_ = sdl.OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device_ != 0) sdl.PauseAudioDevice(device_, 0);
    }

    static void fill(void* self, Uint8* stream, int bytes) {
        auto& sound = *static_cast<SpeakerSound*>(self);
        auto* samples = reinterpret_cast<int16_t*>(stream);
        const double tone = sound.frequencyHertz_.load();
        const int bell = sound.bellSamples_.load();
        int rung = 0;
        for (int i = 0; i < bytes / 2; ++i) {
            double frequency = tone;
            if (frequency <= 0 && rung < bell) {
                frequency = BellHertz;
                ++rung;
            }
            // Above what the ear and a 44.1 kHz stream can carry the cone
            // only clicks; stay silent there.
            if (frequency <= 0 || frequency > SampleRate / 2.0) {
                samples[i] = 0;
                continue;
            }
            sound.phase_ += frequency / SampleRate;
            if (sound.phase_ >= 1) sound.phase_ -= 1;
            samples[i] = sound.phase_ < 0.5 ? 4000 : -4000;
        }
        if (rung > 0) sound.bellSamples_.fetch_sub(rung);
    }

    static constexpr double BellHertz = 880;
    SDL_AudioDeviceID device_ = 0;
    std::atomic<double> frequencyHertz_{0};
    std::atomic<int> bellSamples_{0};
    double phase_ = 0;
};

class Window : public FrameSink, public KeySource {
public:
    static constexpr const char* Title =
        "Lexavo 3.0 - hold Ctrl + Left Shift to translate; kelva's banner lists the other hotkeys; PrtSc: picture";
    // How long the title shows where a picture went.
    static constexpr std::chrono::seconds NoticeTime{4};

    explicit Window(Session& session) : charset_(session.codePage()), font_(charset_) {
        const int scale = fittingScale();
        window_ = sdl.CreateWindow(Title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, Frame::Width * scale,
                                   Frame::Height * scale, SDL_WINDOW_RESIZABLE);
        if (!window_) throw std::runtime_error(sdl.GetError());
        renderer_ = sdl.CreateRenderer(window_, -1, 0);
        if (!renderer_) throw std::runtime_error(sdl.GetError());
        sdl.RenderSetLogicalSize(renderer_, Frame::Width, Frame::Height);
        texture_ = sdl.CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, Frame::Width,
                                     Frame::Height);
        sdl.StartTextInput();
    }
    ~Window() override {
        sdl.StopTextInput();
        if (texture_) sdl.DestroyTexture(texture_);
        if (renderer_) sdl.DestroyRenderer(renderer_);
        if (window_) sdl.DestroyWindow(window_);
    }
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    std::chrono::milliseconds frameInterval() const override { return std::chrono::milliseconds(16); }

    // A frame goes out only when it would differ from the one shown, or the
    // window lost its picture: an idle PC costs next to nothing.
    void present(const ScreenState& screen, BlinkPhase phase) override {
        if (!redraw_ && screen == shown_ && (phase == shownPhase_ || !screen.blinks())) return;
        redraw_ = false;
        shown_ = screen;
        shownPhase_ = phase;
        if (screen.codePage != charset_.codePage()) {
            charset_.select(screen.codePage);
            font_ = ScreenFont(charset_);
        }
        renderScreen(screen, font_, phase, frame_);
        sdl.UpdateTexture(texture_, nullptr, frame_.pixels.data(), Frame::Width * 4);
        sdl.RenderClear(renderer_);
        sdl.RenderCopy(renderer_, texture_, nullptr, nullptr);
        sdl.RenderPresent(renderer_);
    }

    HostInput poll(std::chrono::milliseconds timeout) override {
        HostInput input;
        input.quit = stopSignal() != 0;
        if (noticeShown_ && WallClock::Clock::now() >= noticeUntil_) {
            sdl.SetWindowTitle(window_, Title);
            noticeShown_ = false;
        }
        SDL_Event event;
        if (!sdl.WaitEventTimeout(&event, int(timeout.count()))) return input;
        do {
            switch (event.type) {
            case SDL_QUIT: input.quit = true; break;
            case SDL_WINDOWEVENT: redraw_ = true; break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: keyEvent(event.key, input); break;
            case SDL_TEXTINPUT: textEvent(event.text.text, input); break;
            default: break;
            }
        } while (sdl.PollEvent(&event));
        return input;
    }

private:
    // The largest whole multiple of 640x400 that fits the display's usable
    // area (without panels and docks); the user may resize it from there.
    static int fittingScale() {
        SDL_Rect usable{};
        if (sdl.GetDisplayUsableBounds(0, &usable) != 0) return 1;
        return std::max(1, std::min(usable.w / Frame::Width, usable.h / Frame::Height));
    }

    // A key whose character is not ASCII (a national key) arrives as text
    // instead, so that it types its own character and not the US one at its
    // position; so does a dead key's result.
    static bool typesNationalCharacter(const SDL_Keysym& keysym) {
        return keysym.sym == SDLK_UNKNOWN || (keysym.sym >= 0x80 && (keysym.sym & SDLK_SCANCODE_MASK) == 0);
    }

    // A held key's repeats send its make code again, as a PC keyboard's
    // typematic repeat does.
    void keyEvent(const SDL_KeyboardEvent& key, HostInput& input) {
        if (key.keysym.scancode == SDL_SCANCODE_PRINTSCREEN) {
            if (key.type == SDL_KEYDOWN && !key.repeat) savePictureOfScreen();
            return;
        }
        const auto scan = scanKeyForSdl(key.keysym.scancode);
        if (!scan) return;
        const bool press = key.type == SDL_KEYDOWN;
        if (press && typesNationalCharacter(key.keysym) && (key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) == 0) return;
        if (!press && !held_.count(key.keysym.scancode)) return;
        if (press) held_.insert(key.keysym.scancode);
        else held_.erase(key.keysym.scancode);
        input.actions.push_back({*scan, press ? Edge::Press : Edge::Release});
    }

    void textEvent(std::string_view text, HostInput& input) {
        while (!text.empty()) {
            const auto c = takeUtf8(text);
            if (!c) break;
            if (*c < 0x80) continue;  // its key position already went through
            const auto byte = charset_.byteFor(*c);
            if (!byte) {
                if (sound_) sound_->bell();
                continue;
            }
            const auto strokes = characterActions(*byte);
            input.actions.insert(input.actions.end(), strokes.begin(), strokes.end());
        }
    }

    // The frame last shown, as it was shown; the title says where it went,
    // and standard error too.
    void savePictureOfScreen() {
        Frame frame;
        renderScreen(shown_, font_, BlinkPhase::Shown, frame);
        const std::string where = describe(savePicture(frame));
        std::cerr << "lexavo: " << where << "\n";
        sdl.SetWindowTitle(window_, ("Lexavo: " + where).c_str());
        noticeShown_ = true;
        noticeUntil_ = WallClock::Clock::now() + NoticeTime;
    }

public:
    void setSound(SpeakerSound* sound) { sound_ = sound; }

private:
    SpeakerSound* sound_ = nullptr;
    ScreenCharset charset_;
    ScreenFont font_;
    Frame frame_;
    bool noticeShown_ = false;
    WallClock::Clock::time_point noticeUntil_;
    std::set<SDL_Scancode> held_;
    ScreenState shown_;
    BlinkPhase shownPhase_ = BlinkPhase::Shown;
    bool redraw_ = true;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
};

// SDL, with a video driver that shows a window. Left to itself SDL would
// fall back to its offscreen driver when the display cannot be reached, and
// the PC would run where nobody sees it; so only the drivers of the display
// the environment names are tried, unless SDL_VIDEODRIVER chooses one.
struct SdlLibrary {
    bool ready = false;
    std::string why;
    SdlLibrary() {
        if (std::optional<std::string> missing = loadSdl()) {
            why = *missing;
            return;
        }
        std::vector<std::pair<const char*, const char*>> drivers;  // SDL's name, the variable naming its display
        if (const char* chosen = std::getenv("SDL_VIDEODRIVER"); chosen && *chosen) {
            drivers.push_back({chosen, nullptr});
        } else {
            for (const auto& [driver, variable] : {std::pair{"wayland", "WAYLAND_DISPLAY"}, std::pair{"x11", "DISPLAY"}})
                if (const char* display = std::getenv(variable); display && *display) drivers.push_back({driver, variable});
        }
        // Signals stop the PC as in the terminal (host/stop_signal.h), not
        // through SDL's own handlers.
        sdl.SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        catchStopSignals();
        for (const auto& [driver, variable] : drivers) {
            sdl.SetHint(SDL_HINT_VIDEODRIVER, driver);
            if (sdl.Init(SDL_INIT_VIDEO) == 0) {
                ready = true;
                return;
            }
            why = variable ? std::string(variable) + "=" + std::getenv(variable) + " cannot be reached (" + sdl.GetError() + ")"
                           : std::string(sdl.GetError());
        }
    }
    ~SdlLibrary() {
        if (sdl.Quit) sdl.Quit();
    }
    SdlLibrary(const SdlLibrary&) = delete;
    SdlLibrary& operator=(const SdlLibrary&) = delete;
};

}  // namespace

int runWindow(Session& session, Verbosity verbosity) {
    SdlLibrary library;
    if (!library.ready) {
        // Said on standard error, and on the terminal's first screen, which
        // covers what was written before it.
        const std::string why = "no window: " + library.why + "; running in the terminal";
        std::cerr << "lexavo: " << why << "\n";
        return runTerminal(session, "Lexavo: " + why);
    }
    Window window(session);
    SpeakerSound sound(verbosity);
    window.setSound(&sound);
    pc::Machine& pc = session.machine();
    InteractiveLink link(pc, window, window);
    pc.board.setHost(&link);
    pc.board.speaker.setSink(&sound);
    session.runFirstProcess();
    pc.board.speaker.setSink(nullptr);
    pc.board.setHost(nullptr);
    if (!session.startError().empty()) {
        std::cerr << "lexavo: " << session.startError() << "\n";
        return MachineFaultStatus;
    }
    return 0;
}

}  // namespace host
