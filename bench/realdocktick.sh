#!/usr/bin/env bash
# SPDX-FileCopyrightText: 2026 The Selvar developers
# SPDX-License-Identifier: GPL-3.0-or-later
# What a tick costs the real 5.x dock's process: the dock built by ../shared/realdock runs at
# the bottom, 40 px, in efficient mode (its `check`, scenario 1; with RIG=realdock6 the 6.0
# dock of ../shared/realdock6 in the same place, the plugin on the dock), once with our plugin,
# once with a plugin whose label text changes as often as our rates do, once with that label
# held at a fixed size (a repaint and nothing else), once with the floor (two labels held at
# their size, one rate each, both changing every tick: the least a plugin showing two rates
# can cost) and once with a still label, and with each further NAME=PLUGIN given (another
# build, say), interleaved, RUNS times each; PLUGINS="ours floor ..." runs only those named.
# The dock runs in a network namespace of its own whose one link carries traffic that changes
# every second in both directions, so every tick shows new rates.
# After the scenario's run-time steps the CPU time of all the dock's threads is added up over
# SECONDS; a tick is 1.5 s. Also the X server's CPU time over the same window (it draws what
# the dock sends) and the dock's resident memory at the end.
#
#   bench/realdocktick.sh BUILD_DIR [SECONDS [RUNS [NAME=PLUGIN ...]]]     # as root
set -euo pipefail
build=$(realpath "$1")
seconds=${2:-120}
runs=${3:-3}
plugins=(ours "$build/plugin/libselvar.so"
    changing "$build/bench/libchangingtextplugin.so"
    held "$build/bench/libheldtextplugin.so"
    floor "$build/bench/libfloorplugin.so"
    still "$build/bench/libnulltextplugin.so")
