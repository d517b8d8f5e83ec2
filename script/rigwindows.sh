# SPDX-FileCopyrightText: 2026 The Selvar developers
# SPDX-License-Identifier: GPL-3.0-or-later
# What the click scripts (rig-click, rig-click25) share, sourced: waiting, and the windows
# mapped on the rig's display ($DISPLAY).

# wait_for SECONDS COMMAND...: until COMMAND succeeds.
wait_for() { local t=$(($1 * 10)); shift; until "$@" 2>/dev/null; do ((t--)) || return 1; sleep 0.1; done; }
# The windows mapped: the root's children that xwininfo calls viewable.
visible() {
    xwininfo -root -children 2>/dev/null | awk '/^ +0x/ { print $1 }' | while read -r w; do
        xwininfo -id "$w" 2>/dev/null | grep -q 'Map State: IsViewable' && echo "$w"
    done | sort
}
# geometry WINDOW: sets X Y WW WH.
geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^\(X\|Y\)=/\1=/p; s/^WIDTH=/WW=/p; s/^HEIGHT=/WH=/p')"
}
