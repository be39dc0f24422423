#include "platform/uDynLib.h"

#include <dlfcn.h>
#include <utility>

TDynLib::~TDynLib()
{
    if (FFreeOnDestroy) Unload();
}

TDynLib::TDynLib(TDynLib&& other) noexcept
    : FHandle(std::exchange(other.FHandle, nullptr)),
      FFreeOnDestroy(other.FFreeOnDestroy),
      FPath(std::move(other.FPath)),
      FLastError(std::move(other.FLastError))
{
}

TDynLib& TDynLib::operator=(TDynLib&& other) noexcept
{
    if (this != &other) {
        if (FFreeOnDestroy) Unload();
        FHandle = std::exchange(other.FHandle, nullptr);
        FFreeOnDestroy = other.FFreeOnDestroy;
        FPath = std::move(other.FPath);
        FLastError = std::move(other.FLastError);
    }
    return *this;
}

bool TDynLib::Load(const std::string& path)
{
    Unload();
    FPath = path;
    FLastError.clear();
    if (path.empty()) {
        // dlopen("") would hand back the program itself.
        FLastError = "empty library path";
        return false;
    }
    // Resolve everything now, so that a library with unresolved references
    // fails here and not in the middle of a sale; keep its symbols private
    // so that two device libraries never see each other's.
    FHandle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!FHandle) {
        const char* e = dlerror();
        FLastError = e ? e : "cannot load library";
        return false;
    }
    return true;
}

void* TDynLib::Symbol(const std::string& name) const
{
    if (!FHandle || name.empty()) return nullptr;
    dlerror();
    return dlsym(FHandle, name.c_str());
}

void TDynLib::Unload()
{
    if (FHandle) {
        dlclose(FHandle);
        FHandle = nullptr;
    }
}
