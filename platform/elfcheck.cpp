#include "elfcheck.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <vector>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool readAt(int fd, void *buffer, size_t size, off_t offset)
{
    return ::pread(fd, buffer, size, offset) == ssize_t(size);
}

} // namespace

bool CheckElfFile(const QString &fileName, bool *isElf, QString *reason)
{
    *isElf = false;
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        *reason = QStringLiteral("it is not a regular file");
        return false;
    }
    const auto fileSize = quint64(status.st_size);

    unsigned char ident[EI_NIDENT] = {};
    if (!readAt(fd, ident, sizeof ident, 0) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return true; // not ELF: the loader says what it is not
    *isElf = true;

    if (ident[EI_CLASS] != ELFCLASS64 || ident[EI_DATA] != ELFDATA2LSB) {
        *reason = QStringLiteral("its ELF header is not for this machine (64-bit, little-endian)");
        return false;
    }
    Elf64_Ehdr header{};
    if (!readAt(fd, &header, sizeof header, 0)) {
        *reason = QStringLiteral("the file ends inside its ELF header (%1 bytes)").arg(fileSize);
        return false;
    }
    if (header.e_ehsize != sizeof(Elf64_Ehdr) || header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum == 0
        || header.e_phnum == PN_XNUM) {
        *reason = QStringLiteral("its ELF header is damaged");
        return false;
    }
    const quint64 tableEnd = quint64(header.e_phoff) + quint64(header.e_phnum) * sizeof(Elf64_Phdr);
    if (header.e_phoff < sizeof(Elf64_Ehdr) || tableEnd > fileSize) {
        *reason = QStringLiteral("its program headers end at byte %1, past the end of the file (%2 bytes)")
                      .arg(tableEnd)
                      .arg(fileSize);
        return false;
    }
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!readAt(fd, segments.data(), segments.size() * sizeof(Elf64_Phdr), off_t(header.e_phoff))) {
        *reason = QStringLiteral("its program headers cannot be read");
        return false;
    }
    int index = 0;
    for (const Elf64_Phdr &segment : segments) {
        if (segment.p_type == PT_LOAD) {
            const quint64 end = segment.p_offset + segment.p_filesz;
            if (end < segment.p_offset || end > fileSize) {
                *reason = QStringLiteral("loadable segment %1 ends at byte %2, past the end of the file (%3 bytes)")
                              .arg(index)
                              .arg(end)
                              .arg(fileSize);
                return false;
            }
            if (segment.p_filesz > segment.p_memsz) {
                *reason = QStringLiteral("loadable segment %1 is damaged").arg(index);
                return false;
            }
        }
        ++index;
    }
    return true;
}
