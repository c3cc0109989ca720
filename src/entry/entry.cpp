// The library's load and unload.
//
// Loading registers the library with the platform layer as an extension
// module; unloading unregisters it. Registration runs at constructor priority
// 101, before the library's ordinary static constructors, so whatever those
// set up already finds the module registered.
//
// A subsystem with class-wide state to build after registration and destroy
// before unregistration (the grid-table store's class-wide members) does not
// call into this file, which sits below it: it adds its pair of hooks with
// qdb_host::AddModuleHooks (host/module_hooks.h) from one of its own
// static initialisers. The load hook then runs at once, since the module is
// registered by then; the unload hooks run here, in reverse order, before the
// module unregisters.

#include "host/module_hooks.h"

namespace {

__attribute__((constructor(101))) void LoadLibrary() { qdb_host::RegisterExtensionModule(); }

__attribute__((destructor(101))) void UnloadLibrary() { qdb_host::UnregisterExtensionModule(); }

} // namespace
