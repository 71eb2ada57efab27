/*
 * Picks the native build's devices: the Headless mode gets the backend without a window, any other
 * mode a window, and standard input an FdStdin.
 */
#include "backend.h"
#include "headless/headless_backend.h"
#include "stdin_source.h"
#include "window/window_backend.h"

namespace dosdeck {

std::unique_ptr<Backend> make_backend(VideoMode mode, std::string program_name)
{
    if (mode == VideoMode::Headless)
        return std::make_unique<HeadlessBackend>();
    return std::make_unique<WindowBackend>();
}

std::unique_ptr<StdinDevice> make_stdin_device() { return std::make_unique<FdStdin>(); }

}  // namespace dosdeck
