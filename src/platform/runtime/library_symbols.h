// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Libraries opened with dlopen when first needed, and the tables of their functions.

#include <dlfcn.h>

#include <optional>

namespace platform {

// Points `function` at `name` in `library`; false when the library lacks it.
template <typename Function>
bool resolve(void* library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(dlsym(library, name));
    return function != nullptr;
}

// Opens the library named `soname`, local to its callers, and fills a Table through
// `fill(library, table)`, which says whether every function was found. Nothing when the
// library or one of its functions is missing. Never closed once filled: what the library
// made may live until the program's static objects go.
template <typename Table, typename Fill>
std::optional<Table> openFunctionTable(const char* soname, Fill fill)
{
    void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) return std::nullopt;
    Table table{};
    if (!fill(library, table)) {
        dlclose(library);
        return std::nullopt;
    }
    return table;
}

}  // namespace platform
