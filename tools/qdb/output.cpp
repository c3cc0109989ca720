#include "output.h"

#include <cerrno>
#include <cstring>

#include "failure.h"

namespace qdbtool {

Output::~Output()
{
    // The work has ended without its own Flush (it failed): what it wrote so
    // far still goes out, quietly.
    std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_stream);
    std::fflush(m_stream);
}

void Output::Flush()
{
    const size_t size = m_buffer.size();
    const bool written = size == 0 || std::fwrite(m_buffer.data(), 1, size, m_stream) == size;
    m_buffer.clear();
    if (!written || std::fflush(m_stream) != 0)
        throw WorkFailure(std::string("cannot write the output: ") + std::strerror(errno));
}

} // namespace qdbtool
