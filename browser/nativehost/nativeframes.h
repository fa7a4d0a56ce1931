#pragma once

#include <QByteArray>

// Native messaging's framing, as Chromium and Firefox speak it on a host's
// standard input and output: each message is a 4-byte length in the
// machine's byte order, then that many bytes of UTF-8 JSON.

// The longest message taken from the browser. A link and a title are far
// shorter; a longer length is a broken or hostile sender, not a big link.
inline constexpr quint32 MaxRequestSize = 1024 * 1024;
// The longest message the browsers take from a host.
inline constexpr qsizetype MaxReplySize = 1024 * 1024;

enum class FrameRead {
    Frame, // *payload holds a whole message
    End, // the input ended between messages: the browser is done
    CutShort, // the input ended inside a message
    TooLong, // the length is over MaxRequestSize; nothing more was read
    Failed, // the input could not be read
};

// Reads one message from `fd`, blocking until it is whole. *length is the
// length the message announced (for TooLong and CutShort).
FrameRead ReadFrame(int fd, QByteArray *payload, quint32 *length);

// Writes `json` as one message; false when the browser is gone (or `json`
// is over MaxReplySize, which nothing of ours sends).
bool WriteFrame(int fd, const QByteArray &json);
