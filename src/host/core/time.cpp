/*
 * Converts between local calendar fields and a time_t, under the process's time zone; each getter
 * converts afresh.
 */
#include "qdb/host/time.h"

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
{
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0: March 2024 is 124 and 2.
    parts.tm_year = nYear - 1900;
    parts.tm_mon = nMonth - 1;
    parts.tm_mday = nDay;
    parts.tm_hour = nHour;
    parts.tm_min = nMin;
    parts.tm_sec = nSec;
    // A negative nDST lets mktime decide whether daylight saving applies.
    parts.tm_isdst = nDST < 0 ? -1 : (nDST > 0 ? 1 : 0);
    m_time = std::mktime(&parts);
}

std::tm CTime::LocalParts() const
{
    std::tm parts{};
    localtime_r(&m_time, &parts);
    return parts;
}

int CTime::GetYear() const { return LocalParts().tm_year + 1900; }
int CTime::GetMonth() const { return LocalParts().tm_mon + 1; }
int CTime::GetDay() const { return LocalParts().tm_mday; }
int CTime::GetHour() const { return LocalParts().tm_hour; }
int CTime::GetMinute() const { return LocalParts().tm_min; }
int CTime::GetSecond() const { return LocalParts().tm_sec; }
// Sunday is 1 and Saturday 7.
int CTime::GetDayOfWeek() const { return LocalParts().tm_wday + 1; }
