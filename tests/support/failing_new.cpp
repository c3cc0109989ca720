/*
 * Replaces the program's global new and delete so that one chosen allocation throws
 * std::bad_alloc, and checks which exceptions then leave a member. ArmedCall sets the countdown
 * around a single call, Allocate counts it down and notes the hit in g_failed, and Sweep::Run
 * repeats the case with a later failure point until a run meets none. Countdown and flag are
 * process-wide, so allocations of other threads count too while a call is armed.
 */
#include "support/failing_new.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <typeinfo>

#include <gtest/gtest.h>

#include <qdb/qdb.h>

namespace {

// Allocations left before the one that fails; 0 when disarmed.
std::atomic<size_t> g_countdown{0};
// Set at the injected failure, so that the run is known to have met it even when the member
// swallows the exception.
std::atomic<bool> g_failed{false};

void *Allocate(size_t size, size_t alignment = 0)
{
    size_t left = g_countdown.load();
    // A failed exchange reloads left, so concurrent allocations each take their own number and 0
    // is never decremented. left keeps the value before the decrement: armed with 3, the
    // allocations see 3, 2 and 1, the third fails, and later ones succeed because the counter is
    // 0.
    while (left > 0 && !g_countdown.compare_exchange_weak(left, left - 1)) {}
    if (left == 1) {
        g_failed = true;
        throw std::bad_alloc();
    }
    // aligned_alloc gets a multiple of the alignment: 100 bytes at 64 become (100 + 63) / 64 * 64
    // = 128. malloc is asked for at least one byte, since it may return null for zero while
    // operator new may not.
    void *block = alignment > alignof(std::max_align_t)
                      ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                      : std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    return block;
}

void *AllocateOrNull(size_t size, size_t alignment = 0) noexcept
{
    try {
        return Allocate(size, alignment);
    } catch (const std::bad_alloc &) {
        return nullptr;
    }
}

} // namespace

void *operator new(size_t size) { return Allocate(size); }
void *operator new[](size_t size) { return Allocate(size); }
void *operator new(size_t size, const std::nothrow_t &) noexcept { return AllocateOrNull(size); }
void *operator new[](size_t size, const std::nothrow_t &) noexcept { return AllocateOrNull(size); }
void *operator new(size_t size, std::align_val_t alignment) { return Allocate(size, size_t(alignment)); }
void *operator new[](size_t size, std::align_val_t alignment) { return Allocate(size, size_t(alignment)); }
// Every form of delete ends in free, which takes blocks of malloc and aligned_alloc alike.
void operator delete(void *block) noexcept { std::free(block); }
void operator delete[](void *block) noexcept { std::free(block); }
void operator delete(void *block, size_t) noexcept { std::free(block); }
void operator delete[](void *block, size_t) noexcept { std::free(block); }
void operator delete(void *block, const std::nothrow_t &) noexcept { std::free(block); }
void operator delete[](void *block, const std::nothrow_t &) noexcept { std::free(block); }
void operator delete(void *block, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void *block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void *block, size_t, std::align_val_t) noexcept { std::free(block); }
void operator delete[](void *block, size_t, std::align_val_t) noexcept { std::free(block); }

namespace qdbtest {

namespace {
int AnswerOk(const char *, UINT, UINT) { return IDOK; }
} // namespace

QuietMessageBoxes::QuietMessageBoxes() : m_previous(AfxSetMessageBoxHandler(&AnswerOk)) {}

QuietMessageBoxes::~QuietMessageBoxes() { AfxSetMessageBoxHandler(m_previous); }

void ArmedCall::operator()(const std::function<void()> &member) const
{
    // Cleared before arming, because an allocation can set it from then on. The caller has already
    // built member, so that allocation is not counted.
    g_failed = false;
    g_countdown = m_failAt;
    try {
        member();
    } catch (CQDBException *e) {
        if (m_allows != Allows::qdbException)
            m_escaped = "CQDBException";
        e->Delete();
    } catch (CDaoException *e) {
        if (m_allows != Allows::daoException)
            m_escaped = "CDaoException";
        e->Delete();
    } catch (CException *e) {
        m_escaped = "a framework exception";
        e->Delete();
    } catch (const std::exception &e) {
        // An unconverted std::bad_alloc ends here and counts as an escape under every value of
        // Allows.
        m_escaped = typeid(e).name();
    } catch (...) {
        m_escaped = "an exception of another type";
    }
    // Disarms before the rest of the case runs, which may allocate freely.
    g_countdown = 0;
    m_failed = g_failed.exchange(false);
}

SweepResult Sweep::Run(Allows allows, const std::function<void(const ArmedCall &)> &run)
{
    SweepResult result;
    // A member that allocates more than this is cut short rather than swept for ever.
    constexpr size_t kMostAllocations = 20000;
    for (size_t failAt = 1; failAt <= kMostAllocations; ++failAt) {
        ArmedCall call(allows, failAt);
        run(call);
        if (!call.m_escaped.empty())
            result.escapes.push_back("allocation " + std::to_string(failAt) + ": " + call.m_escaped);
        // No failure means that the member needed fewer than failAt allocations: one that makes 3
        // passes untouched at failAt 4, and 3 is reported. Escapes are noted first, so one in this
        // last run counts too.
        if (!call.m_failed) {
            result.allocations = failAt - 1;
            return result;
        }
    }
    // Reaching the cap is listed as an escape, so SweepAll fails the case.
    result.escapes.push_back("more than " + std::to_string(kMostAllocations) + " allocations");
    return result;
}

void SweepAll(const std::vector<MemberCase> &cases, Allows allows)
{
    for (const MemberCase &c : cases) {
        SCOPED_TRACE(c.member);
        const SweepResult result = Sweep::Run(allows, c.run);
        std::string escapes;
        for (const std::string &escape : result.escapes)
            escapes += "\n  " + escape;
        EXPECT_TRUE(result.escapes.empty()) << c.member << escapes;
        std::printf("swept %-52s %5zu allocations\n", c.member, result.allocations);
    }
}

} // namespace qdbtest
