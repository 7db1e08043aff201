/*
 * Writes each text with the local time and the tick count, opening and closing the file per call
 * so no line waits in a buffer.
 */
#include "shell/ScreenSaverErrorFile.h"

#include <cinttypes>
#include <cstdio>

#include "platform/Clock.h"
#include "platform/LocalTime.h"

bool ScreenSaverErrorFile::Write(const std::string& text)
{
    std::FILE* file = std::fopen(mPath.c_str(), mWritten ? "a" : "w");
    if (!file)
        return false;
    // Set only after a successful open, so a failed first try still starts afresh.
    mWritten = true;
    const LocalTime now = GetLocalTime();
    const int written = std::fprintf(file, "%s %02d:%02d:%02d %" PRIu64 "\n", text.c_str(), now.mHour, now.mMinute,
                                     now.mSecond, GetTickCountMs());
    const bool closed = std::fclose(file) == 0;
    return written > 0 && closed;
}
