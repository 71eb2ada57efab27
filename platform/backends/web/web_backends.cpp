// The browser build's choice of backends: the page for everything. Headless,
// it plays a script as fast as it can, as the native headless backend does.
#include "backend.h"
#include "page_stdin.h"
#include "web_backend.h"

namespace dosdeck {

std::unique_ptr<Backend> make_backend(VideoMode mode, std::string)
{
    return std::make_unique<WebBackend>(mode == VideoMode::Window);
}

std::unique_ptr<StdinDevice> make_stdin_device() { return std::make_unique<PageStdin>(); }

}  // namespace dosdeck
