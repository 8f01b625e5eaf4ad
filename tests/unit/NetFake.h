// NetFake.h — a socket library for binding tests: the native adapters behind the binding's
// loader, with chosen files absent, chosen entry points missing or replaced, and every load
// and unload recorded. A FakeNetScope installs it and leaves the binding unbound and the
// platform's loader back in place when it ends.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Net.h"

struct FakeNet {
    std::vector<std::string> loads;
    std::vector<std::string> unloads;
    std::set<std::string> absentFiles;       // file names that do not load
    std::set<std::string> missing;           // entry points the library lacks
    std::map<std::string, void *> overrides;  // entry points replaced by the test
    int needs16 = 0;

    static FakeNet &get() {
        static FakeNet fake;
        return fake;
    }

    static void *Load(const char *fileName) {
        get().loads.push_back(fileName);
        if (get().absentFiles.count(fileName)) return nullptr;
        static std::map<std::string, char> handles;
        return &handles[fileName];
    }
    static void *Symbol(void *library, const char *name) {
        if (!library || get().missing.count(name)) return nullptr;
        auto o = get().overrides.find(name);
        if (o != get().overrides.end()) return o->second;
        const NET_Loader *real = PL_NetLoader();
        return real->symbol(real->load("wsock32.dll"), name);
    }
    static void Unload(void *library) { get().unloads.push_back(library ? "library" : "null"); }
    static int Needs16() { return get().needs16; }
};

template <typename F>
void *AsEntry(F f) {
    return reinterpret_cast<void *>(f);
}

class FakeNetScope {
  public:
    FakeNetScope() {
        FakeNet::get() = FakeNet{};
        NET_SetLoader(&kLoader);
    }
    ~FakeNetScope() {
        NET_Unbind();
        NET_Bind(0);
        NET_SetLoader(nullptr);
        FakeNet::get() = FakeNet{};
    }
    FakeNetScope(const FakeNetScope &) = delete;
    FakeNetScope &operator=(const FakeNetScope &) = delete;
    FakeNet &fake() { return FakeNet::get(); }

  private:
    static constexpr NET_Loader kLoader = {FakeNet::Load, FakeNet::Symbol, FakeNet::Unload,
                                           FakeNet::Needs16};
};
