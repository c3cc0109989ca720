/*
 * Takes ownership of longs allocated with new: the destructor deletes each element, so no pointer
 * may be added twice.
 */
#include "qdb/host/collections.h"

namespace {

constexpr size_t kGrowBy = 16;

} // namespace

CLongArray::~CLongArray()
{
    for (long *element : m_elements)
        delete element;
}

int CLongArray::Add(long *pValue)
{
    if (m_elements.size() == m_elements.capacity())
        m_elements.reserve(m_elements.size() + kGrowBy);
    m_elements.push_back(pValue);
    return static_cast<int>(m_elements.size()) - 1;
}
