// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "crashguard.h"

#include <unistd.h>

#include <csignal>
#include <cstring>

namespace {

struct Guarded
{
    int number;
    const char *name;
};
const Guarded guarded[] = {{SIGSEGV, "SIGSEGV"},
                           {SIGBUS, "SIGBUS"},
                           {SIGILL, "SIGILL"},
                           {SIGFPE, "SIGFPE"},
                           {SIGABRT, "SIGABRT"}};
constexpr int guardedCount = sizeof(guarded) / sizeof(guarded[0]);

// Filled before the handlers are set, read only by them.
char line[4096];
size_t lineLength = 0;
bool armed = false;
// A stack of the handlers' own: a plugin that smashed the stack still gets its line.
alignas(16) char handlerStack[64 * 1024];

void writeAll(const char *text, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, length);
        if (written <= 0)
            return;
        text += written;
        length -= size_t(written);
    }
}

// Only what a signal handler may do: write(2) and _exit(2).
void handle(int number)
{
    writeAll(line, lineLength);
    for (const Guarded &signal : guarded) {
        if (signal.number == number) {
            writeAll(" (", 2);
            writeAll(signal.name, std::strlen(signal.name));
            writeAll(")\n", 2);
        }
    }
    ::_exit(2);
}

} // namespace

void CrashGuard::arm(const QString &text)
{
    // The handlers stay while the line changes: none of them runs meanwhile but by a crash.
    const QByteArray bytes = text.toLocal8Bit().left(sizeof(line) - 1);
    std::memcpy(line, bytes.constData(), size_t(bytes.size()));
    lineLength = size_t(bytes.size());
    if (armed)
        return;
    stack_t stack = {};
    stack.ss_sp = handlerStack;
    stack.ss_size = sizeof handlerStack;
    ::sigaltstack(&stack, nullptr);
    for (int i = 0; i < guardedCount; ++i) {
        struct sigaction action = {};
        action.sa_handler = handle;
        action.sa_flags = SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(guarded[i].number, &action, nullptr);
    }
    armed = true;
}
