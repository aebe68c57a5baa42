#pragma once
// A byte offset into the bound vertex buffer, in the pointer form glVertexAttribPointer takes.

#include <cstddef>

namespace qor::engine::gfx {

inline const void* At(size_t offset) { return reinterpret_cast<const void*>(offset); }

}  // namespace qor::engine::gfx
