#include "platform/DisplayCheck.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string_view>

namespace {

// The program draws in colours that a screen of fewer bits per pixel cannot
// show, and Qt cannot paint on one at all (an 8-bit screen stays black).
constexpr int LeastScreenDepth = 15;

// Whether Qt will use its X platform, the one whose failures are found here.
bool UsesX() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform != nullptr && *platform != '\0') {
        const std::string_view name(platform);
        return name == "xcb" || name.starts_with("xcb:");
    }
    const char* session = std::getenv("XDG_SESSION_TYPE");
    return session == nullptr || std::string_view(session) != "wayland";
}

// The program's command as the shell would need it typed.
std::string ShellWord(const std::string& word) {
    if (!word.empty() && word.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                                "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                "0123456789_./-+=:,") == std::string::npos) {
        return word;
    }
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string OnVirtualDisplay(const std::string& program) {
    return "xvfb-run -a -s '-screen 0 1024x768x24' " + ShellWord(program);
}

}  // namespace

std::string DisplayProblem(const std::string& program) {
    if (!UsesX()) return {};
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        return "pr4scope needs a graphical display, and DISPLAY is not set; to run it on a "
               "virtual one: " +
               OnVirtualDisplay(program);
    }

    int screenNumber = 0;
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, &screenNumber), &xcb_disconnect);
    if (xcb_connection_has_error(connection.get())) {
        return "pr4scope needs a graphical display, and cannot open the display '" +
               std::string(display) + "'; to run it on a virtual one: " + OnVirtualDisplay(program);
    }
    xcb_screen_iterator_t screen = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    for (int i = 0; i < screenNumber && screen.rem > 0; ++i) xcb_screen_next(&screen);
    if (screen.rem > 0 && screen.data->root_depth < LeastScreenDepth) {
        return "pr4scope needs a screen of at least " + std::to_string(LeastScreenDepth) +
               " bits per pixel to show its colours, and the screen of display '" +
               std::string(display) + "' has only " + std::to_string(screen.data->root_depth) +
               "; choose more colours, or run it on a virtual display: " +
               OnVirtualDisplay(program);
    }
    return {};
}
