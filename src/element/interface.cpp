/*
 * Defines the defaulted destructor of IDBBind in a single translation unit.
 */
#include "qdb/element/interface.h"

IDBBind::~IDBBind() = default;
