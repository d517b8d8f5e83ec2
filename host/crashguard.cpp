// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

#include "crashguard.h"

#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <new>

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

// A stack for the handlers in a thread of the process's own, for as long as the thread runs:
// a thread that overflowed its stack has none left to run them on.
class ThreadStack
{
public:
    ThreadStack()
    {
        void *memory = ::mmap(nullptr, size, PROT_READ | PROT_WRITE,
                              MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
        if (memory == MAP_FAILED)
            return;
        stack_t stack = {};
        stack.ss_sp = memory;
        stack.ss_size = size;
        if (::sigaltstack(&stack, nullptr) == 0)
            base = memory;
        else
            ::munmap(memory, size);
    }
    ~ThreadStack()
    {
        if (!base)
            return;
        stack_t stack = {};
        stack.ss_flags = SS_DISABLE;
        ::sigaltstack(&stack, nullptr);
        ::munmap(base, size);
    }
    ThreadStack(const ThreadStack &) = delete;
    ThreadStack &operator=(const ThreadStack &) = delete;

private:
    static constexpr size_t size = sizeof handlerStack;
    void *base = nullptr;
};

struct Started
{
    void *(*routine)(void *);
    void *argument;
};

void *withThreadStack(void *started)
{
    const Started thread = *static_cast<Started *>(started);
    delete static_cast<Started *>(started);
    const ThreadStack stack;
    return thread.routine(thread.argument);
}

} // namespace

// Every thread of the process starts here, those the plugin starts too (the program's own
// definition comes before the C library's): each gets a stack for the crash handlers.
extern "C" int pthread_create(pthread_t *thread, const pthread_attr_t *attributes,
                              void *(*routine)(void *), void *argument) noexcept
{
    using Create = int (*)(pthread_t *, const pthread_attr_t *, void *(*)(void *), void *);
    static const auto create = reinterpret_cast<Create>(::dlsym(RTLD_NEXT, "pthread_create"));
    auto *started = new (std::nothrow) Started {routine, argument};
    if (!started)
        return create(thread, attributes, routine, argument);
    const int error = create(thread, attributes, withThreadStack, started);
    if (error != 0)
        delete started;
    return error;
}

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
