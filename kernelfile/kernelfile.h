// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <cstddef>
#include <string>

/// A kernel file read again and again through one descriptor: a read at offset 0 makes proc
/// and sysfs generate the text anew, without the cost of opening and closing the file.
class KernelFile
{
public:
    /// `path` is in the file system's encoding. Nothing is opened before the first read.
    explicit KernelFile(std::string path);
    ~KernelFile();
    KernelFile(const KernelFile &) = delete;
    KernelFile &operator=(const KernelFile &) = delete;

    /// Reads the file from its start into `buffer` until its end or until `capacity` bytes
    /// (a full buffer means the file may go on). Returns the bytes read, or -1 when the file
    /// cannot be opened or read, or the read would block; error() then says why. This is the one
    /// place that recovers from a failed read: one that fails on the kept descriptor (a file that
    /// went away and came back) is tried once more on a fresh one, and after a failure the next
    /// read opens the file again. Callers only report what failed.
    long read(char *buffer, std::size_t capacity);

    /// The errno of the last read's failure, for the caller to report; 0 after a read that
    /// succeeded.
    int error() const { return lastError; }

    const std::string &path() const { return filePath; }

    /// Opens `path` for reading as both readers do: non-blocking, so that a FIFO in a kernel
    /// file's place never stops the dock, and not inherited by child processes. -1 on failure.
    static int open(const char *path);

    /// The read loop itself: `fd` from offset 0 into `buffer`, as read() does.
    static long readFromStart(int fd, char *buffer, std::size_t capacity);

    /// A blank of the kernel files' text, as the C locale's isspace(): a space, a tab, a
    /// newline, a vertical tab, a form feed or a carriage return.
    static constexpr bool isBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

private:
    void close();

    const std::string filePath;
    int fd = -1;
    int lastError = 0;
};
