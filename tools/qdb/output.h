#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Standard output through one buffer of the tool's own, written out in large
// blocks: results of a million rows leave in a few hundred writes.
namespace qdbtool {

class Output {
public:
    explicit Output(std::FILE *stream = stdout) : m_stream(stream) { m_buffer.reserve(kBlock); }
    ~Output();
    Output(const Output &) = delete;
    Output &operator=(const Output &) = delete;

    // The buffer to append to; Written() after appending lets a full block go.
    std::string &buffer() { return m_buffer; }
    void Written()
    {
        if (m_buffer.size() >= kBlock)
            Flush();
    }
    void Write(std::string_view text)
    {
        m_buffer.append(text);
        Written();
    }
    // Writes out what is buffered; a failed write (a full disk, a closed
    // pipe's EPIPE) is a failure of the work.
    void Flush();

private:
    static constexpr size_t kBlock = 1 << 16;
    std::FILE *m_stream;
    std::string m_buffer;
};

} // namespace qdbtool
