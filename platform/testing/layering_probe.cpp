// Compiled with the include paths and definitions of one program or library
// (the build names it): it sees the public platform headers, and none of the
// contract, the core, a host or the test fixture.
#if !__has_include(<dosdeck/graphics.h>)
#error "the target this probe is named after cannot see the public platform headers"
#endif
#if __has_include("host.h") || __has_include("framebuffer.h")
#error "the target this probe is named after can include a header of the contract (host.h, framebuffer.h)"
#endif
#if __has_include("session.h") || __has_include("recorder.h")
#error "the target this probe is named after can include a header of the core (session.h, recorder.h)"
#endif
#if __has_include("native_host.h") || __has_include("sdl_window.h") || __has_include("web_backend.h")
#error "the target this probe is named after can include a header of a host (native_host.h, sdl_window.h, web_backend.h)"
#endif
#if __has_include("fake_host.h")
#error "the target this probe is named after can include a header of the test fixture (fake_host.h)"
#endif

int layering_probe() { return 0; }
