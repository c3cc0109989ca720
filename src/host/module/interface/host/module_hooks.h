#pragma once

// Load and unload work of the library's upper subsystems (internal).
//
// The entry (src/entry) registers the library as an extension module when the
// library is loaded, before ordinary static initialisation, and unregisters it
// at unload. A subsystem that must build class-wide state after registration
// and tear it down before unregistration adds a pair of hooks from a static
// initialiser of its own:
//
//     static const bool s_hooked = qdb_host::AddModuleHooks(&BuildStatics, &DestroyStatics);
//
// The load hook runs at once when the module is already registered (the usual
// case), otherwise when it registers. Unload hooks run in reverse order of
// addition, before the module unregisters; at process exit that is after the
// library's static objects are destroyed, so an unload hook releases only what
// its load hook built. Hooks must not throw. At most
// kMaxModuleHooks pairs; AddModuleHooks returns false beyond that.
namespace qdb_host {

typedef void (*ModuleHook)();
constexpr int kMaxModuleHooks = 16;

bool AddModuleHooks(ModuleHook onLoad, ModuleHook onUnload);

// Called by the entry only.
void RegisterExtensionModule();
void UnregisterExtensionModule();

} // namespace qdb_host
