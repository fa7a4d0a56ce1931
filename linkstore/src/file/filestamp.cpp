/*
 * Stamps a file from its stat data so a later stat can tell whether it changed, and computes how
 * long to wait until its modification time can be trusted. A stamp taken within one timestamp tick
 * of the last write sets needsContentCheck, because a second write in that tick would leave the
 * times equal. ContentDigest hashes the content in 32-byte blocks over four 64-bit lanes for that
 * check. SetStampClock replaces the clock, and nullptr restores the real-time clock.
 */
#include "filestamp.h"

#include <algorithm>
#include <cstring>
#include <ctime>

namespace {

// Filesystems with nanosecond times still move them on the kernel's tick;
// those with whole seconds (FAT keeps two) show a zero fraction.
constexpr qint64 FineTickNs = 20'000'000;
constexpr qint64 CoarseTickNs = 2'000'000'000;

qint64 nanoseconds(const timespec &t)
{
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

qint64 tickOf(const struct stat &status)
{
    // A zero fraction is taken as a whole-second filesystem, so a write that lands exactly on a
    // second gets the longer tick.
    return status.st_mtim.tv_nsec == 0 ? CoarseTickNs : FineTickNs;
}

bool operator==(const timespec &a, const timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

constexpr quint64 Prime1 = 0x9E3779B185EBCA87ull;
constexpr quint64 Prime2 = 0xC2B2AE3D27D4EB4Full;

quint64 rotate(quint64 x, int bits)
{
    return (x << bits) | (x >> (64 - bits));
}

quint64 round(quint64 lane, quint64 word)
{
    return rotate(lane + word * Prime2, 31) * Prime1;
}

StampClock stampClock = nullptr;

} // namespace

void SetStampClock(StampClock clock)
{
    stampClock = clock;
}

timespec StampClockNow()
{
    if (stampClock)
        return stampClock();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

FileStamp FileStamp::of(const struct stat &status)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = status.st_dev;
    stamp.inode = status.st_ino;
    stamp.size = status.st_size;
    stamp.modified = status.st_mtim;
    stamp.changed = status.st_ctim;
    const timespec now = StampClockNow();
    // A later write moves the modification time unless it falls in the same
    // tick as the last one.
    stamp.needsContentCheck = nanoseconds(now) < nanoseconds(status.st_mtim) + tickOf(status);
    return stamp;
}

bool FileStamp::matches(const struct stat &status) const
{
    // A stamp with exists false never matches. Every field must be equal, the times to the
    // nanosecond.
    return exists && status.st_dev == device && status.st_ino == inode && status.st_size == size
           && status.st_mtim == modified && status.st_ctim == changed;
}

qint64 FileStamp::nanosecondsUntilSettled(const struct stat &status, const timespec &now)
{
    return nanosecondsUntilQuiet(status, now, tickOf(status));
}

qint64 FileStamp::nanosecondsUntilQuiet(const struct stat &status, const timespec &now, qint64 quietNs)
{
    // For mtime 100.50 s, quietNs 20 ms and now 100.51 s, left is 10 ms. For mtime 105 s and now
    // 100 s, left far exceeds quiet plus tick, so it returns 0.
    const qint64 left = nanoseconds(status.st_mtim) + quietNs - nanoseconds(now);
    // Times more than a tick ahead come from another clock (a network file
    // system's server): waiting on this one would not settle them.
    if (left > quietNs + tickOf(status))
        return 0;
    return std::max<qint64>(left, 0);
}

// Reads the block as four 8-byte words in the machine's byte order, one word per lane.
void ContentDigest::mix(const unsigned char *block)
{
    for (int lane = 0; lane < 4; ++lane) {
        quint64 word = 0;
        std::memcpy(&word, block + lane * 8, 8);
        m_lanes[lane] = round(m_lanes[lane], word);
    }
}

void ContentDigest::add(std::string_view bytes)
{
    auto data = reinterpret_cast<const unsigned char *>(bytes.data());
    size_t size = bytes.size();
    m_length += size;
    // Fills the partial block first and mixes it once it is full.
    if (m_pendingSize > 0) {
        const size_t take = std::min(size, sizeof m_pending - m_pendingSize);
        std::memcpy(m_pending + m_pendingSize, data, take);
        m_pendingSize += take;
        data += take;
        size -= take;
        if (m_pendingSize < sizeof m_pending)
            return;
        mix(m_pending);
        m_pendingSize = 0;
    }
    // Mixes whole blocks straight from the input and keeps the remainder for the next call. How
    // the input is split across add() calls does not change the digest.
    for (; size >= sizeof m_pending; data += sizeof m_pending, size -= sizeof m_pending)
        mix(data);
    std::memcpy(m_pending, data, size);
    m_pendingSize = size;
}

quint64 ContentDigest::value() const
{
    // value() is const, so more bytes can still be added afterwards. The length and then the
    // leftover bytes are folded in one by one.
    quint64 h = rotate(m_lanes[0], 1) + rotate(m_lanes[1], 7) + rotate(m_lanes[2], 12) + rotate(m_lanes[3], 18);
    h ^= m_length * Prime1;
    for (size_t i = 0; i < m_pendingSize; ++i)
        h = rotate(h ^ (m_pending[i] * Prime2), 11) * Prime1;
    h ^= h >> 33;
    h *= Prime2;
    h ^= h >> 29;
    return h;
}

// Gives the same result as feeding those bytes through several add() calls.
quint64 DigestOf(std::string_view bytes)
{
    ContentDigest digest;
    digest.add(bytes);
    return digest.value();
}
