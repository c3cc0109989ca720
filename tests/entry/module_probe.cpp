// A program that loads the library and reports, one line each, when its
// load and unload hooks run and whether the module is registered then.
// registration_test.cpp runs it and reads what it prints.

#include <cstdio>

#include <qdb/qdb.h>

#include "host/module_hooks.h"

namespace {

void Report(const char *what) { std::printf("%s registered=%d\n", what, AfxIsExtensionModuleRegistered()); }

void FirstLoaded() { Report("load first"); }
void FirstUnloaded() { Report("unload first"); }
void SecondLoaded() { Report("load second"); }
void SecondUnloaded()
{
    Report("unload second");
    std::fflush(stdout);
}

// Added from a static initialiser, as a subsystem of the library adds its hooks.
const bool g_hooked = qdb_host::AddModuleHooks(&FirstLoaded, &FirstUnloaded);

} // namespace

int main()
{
    Report(g_hooked ? "main" : "hooks refused");
    qdb_host::AddModuleHooks(&SecondLoaded, &SecondUnloaded);
    std::fflush(stdout);
    return 0; // the unload hooks run as the library is unloaded at exit
}