for extra in "${@:4}"; do plugins+=("${extra%%=*}" "$(realpath "${extra#*=}")"); done
if [ -n "${PLUGINS:-}" ]; then
    chosen=()
    for ((i = 0; i < ${#plugins[@]}; i += 2)); do
        [[ " $PLUGINS " == *" ${plugins[i]} "* ]] && chosen+=("${plugins[i]}" "${plugins[i + 1]}")
    done
    plugins=("${chosen[@]}")
fi
rigname=${RIG:-realdock}
case $rigname in
realdock) scenario=1 dock="dde-dock 5.5.81" ;;
realdock6) scenario=bottom-efficient-40 dock="dde-dock 6.0.37" ;;
*) echo "realdocktick: RIG is realdock or realdock6" >&2; exit 2 ;;
esac
rig=
for candidate in ../shared/$rigname ../../shared/$rigname /work/shared/$rigname; do
    [ -x "$candidate/check" ] && rig=$(realpath "$candidate") && break
done
[ -n "$rig" ] || { echo "realdocktick: no ../shared/$rigname beside this checkout" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "realdocktick: needs root (a network namespace, gdb)" >&2; exit 2; }
"$rig/build" >/dev/null
tick=1.5
steps=35 # seconds from the dock's start until its run-time steps are over and its pool threads idle

work=$(mktemp -d)
ns=selvar-tick-$$
link=tick$$ # the namespace's link, seen from outside
senders=()
cleanup() {
    for pid in "${senders[@]}"; do kill "$pid" 2>/dev/null || true; done
    ip netns delete "$ns" 2>/dev/null || true
    ip link delete "$link" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# The namespace's one link, with a default route over it, is what the item counts.
ip netns add "$ns"
ip link add "$link" type veth peer name eth0 netns "$ns"
ip addr add 198.51.100.1/24 dev "$link"
ip link set "$link" up
ip -n "$ns" addr add 198.51.100.2/24 dev eth0
ip -n "$ns" link set eth0 up
ip -n "$ns" link set lo up
ip -n "$ns" route add default via 198.51.100.1

# Sends UDP to ADDRESS, a different amount each second (between 20 and 400 KiB).
cat >"$work/send.py" <<'EOF'
import random, socket, sys, time
address, seed = sys.argv[1], int(sys.argv[2])
random.seed(seed)
sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
chunk = bytes(1400)
while True:
    start = time.monotonic()
    for _ in range(random.randint(15, 290)):
        try:
            sock.sendto(chunk, (address, 9))
        except OSError:
            pass
    time.sleep(max(0.0, 1.0 - (time.monotonic() - start)))
EOF
/usr/bin/python3 "$work/send.py" 198.51.100.2 1 &
senders+=($!)
ip netns exec "$ns" /usr/bin/python3 "$work/send.py" 198.51.100.1 2 &
senders+=($!)

# "tid ns" for each thread of PID: the CPU time it has run so far.
threads() {
    local task
    for task in /proc/"$1"/task/*; do
        echo "${task##*/} $(cut -d' ' -f1 "$task/schedstat" 2>/dev/null || echo 0)"
    done
}

# The CPU time, in ns, that PID's threads ran between two `threads` lists. A thread that ended
# in between (the dock's idle pool threads end after 30 s) counts for nothing; one that began
# counts whole.
cpu_ns() { # BEFORE AFTER
    awk 'NR == FNR { before[$1] = $2; next } { total += $2 - before[$1] } END { printf "%d", total }' \
        "$1" "$2"
}

# The process called NAME in the namespace: this run's, whatever else runs on the machine.
in_namespace() {
    local pid
    for pid in $(ip netns pids "$ns"); do
        [ "$(cat /proc/"$pid"/comm 2>/dev/null)" = "$1" ] && echo "$pid" && return
    done
    return 0
}

# One run: NAME PLUGIN. Prints "NAME dock_ns xvfb_ns rss_kib verdict".
run() {
    local name=$1 plugin=$2 out="$work/$1-out" pid= xvfb= rss
    # The 6.0 dock puts a plugin on the dock by its name; the yardsticks are called "null".
    local pluginname=selvar
    [[ $plugin == */bench/lib*plugin.so ]] && pluginname=null
    SCENARIOS=$scenario SURVIVE=$((steps + seconds + 5)) PLUGIN_NAME=$pluginname \
        ip netns exec "$ns" "$rig/check" "$plugin" "$out" >"$work/check.log" 2>&1 &
    local check=$!
    for _ in $(seq 200); do
        pid=$(in_namespace dde-dock)
        [ -n "$pid" ] && break
        sleep 0.1
    done
    [ -n "$pid" ] || { echo "realdocktick: the dock did not start" >&2; cat "$work/check.log" >&2; exit 2; }
    xvfb=$(in_namespace Xvfb)
    sleep "$steps"
    threads "$pid" >"$work/dock0"
    threads "$xvfb" >"$work/xvfb0"
    sleep "$seconds"
    threads "$pid" >"$work/dock1"
    threads "$xvfb" >"$work/xvfb1"
    rss=$(awk '/^VmRSS:/ { print $2 }' /proc/"$pid"/status 2>/dev/null || echo 0) # 0: it ended
    wait "$check" || true
    # A start the dock lost to its own race is run again by check: measure this run again.
    if grep -q 'once more' "$work/check.log"; then run "$@"; return; fi
    echo "$name $(cpu_ns "$work/dock0" "$work/dock1") $(cpu_ns "$work/xvfb0" "$work/xvfb1") $rss \
$(grep -o 'fits\|CLIPPED\|NO ITEM\|CRASHED\|DIED' "$work/check.log" | head -1 | tr ' ' _)"
}

for ((r = 1; r <= runs; r++)); do
    for ((i = 0; i < ${#plugins[@]}; i += 2)); do
        run "${plugins[i]}" "${plugins[i + 1]}" | tee -a "$work/runs" >&2
    done
done

ticks=$(awk -v s="$seconds" -v t="$tick" 'BEGIN { print s / t }')
echo
echo "real $dock, bottom, 40 px, efficient mode, traffic changing every second; \
$runs runs of ${seconds} s each, interleaved, $ticks ticks a run"
echo
echo "| plugin | the dock's CPU a tick, ms (each run) | the X server's a tick, ms | dock RSS, MiB | item |"
echo "|---|---|---|---|---|"
for ((i = 0; i < ${#plugins[@]}; i += 2)); do
    name=${plugins[i]}
    awk -v n="$name" -v k="$ticks" '$1 == n {
        dock += $2; xs += $3; rss += $4; runs++; each = each sep sprintf("%.3f", $2 / k / 1e6); sep = ", "
        if ($5 != "fits" && index(bad, $5) == 0) bad = bad sep2 $5; sep2 = " "
    } END {
        printf "| %s | %.3f (%s) | %.3f | %.1f | %s |\n", n, dock / runs / k / 1e6, each,
            xs / runs / k / 1e6, rss / runs / 1024, bad == "" ? "fits" : bad
    }' "$work/runs"
done
awk '{ dock[$1] += $2 } END {
    printf "\n"
    for (name in dock)
        if (name != "ours" && ("ours" in dock))
            printf "ours / %s: %.2f×\n", name, dock["ours"] / dock[name]
}' "$work/runs"
