#pragma once
// Looking up functions in a library opened with dlopen.

#include <dlfcn.h>

namespace platform {

// Points `function` at `name` in `library`; false when the library lacks it.
template <typename Function>
bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

}  // namespace platform
