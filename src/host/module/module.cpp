/*
 * Keeps a fixed table of load and unload hooks and runs it when the module registers and
 * unregisters. The registered flag decides whether AddModuleHooks also runs a new load hook
 * itself, and AfxIsExtensionModuleRegistered reports the same flag.
 */
#include "host/module_hooks.h"

#include <atomic>
#include <mutex>

#include "qdb/host/module.h"

namespace qdb_host {

namespace {

struct HookPair {
    ModuleHook onLoad;
    ModuleHook onUnload;
};

// Constant-initialised, so they are ready before any static constructor runs.
std::atomic<bool> g_registered{false};
std::mutex g_hooksGuard;
HookPair g_hooks[kMaxModuleHooks];
int g_hookCount = 0;

} // namespace

bool AddModuleHooks(ModuleHook onLoad, ModuleHook onUnload)
{
    {
        std::lock_guard<std::mutex> lock(g_hooksGuard);
        if (g_hookCount == kMaxModuleHooks)
            return false;
        g_hooks[g_hookCount++] = {onLoad, onUnload};
    }
    // The lock is released by now: std::mutex is not recursive, so a load hook that itself adds
    // hooks would otherwise deadlock.
    if (g_registered.load() && onLoad != nullptr)
        onLoad();
    return true;
}

void RegisterExtensionModule()
{
    g_registered.store(true);
    int count;
    {
        std::lock_guard<std::mutex> lock(g_hooksGuard);
        count = g_hookCount;
    }
    // The count was taken before any hook ran, so a pair added by one of these hooks, which
    // AddModuleHooks runs at once, is not run again here.
    for (int i = 0; i < count; ++i) {
        if (g_hooks[i].onLoad != nullptr)
            g_hooks[i].onLoad();
    }
}

void UnregisterExtensionModule()
{
    int count;
    {
        std::lock_guard<std::mutex> lock(g_hooksGuard);
        count = g_hookCount;
    }
    for (int i = count - 1; i >= 0; --i) {
        if (g_hooks[i].onUnload != nullptr)
            g_hooks[i].onUnload();
    }
    // Cleared last, so unload hooks still see the module as registered.
    g_registered.store(false);
}

} // namespace qdb_host

BOOL AfxIsExtensionModuleRegistered() { return qdb_host::g_registered.load() ? TRUE : FALSE; }
