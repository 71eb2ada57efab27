// Fuzzes the input-script parser: each input is a whole script. A refused
// script's message names the file and line and shows nothing of the script
// but plain text, cut short; an accepted one keeps its events in time order
// within the latest program time, each event's line reads back as the same
// event, and a player taking what is due at the start and at each stop
// hands every event out once and then is played out.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "script.h"

namespace {

using dosdeck::Script;
using dosdeck::ScriptError;
using dosdeck::ScriptEvent;

constexpr std::string_view kEllipsis = "\u2026";

void Check(bool holds)
{
    if (!holds)
        std::abort();
}

// "fuzz:LINE: " then printable ASCII, or the ellipsis that marks a cut.
void CheckMessage(std::string_view message)
{
    Check(message.starts_with("fuzz:"));
    Check(message.size() < 400);
    for (size_t i = 0; i < message.size(); ++i) {
        if (message.substr(i).starts_with(kEllipsis)) {
            i += kEllipsis.size() - 1;
            continue;
        }
        const auto byte = static_cast<unsigned char>(message[i]);
        Check(byte >= 0x20 && byte < 0x7F);
    }
}

bool SameEvent(const ScriptEvent& a, const ScriptEvent& b)
{
    return a.kind == b.kind && a.key == b.key && a.x == b.x && a.y == b.y && a.button == b.button
        && a.time_of_day() == b.time_of_day() && a.file() == b.file();
}

void CheckScript(const Script& script)
{
    dosdeck::Nanos before { 0 };
    for (const ScriptEvent& event : script.events()) {
        Check(event.at >= before && event.at <= script.end());
        before = event.at;
        Script again = Script::parse(dosdeck::script_line(event), "again");
        Check(again.events().size() == 1 && SameEvent(again.events()[0], event));
    }
    Check(script.end() <= dosdeck::kLatestProgramTime);

    // As a session plays it: the events due at the start are taken there,
    // checks among them, which never stop time themselves.
    dosdeck::ScriptPlayer player(script);
    size_t handed_out = player.take_leading_times().size();
    dosdeck::Nanos now { 0 };
    handed_out += player.take_due(now).size();
    while (auto stop = player.next_stop(now)) {
        Check(*stop >= now);
        now = *stop;
        handed_out += player.take_due(now).size();
    }
    Check(handed_out == script.events().size() && player.played_out(now));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        CheckScript(Script::parse(text, "fuzz"));
    } catch (const ScriptError& error) {
        CheckMessage(error.what());
    }
    return 0;
}
