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

// Where a library opened on first use looks for the symbols it needs.
//  - Shared: in the program's libraries first, as if it had been loaded at start.
//  - Own: in itself and the libraries it brought first. For a library that brings many
//    of its own, this spares the dynamic linker a walk through every library of the
//    program for each of their symbols. The address sanitizer must see every call to
//    the allocator, so a sanitized build looks in the program's libraries first.
enum class LibraryScope { Shared, Own };

#if defined(__SANITIZE_ADDRESS__)  // GCC
inline constexpr bool AddressSanitized = true;
#elif defined(__has_feature)  // Clang
inline constexpr bool AddressSanitized = __has_feature(address_sanitizer);
#else
inline constexpr bool AddressSanitized = false;
#endif

inline int openFlags(LibraryScope scope)
{
    constexpr int local = RTLD_NOW | RTLD_LOCAL;
    return scope == LibraryScope::Own && !AddressSanitized ? local | RTLD_DEEPBIND : local;
}

// Opens the library named `soname`, local to its callers, and fills a Table through
// `fill(library, table)`, which says whether every function was found. Nothing when the
// library or one of its functions is missing. Never closed once filled: what the library
// made may live until the program's static objects go.
template <typename Table, typename Fill>
std::optional<Table> openFunctionTable(const char* soname, Fill fill, LibraryScope scope = LibraryScope::Shared)
{
    void* library = dlopen(soname, openFlags(scope));
    if (!library) return std::nullopt;
    Table table{};
    if (!fill(library, table)) {
        dlclose(library);
        return std::nullopt;
    }
    return table;
}

}  // namespace platform
