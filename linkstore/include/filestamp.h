#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

#include <cstdint>
#include <string_view>

// What a file looked like when it was last read or written: which file it is
// (device and inode, so a rename over it shows), its size and its change
// times to the nanosecond. Timestamps tick coarsely, so a stamp taken within
// one tick of the file's last write cannot tell a later write in that tick:
// such a stamp also keeps a digest of the contents, and is then checked by
// reading them.
struct FileStamp
{
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};
    bool needsContentCheck = false;
    quint64 digest = 0;

    // The stamp of a file as `status` shows it, taken after its last write.
    // When needsContentCheck is set, the caller fills in `digest`.
    static FileStamp of(const struct stat &status);

    // Whether `status` shows the same file with the same size and times.
    // When it does and needsContentCheck is set, only the contents' digest
    // can tell.
    bool matches(const struct stat &status) const;

    // How long, from `now`, until any write to the file that `status` shows
    // must move its times: none once the tick of its last write has passed.
    // A read that starts then and finds the times unchanged when it ends saw
    // no write.
    static qint64 nanosecondsUntilSettled(const struct stat &status, const timespec &now);
    // How long, from `now`, until the file that `status` shows has gone
    // `quietNs` without a write.
    static qint64 nanosecondsUntilQuiet(const struct stat &status, const timespec &now, qint64 quietNs);
};

// The clock a stamp is judged by: the system's real time, unless a test sets
// another to play a write that lands within the file's time tick without
// needing a machine fast enough to make one. Null brings back the real one.
using StampClock = timespec (*)();
void SetStampClock(StampClock clock);
timespec StampClockNow();

// A fast digest of file contents, fed in pieces.
class ContentDigest
{
public:
    void add(std::string_view bytes);
    quint64 value() const;

private:
    quint64 m_lanes[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull,
                          0x082EFA98EC4E6C89ull};
    quint64 m_length = 0;
    unsigned char m_pending[32] = {};
    size_t m_pendingSize = 0;

    void mix(const unsigned char *block);
};

quint64 DigestOf(std::string_view bytes);
