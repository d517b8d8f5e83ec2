// SPDX-FileCopyrightText: 2026 The Selvar developers
// SPDX-License-Identifier: GPL-3.0-or-later

// The stand-in dock's steady CPU share and its peak resident memory with one plugin:
//
//   bench_host DOCK PLUGIN SECONDS
//
// starts DOCK on Qt's offscreen platform with PLUGIN, lets it settle for a few seconds, then
// adds up the CPU time of all its threads over SECONDS, and waits for it to quit. Prints
// "cpu_percent" (of one core) and "peak_rss_kib".

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

constexpr int settleSeconds = 5;

// The CPU time, in ns, that the threads of `pid` have run so far.
unsigned long long cpuNs(pid_t pid)
{
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir)
        return 0;
    unsigned long long total = 0;
    while (const dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        FILE *file = std::fopen((tasks + "/" + entry->d_name + "/schedstat").c_str(), "r");
        if (!file)
            continue;
        unsigned long long ns = 0;
        if (std::fscanf(file, "%llu", &ns) == 1)
            total += ns;
        std::fclose(file);
    }
    closedir(dir);
    return total;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_host DOCK PLUGIN SECONDS\n");
        return 2;
    }
    const int seconds = std::atoi(argv[3]);
    const std::string quitAfter = std::to_string((settleSeconds + seconds + 1) * 1000);
    char settings[] = "/tmp/bench-host-settings-XXXXXX";
    const int settingsFd = mkstemp(settings);
    if (settingsFd < 0)
        return 1;
    close(settingsFd);
    unlink(settings); // the dock writes it anew if it needs to

    const pid_t pid = fork();
    if (pid == 0) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        execl(argv[1], argv[1], "--plugin", argv[2], "--settings", settings, "--quit-after",
              quitAfter.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    if (pid < 0)
        return 1;
    sleep(settleSeconds);
    const unsigned long long before = cpuNs(pid);
    sleep(seconds);
    const unsigned long long after = cpuNs(pid);

    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    unlink(settings);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "bench_host: the dock failed\n");
        return 1;
    }
    std::printf("cpu_percent %.4f\n", (after - before) / (seconds * 1e9) * 100);
    std::printf("peak_rss_kib %ld\n", usage.ru_maxrss);
    return 0;
}
