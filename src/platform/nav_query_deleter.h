#pragma once
// Frees a path query of the navigation library; the mesh and the crowd each own one.

#include <DetourNavMeshQuery.h>

namespace qor::engine {

struct QueryDeleter { void operator()(dtNavMeshQuery* p) const { dtFreeNavMeshQuery(p); } };

}  // namespace qor::engine
