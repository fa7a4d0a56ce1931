/*
 * Reads and writes native messaging frames on raw file descriptors. ReadFrame reads the 4-byte
 * length header, checks it against MaxRequestSize, sizes the payload to it and fills it.
 * WriteFrame sends the header, then the bytes. Both go through loops that retry after EINTR and
 * carry on after partial transfers, so a frame arrives whole or is reported as ended, cut short or
 * failed.
 */
#include "nativeframes.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// Reads up to `size` bytes, fewer only at the end of the input; -1 on error.
qsizetype readFully(int fd, char *data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, size_t(size - done));
        // A read of 0 is the end of input; the count so far tells ReadFrame whether it came
        // between messages or inside one.
        if (got == 0)
            break;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        done += got;
    }
    return done;
}

bool writeFully(int fd, const char *data, qsizetype size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size_t(size));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += put;
        size -= put;
    }
    return true;
}

} // namespace

FrameRead ReadFrame(int fd, QByteArray *payload, quint32 *length)
{
    char header[sizeof(quint32)];
    const qsizetype got = readFully(fd, header, sizeof header);
    if (got < 0)
        return FrameRead::Failed;
    if (got == 0)
        return FrameRead::End;
    // One to three header bytes means the input ended inside the header, so there is no length to
    // report.
    if (got < qsizetype(sizeof header)) {
        *length = 0;
        return FrameRead::CutShort;
    }
    std::memcpy(length, header, sizeof header);
    // Checked before the resize, so a length such as 0xFFFFFFFF allocates nothing.
    if (*length > MaxRequestSize)
        return FrameRead::TooLong;
    payload->resize(qsizetype(*length));
    const qsizetype body = readFully(fd, payload->data(), payload->size());
    if (body < 0)
        return FrameRead::Failed;
    if (body < payload->size())
        return FrameRead::CutShort;
    return FrameRead::Frame;
}

bool WriteFrame(int fd, const QByteArray &json)
{
    if (json.size() > MaxReplySize)
        return false;
    const auto length = quint32(json.size());
    char header[sizeof length];
    std::memcpy(header, &length, sizeof length);
    return writeFully(fd, header, sizeof header) && writeFully(fd, json.constData(), json.size());
}
