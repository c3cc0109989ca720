// The class-wide members of CDBControl. They are built by the library's load
// hook, after the library has registered with the platform layer, in the order
// below, and destroyed by its unload hook in the reverse order, before it
// unregisters. Until then their storage holds no object, so the public names
// are references to that storage.

#include <new>

#include "host/module_hooks.h"
#include "qdb/gridstore/dbcontrol.h"

namespace {

// Storage for one object built and destroyed by hand.
template <class T> union Deferred {
    constexpr Deferred() : none() {}
    ~Deferred() {}
    void Build() { new (&value) T(); }
    void Destroy() { value.~T(); }

    char none;
    T value;
};

Deferred<CStringArray> s_fieldNames;
Deferred<CStringArray> s_fieldNamesForSearch;
Deferred<CLongArray> s_fieldTypes;
Deferred<CString> s_findField;
Deferred<CString> s_findData;

void BuildClassWideMembers()
{
    s_fieldNames.Build();
    s_fieldNamesForSearch.Build();
    s_fieldTypes.Build();
    s_findField.Build();
    s_findData.Build();
}

void DestroyClassWideMembers()
{
    s_findData.Destroy();
    s_findField.Destroy();
    s_fieldTypes.Destroy();
    s_fieldNamesForSearch.Destroy();
    s_fieldNames.Destroy();
}

} // namespace

CStringArray &CDBControl::m_szFieldNameArray = s_fieldNames.value;
CStringArray &CDBControl::m_szFieldNameArrayForSearch = s_fieldNamesForSearch.value;
CLongArray &CDBControl::m_nFiledTypeArray = s_fieldTypes.value;
CString &CDBControl::m_szFindField = s_findField.value;
CString &CDBControl::m_szFindData = s_findData.value;
long CDBControl::first_row = 0;
CDBControl *CDBControl::m_pFillTarget = nullptr;

// After the references above: the load hook runs at once when the library is
// already registered.
static const bool s_hooked = qdb_host::AddModuleHooks(&BuildClassWideMembers, &DestroyClassWideMembers);
