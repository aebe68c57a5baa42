#pragma once
// SDL2, opened the first time a window, an offscreen context or the speaker is asked for: the
// headless commands start without loading it and the forty libraries behind it (display servers,
// sound servers, codecs). Desktop only; the web build has its own window and speaker.

#include <SDL.h>

#include <string>

namespace qor::engine {

#define QOR_SDL_FUNCTIONS(X)                                                                        \
  X(SDL_WasInit) X(SDL_SetHint) X(SDL_ResetHint) X(SDL_InitSubSystem) X(SDL_QuitSubSystem)          \
  X(SDL_GetError) X(SDL_GetCurrentVideoDriver) X(SDL_GL_ResetAttributes) X(SDL_GL_SetAttribute)     \
  X(SDL_CreateWindow) X(SDL_DestroyWindow) X(SDL_GL_CreateContext) X(SDL_GL_DeleteContext)          \
  X(SDL_GL_MakeCurrent) X(SDL_GL_GetCurrentContext) X(SDL_GL_SwapWindow) X(SDL_GL_SetSwapInterval)  \
  X(SDL_GL_GetDrawableSize) X(SDL_GetWindowSize) X(SDL_PollEvent) X(SDL_GetKeyName)                 \
  X(SDL_OpenAudioDevice) X(SDL_PauseAudioDevice) X(SDL_CloseAudioDevice) X(SDL_GetQueuedAudioSize)  \
  X(SDL_ClearQueuedAudio) X(SDL_QueueAudio)

struct SdlLibrary {
#define QOR_SDL_POINTER(name) decltype(&::name) name = nullptr;
  QOR_SDL_FUNCTIONS(QOR_SDL_POINTER)
#undef QOR_SDL_POINTER
  std::string error;  // why it could not be opened; empty when every function was found
};

// Opened on the first call; every function is set when `error` is empty.
const SdlLibrary& Sdl();

}  // namespace qor::engine
