#pragma once

#include <ctime>

#include "qdb/export.h"
#include "qdb/host/types.h"

/// @file
/// Dates and times: SYSTEMTIME and CTime.

/// The system's broken-down time, with the framework's fields. Plain data.
struct SYSTEMTIME {
    WORD wYear;         ///< The year, such as 2024.
    WORD wMonth;        ///< 1 (January) to 12.
    WORD wDayOfWeek;    ///< 0 (Sunday) to 6.
    WORD wDay;          ///< 1 to 31.
    WORD wHour;         ///< 0 to 23.
    WORD wMinute;       ///< 0 to 59.
    WORD wSecond;       ///< 0 to 59.
    WORD wMilliseconds; ///< 0 to 999.
};
/// A pointer to a SYSTEMTIME.
typedef SYSTEMTIME *LPSYSTEMTIME;

/// CTime: a point in time as seconds since 1970 (a time_t); the zero time is 0.
/// Built from local parts through mktime, so the system decides daylight saving
/// unless nDST says otherwise. A plain value: copy it freely; the getters read
/// it back as local time.
class QDB_EXPORT CTime {
public:
    /// The zero time.
    CTime() noexcept : m_time(0) {}
    /// The time of a time_t.
    CTime(time_t time) noexcept : m_time(time) {}
    /// Local date and time; nDST < 0 lets the system decide, 0 standard time, > 0 daylight time.
    CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST = -1);

    /// Takes the time of a time_t.
    CTime &operator=(time_t time) noexcept
    {
        m_time = time;
        return *this;
    }

    /// The seconds since 1970.
    time_t GetTime() const noexcept { return m_time; }
    /// The parts of the local time: the year (such as 2024), the month (1 to
    /// 12), the day (1 to 31), the hour (0 to 23), the minute, the second.
    /// @{
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    /// @}
    /// 1 for Sunday to 7 for Saturday.
    int GetDayOfWeek() const;

    /// Comparisons of the two points in time.
    /// @{
    bool operator==(CTime other) const noexcept { return m_time == other.m_time; }
    bool operator!=(CTime other) const noexcept { return m_time != other.m_time; }
    bool operator<(CTime other) const noexcept { return m_time < other.m_time; }
    bool operator>(CTime other) const noexcept { return m_time > other.m_time; }
    bool operator<=(CTime other) const noexcept { return m_time <= other.m_time; }
    bool operator>=(CTime other) const noexcept { return m_time >= other.m_time; }
    /// @}

private:
    std::tm LocalParts() const;

    time_t m_time;
};
