// FileDate.cpp — DOS date-times of files.
#include "distribution/FileDate.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace kelvory::distribution {

// Works in local time, as the DOS form does. When localtime_r cannot convert the time, a negative
// time clamps to MinFileDate and any other to MaxFileDate. For example, 2024-03-15 14:30:47 packs
// as (44<<25)|(3<<21)|(15<<16)|(14<<11)|(30<<5)|23, where 47/2 rounds down to 23 and reads back as
// 46 seconds.
uint32_t DateTimeToFileDate(time_t time) {
    struct tm local {};
    if (!localtime_r(&time, &local)) return time < 0 ? MinFileDate : MaxFileDate;
    const int year = local.tm_year + 1900;
    if (year < 1980) return MinFileDate;
    if (year > 2107) return MaxFileDate;
    // A leap second of 60 would pack as 30, which FileDateToDateTime rejects as more than 58
    // seconds. Clamping it to 59 stores 29 instead.
    const int second = local.tm_sec > 59 ? 59 : local.tm_sec; // a leap second stays in its minute
    return (static_cast<uint32_t>(year - 1980) << 25) | (static_cast<uint32_t>(local.tm_mon + 1) << 21) |
           (static_cast<uint32_t>(local.tm_mday) << 16) | (static_cast<uint32_t>(local.tm_hour) << 11) |
           (static_cast<uint32_t>(local.tm_min) << 5) | static_cast<uint32_t>(second / 2);
}

time_t FileDateToDateTime(uint32_t fileDate) {
    struct tm local {};
    // tm_year counts from 1900, so the stored offset from 1980 gets 80 added. tm_isdst = -1 lets
    // mktime decide whether daylight saving applies.
    local.tm_year = static_cast<int>(fileDate >> 25) + 80;
    local.tm_mon = static_cast<int>((fileDate >> 21) & 0x0F) - 1;
    local.tm_mday = static_cast<int>((fileDate >> 16) & 0x1F);
    local.tm_hour = static_cast<int>((fileDate >> 11) & 0x1F);
    local.tm_min = static_cast<int>((fileDate >> 5) & 0x3F);
    local.tm_sec = static_cast<int>(fileDate & 0x1F) * 2;
    local.tm_isdst = -1;
    // A field outside its range returns -1 before mktime can carry it into the next unit. Examples
    // are month 0 or 13, hour 24, minute 60, or a seconds field of 30 (60 s).
    if (local.tm_mon < 0 || local.tm_mon > 11 || local.tm_mday < 1 || local.tm_hour > 23 || local.tm_min > 59 ||
        local.tm_sec > 58)
        return -1;
    return mktime(&local);
}

int32_t FileAge(const std::string& fileName) {
    struct stat info {};
    // stat follows links. A folder gives -1, the same as a missing file.
    if (::stat(fileName.c_str(), &info) != 0 || S_ISDIR(info.st_mode)) return -1;
    return static_cast<int32_t>(DateTimeToFileDate(info.st_mtim.tv_sec));
}

namespace {

// UTIME_OMIT in the first entry leaves the access time untouched, and only the modification time
// is set, to whole seconds. An invalid DOS date gives false before any system call is made.
bool TimesOf(int32_t fileDate, struct timespec (&times)[2]) {
    const time_t when = FileDateToDateTime(static_cast<uint32_t>(fileDate));
    if (when == -1) return false;
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = when;
    times[1].tv_nsec = 0;
    return true;
}

} // namespace

bool FileSetDate(const std::string& fileName, int32_t fileDate) {
    struct timespec times[2]{};
    // A flags value of 0 makes utimensat follow a link to its target.
    return TimesOf(fileDate, times) && ::utimensat(AT_FDCWD, fileName.c_str(), times, 0) == 0;
}

bool FileSetDate(int handle, int32_t fileDate) {
    struct timespec times[2]{};
    return TimesOf(fileDate, times) && ::futimens(handle, times) == 0;
}

} // namespace kelvory::distribution
