#pragma once
// The coroutine support the routines need, under one name on every toolchain: the standard
// header where the C++ library has it, else the experimental one that older libraries (the web
// toolchain's) still ship, which the compiler accepts for C++20 coroutines as well.

#if __has_include(<coroutine>)
#include <coroutine>
namespace qor::engine::coro {
using std::coroutine_handle;
using std::suspend_always;
}  // namespace qor::engine::coro
#else
#include <experimental/coroutine>
namespace qor::engine::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
}  // namespace qor::engine::coro
#endif
