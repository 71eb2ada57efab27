// No window and no waiting: program time runs as fast as the machine allows
// and the screen lives only in the framebuffer (and its snapshots).
#pragma once

#include "backend.h"

namespace dosdeck {

class HeadlessBackend final : public Backend {
public:
    bool realtime() const override { return false; }
    void open(std::string_view) override { }
    void close() override { }
    bool is_open() const override { return false; }
    void present(const Framebuffer&) override { }
    RealClock::duration refresh_interval() const override { return RealClock::duration::zero(); }
    void poll(std::vector<InputEvent>&) override { }
    void wait(RealClock::time_point) override { }
    void show_system_pointer(bool) override { }
};

}  // namespace dosdeck
