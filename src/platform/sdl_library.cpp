/*
 * Fills one process-wide table of SDL functions inside a static's thread-safe initialiser, so a
 * failed open is remembered in `error` and not retried.
 */
#include "platform/sdl_library.h"

#include "platform/shared_library.h"

namespace qor::engine {

const SdlLibrary& Sdl() {
  static const SdlLibrary library = [] {
    SdlLibrary sdl;
    SharedLibrary opened("libSDL2-2.0.so.0");
#define QOR_SDL_BIND(name) opened.Bind(sdl.name, #name);
    QOR_SDL_FUNCTIONS(QOR_SDL_BIND)
#undef QOR_SDL_BIND
    sdl.error = opened.Error();
    return sdl;
  }();
  return library;
}

}  // namespace qor::engine
