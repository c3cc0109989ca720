#pragma once

#include <ctime>

#include "qdb/export.h"
#include "qdb/host/types.h"

// The system's broken-down time, with the framework's fields. Plain data.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
typedef SYSTEMTIME *LPSYSTEMTIME;

// CTime: a point in time as seconds since 1970 (a time_t); the zero time is 0.
// Built from local parts through mktime, so the system decides daylight saving
// unless nDST says otherwise. A plain value: copy it freely; the getters read
// it back as local time.
class QDB_EXPORT CTime {
public:
    CTime() noexcept : m_time(0) {}
    CTime(time_t time) noexcept : m_time(time) {}
    // Local date and time; nDST < 0 lets the system decide, 0 standard time, > 0 daylight time.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);

    CTime &operator=(time_t time) noexcept
    {
        m_time = time;
        return *this;
    }

    time_t GetTime() const noexcept { return m_time; }
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    // 1 for Sunday to 7 for Saturday.
    int GetDayOfWeek() const;

    bool operator==(CTime other) const noexcept { return m_time == other.m_time; }
    bool operator!=(CTime other) const noexcept { return m_time != other.m_time; }
    bool operator<(CTime other) const noexcept { return m_time < other.m_time; }
    bool operator>(CTime other) const noexcept { return m_time > other.m_time; }
    bool operator<=(CTime other) const noexcept { return m_time <= other.m_time; }
    bool operator>=(CTime other) const noexcept { return m_time >= other.m_time; }

private:
    std::tm LocalParts() const;

    time_t m_time;
};
