#pragma once
// A shared library loaded at run time and the entries looked up in it.
// Device drivers bind their maker's library this way, so that the program
// starts without any of them installed and a missing one only disables its
// driver.

#include <string>

class TDynLib {
public:
    TDynLib() = default;
    // Releases the library when FreeOnDestroy is set (the default).
    ~TDynLib();
    TDynLib(const TDynLib&) = delete;
    TDynLib& operator=(const TDynLib&) = delete;
    TDynLib(TDynLib&& other) noexcept;
    TDynLib& operator=(TDynLib&& other) noexcept;

    // Loads the library at path (a releases any library held before). False
    // when it cannot be loaded; LastError() tells why.
    bool Load(const std::string& path);
    bool Loaded() const { return FHandle != nullptr; }
    // The entry of the exported name, nullptr when the library has none (or
    // nothing is loaded).
    void* Symbol(const std::string& name) const;
    // Releases the library; entries looked up before become invalid.
    void Unload();
    // Whether the destructor releases the library. Drivers whose library
    // stays loaded until the process ends switch it off.
    void SetFreeOnDestroy(bool value) { FFreeOnDestroy = value; }
    const std::string& Path() const { return FPath; }
    const std::string& LastError() const { return FLastError; }

private:
    void* FHandle = nullptr;
    bool FFreeOnDestroy = true;
    std::string FPath;
    std::string FLastError;
};

// Typed lookup: the entry cast to the function type F, nullptr when missing.
template <class F>
F DynLibFunction(const TDynLib& lib, const std::string& name)
{
    return reinterpret_cast<F>(lib.Symbol(name));
}
