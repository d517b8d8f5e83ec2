// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "kernelfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

// Rereads one file from offset 0 through a descriptor kept open between calls. A read tries the
// kept descriptor first; if that fails, it closes it and opens the path anew, so one call makes at
// most two attempts. close() sets fd back to -1, which is what makes the next read open the path
// again.
KernelFile::KernelFile(std::string path) : filePath(std::move(path)) { }

KernelFile::~KernelFile()
{
    close();
}

long KernelFile::read(char *buffer, std::size_t capacity)
{
    if (fd >= 0) {
        const long size = readFromStart(fd, buffer, capacity);
        if (size >= 0) {
            lastError = 0;
            return size;
        }
        close(); // a file that went away, or a descriptor gone bad: try the path afresh
    }
    fd = open(filePath.c_str());
    if (fd < 0) {
        lastError = errno;
        return -1;
    }
    const long size = readFromStart(fd, buffer, capacity);
    // errno is taken before close(), whose system call could overwrite it.
    lastError = size < 0 ? errno : 0;
    if (size < 0)
        close();
    return size;
}

void KernelFile::close()
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

int KernelFile::open(const char *path)
{
    return ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
}

long KernelFile::readFromStart(int fd, char *buffer, std::size_t capacity)
{
    std::size_t size = 0;
    while (size < capacity) {
        // A short read does not end the loop; only 0 marks the end of the file.
        const ssize_t got = ::pread(fd, buffer + size, capacity - size, static_cast<off_t>(size));
        if (got > 0)
            size += static_cast<std::size_t>(got);
        else if (got == 0)
            break;
        else if (errno != EINTR)
            return -1;
    }
    return static_cast<long>(size);
}
