// Writes web/shared.js, what the page knows that the C++ side defines: the
// screen's size, the page's input events and their numbers (web_page.h), the
// key table's keys by their place on the keyboard, what a terminal is sent
// for a key, the sixteen colours and the rewind policy.
//   page_shared FILE           fails, saying so, unless FILE holds what it writes
//   page_shared FILE --write   writes FILE
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>

#include "framebuffer.h"
#include "keys.h"
#include "palette.h"
#include "rewind_policy.h"
#include "web_page.h"

namespace {

using namespace dosdeck;

std::string js_string(std::string_view text)
{
    std::string quoted = "'";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\'' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (byte < 0x20 || byte == 0x7F) {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            quoted += escape;
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

template <typename Number> std::string number(Number value) { return std::to_string(static_cast<int>(value)); }

std::string events()
{
    return "export const EVENT = { key: " + number(PageEvent::Key) + ", move: " + number(PageEvent::MouseMove)
        + ", button: " + number(PageEvent::MouseButton) + ", quit: " + number(PageEvent::Quit)
        + ", namedKey: " + number(PageEvent::NamedKey) + " };\n"
        + "export const MODIFIER = { shift: " + number(kShift) + ", ctrl: " + number(kCtrl) + ", alt: " + number(kAlt)
        + ", capsLock: " + number(kCapsLock) + ", numLock: " + number(kNumLock) + " };\n"
        + "export const BUTTON = { left: " + number(PageButton::Left) + ", right: " + number(PageButton::Right) + " };\n";
}

std::string keys()
{
    std::string text = "export const KEY_NAMES = {\n";
    for (const PcKey& key : pc_keys())
        text += "  " + std::string(key.page_code) + ": " + js_string(key.name) + ",\n";
    text += "};\n\n// What a terminal is sent for each key that types no character.\nexport const TERMINAL_BYTES = {\n";
    for (const PcKey& key : pc_keys()) {
        std::string bytes = terminal_bytes(key.name);
        if (key.name.size() > 1 && !bytes.empty())
            text += "  " + std::string(key.name) + ": " + js_string(bytes) + ",\n";
    }
    return text + "};\n";
}

std::string palette()
{
    std::string text = "export const PALETTE = [\n";
    for (size_t i = 0; i < kVgaPalette.size(); ++i) {
        char colour[8];
        std::snprintf(colour, sizeof colour, "#%02x%02x%02x", kVgaPalette[i].r, kVgaPalette[i].g, kVgaPalette[i].b);
        text += (i % 4 == 0 ? "  " : " ") + js_string(colour) + (i % 4 == 3 ? ",\n" : ",");
    }
    return text + "];\n";
}

std::string milliseconds(std::chrono::nanoseconds span)
{
    return span == std::chrono::nanoseconds::max()
        ? "Infinity"
        : std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(span).count());
}

std::string rewind()
{
    char key[8];
    std::snprintf(key, sizeof key, "0x%04x", kRewindPolicy.key);
    std::string text = "export const REWIND = {\n  key: " + std::string(key) + ", keyName: "
        + js_string(kRewindPolicy.key_name) + ", spanMs: " + milliseconds(kRewindPolicy.span) + ",\n  tiers: [\n";
    for (const RewindTier& tier : kRewindPolicy.tiers)
        text += "    { upToAgeMs: " + milliseconds(tier.up_to_age) + ", spacingMs: " + milliseconds(tier.spacing) + " },\n";
    return text + "  ],\n  quietMs: " + milliseconds(kRewindPolicy.quiet) + ",\n};\n";
}

std::string module_text()
{
    return "// What the page shares with the platform's C++ side. Written by page_shared\n"
           "// (platform/hosts/web/page_shared.cpp) from the screen's size, the page's\n"
           "// events (web_page.h), the key table, the palette and the rewind policy\n"
           "// (rewind_policy.h); do not edit it by hand:\n"
           "// ./run-tests fails while it differs, and build/bin/page_shared web/shared.js --write\n"
           "// writes it again.\n\n"
           "export const SCREEN_WIDTH = "
        + number(kScreenWidth) + ";\nexport const SCREEN_HEIGHT = " + number(kScreenHeight) + ";\n\n"
        + "// The input events the page hands the program.\n" + events() + "\n"
        + "// The keys of the key table by their place on the keyboard (KeyboardEvent.code),\n"
          "// with the names the scripts give them.\n"
        + keys() + "\n// The sixteen colours, as the screen shows them.\n" + palette()
        + "\n// How a game goes back in time: the key, how far one press goes, and how far\n"
          "// apart the core keeps the copies of each age. The core decides; this is for showing.\n"
        + rewind();
}

}  // namespace

int main(int argc, char** argv)
{
    const bool write = argc == 3 && std::string_view(argv[2]) == "--write";
    if (argc != 2 && !write) {
        std::cerr << "usage: page_shared FILE [--write]\n";
        return 2;
    }
    const std::string path = argv[1];
    const std::string wanted = module_text();
    if (write) {
        // Whole or not at all: beside it first, then in its place.
        const std::string temporary = path + ".new";
        if (!(std::ofstream(temporary, std::ios::binary) << wanted)) {
            std::cerr << "cannot write " << temporary << '\n';
            return 1;
        }
        std::filesystem::rename(temporary, path);
        return 0;
    }
    std::ifstream file(path, std::ios::binary);
    std::ostringstream held;
    held << file.rdbuf();
    if (held.str() == wanted)
        return 0;
    std::cerr << path << " differs from what the C++ side defines; write it again with\n  " << argv[0] << ' ' << path
              << " --write\n";
    return 1;
}
