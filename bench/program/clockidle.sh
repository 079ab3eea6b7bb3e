#!/usr/bin/env bash
# The clock at rest on a private Xvfb, beside a one-second X11 clock (xclock -update 1) and a
# program that does nothing but wake every 50 ms as the clock's tick does (the floor of any such
# program on this machine), each measured the same way in the same run: CPU of the program plus
# its X server over 60 s once both are at rest, and their wake-ups, the clock once with its
# settings window and once minimised; the same while the hour chimes; the dial's
# paints from the program's state file, the time from the program's entry to its first dial
# paint and the CPU the process used until then, and the memory 10 s after a start.
# Needs xdotool for the minimised program.
# Usage: clockidle.sh <release build folder> [seconds]
set -euo pipefail
build=$1
seconds=${2:-60}
exe="$build/tolvex"
work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Time on the CPU of every thread of a process, in nanoseconds (the scheduler's own account, far
# finer than the clock ticks of /proc/<pid>/stat).
hz=1000000000
ticks() { cat "/proc/$1/task/"*/schedstat 2>/dev/null | awk '{ns += $1} END {printf "%d\n", ns}'; }
# Times the process went to sleep of its own accord: its wake-ups, near enough.
wakeups() { awk '/^voluntary_ctxt_switches/ {print $2}' "/proc/$1/status"; }

# Starts a private Xvfb; its pid in xvfb_pid, its display in xdisplay.
startxvfb() {
    local file="$work/display.$1"
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$file" >/dev/null 2>&1 &
    xvfb_pid=$!
    pids+=("$xvfb_pid")
    xdisplay=""
    for _ in $(seq 1 200); do
        xdisplay=$(tr -d '[:space:]' <"$file")
        [[ -n "$xdisplay" ]] && break
        sleep 0.05
    done
    xdisplay=":$xdisplay"
    # A desktop's server has long been running: its first client's keymap set-up is not ours.
    DISPLAY="$xdisplay" xdpyinfo >/dev/null 2>&1 || true
}

# The program in a folder of its own, as a user would have it.
mkdir -p "$work/root/prog" "$work/root/home" "$work/root/tmp"
cp "$exe" "$build/fonts.conf" "$work/root/prog/"
tolvexenv=(TOLVEX_ROOT="$work/root" HOME="$work/root/home" TMPDIR="$work/root/tmp")

# Unmaps the client's settings window (580 x 640). The program takes that as minimising, and
# minimised it hides the dial too, as a window manager's minimise button would.
unmapsettings() {
    local id
    for id in $(DISPLAY="$xdisplay" xdotool search --pid "$1" 2>/dev/null); do
        if DISPLAY="$xdisplay" xwininfo -id "$id" | grep -q 'Width: 580'; then
            DISPLAY="$xdisplay" xdotool windowunmap "$id"
        fi
    done
}

# Measures one client on its own server: CPU percent of one core of both together. With
# beforerest set, that command runs with the client's pid 3 s after the start.
measure() {
    local name=$1
    shift
    startxvfb "$name"
    env DISPLAY="$xdisplay" "$@" &
    local client=$!
    pids+=("$client")
    # Forms tick faster for 10 s after the last activity (the start counts as one): rest begins
    # after that.
    sleep 3
    if [[ -n "${beforerest:-}" ]]; then "$beforerest" "$client"; fi
    sleep 9
    local c0 x0 c1 x1 w0 w1 span=${span:-$seconds}
    c0=$(ticks "$client")
    x0=$(ticks "$xvfb_pid")
    w0=$(wakeups "$client")
    sleep "$span"
    c1=$(ticks "$client")
    x1=$(ticks "$xvfb_pid")
    w1=$(wakeups "$client")
    kill -TERM "$client"
    wait "$client" 2>/dev/null || true
    kill "$xvfb_pid"
    wait "$xvfb_pid" 2>/dev/null || true
    awk -v n="$name" -v c=$((c1 - c0)) -v x=$((x1 - x0)) -v hz="$hz" -v s="$span" \
        'BEGIN { printf "%-8s CPU over %d s: client %.3f %%, X server %.3f %%, together %.3f %% of one core\n",
                 n, s, 100 * c / hz / s, 100 * x / hz / s, 100 * (c + x) / hz / s }'
    printf '%-8s wake-ups a second: %d\n' "$name" $(((w1 - w0) / span))
}

echo "== clock at rest"
# A minute past the hour, so that no run reaches the next chime.
measure tolvex env "${tolvexenv[@]}" TOLVEX_SOUND=null TOLVEX_STATEFILE="$work/state" TOLVEX_TIME="2026-01-05 12:01:00" \
    "$work/root/prog/tolvex" /nomenu
grep -E '^(dialpaints|firstpaint|firstpaintcpu)=' "$work/state" |
    sed "s/^dialpaints=/tolvex   dial paints in the $((12 + seconds)) s run: /; s/^firstpaint=/tolvex   entry to first dial paint (ms): /
         s/^firstpaintcpu=/tolvex   CPU of the process from its start to the first dial paint (us): /"
# A fresh start leaves its splash up 1 s before the windows show, as the start-up orders; with
# the splash turned off (slot 99 in the settings the run above saved) the rest of the way to the
# first dial paint shows, five starts in a row.
splashoff() {
    python3 - "$@" <<'EOF'
import sys
for name in sys.argv[1:]:
    data = bytearray(open(name, "rb").read())
    at = 7  # "STORAGE", then records: 2 bytes, length (4), kind (1), slot (4), value
    while at + 11 <= len(data):
        length = int.from_bytes(data[at + 2:at + 6], "little")
        if int.from_bytes(data[at + 7:at + 11], "little") == 99 and length == 1:
            data[at + 11] = ord("0")
        at += 11 + length
    open(name, "wb").write(data)
EOF
}
splashoff "$work/root/home/.local/share/"*/System/Critical/Settings/tolvex.SCHEME
startxvfb nosplash
for n in 1 2 3 4 5; do
    rm -f "$work/state"
    env DISPLAY="$xdisplay" "${tolvexenv[@]}" TOLVEX_SOUND=null TOLVEX_STATEFILE="$work/state" \
        TOLVEX_TIME="2026-01-05 12:01:00" timeout 3 "$work/root/prog/tolvex" /nomenu || true
    awk -F= -v n="$n" '$1 == "firstpaint" {p = $2} $1 == "firstpaintcpu" {c = $2}
        END {printf "tolvex   splash off, start %d: entry to first dial paint %d ms, CPU until then %d us\n", n, p, c}' \
        "$work/state"
done
kill "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
if command -v xdotool >/dev/null; then
    beforerest=unmapsettings measure minimised env "${tolvexenv[@]}" TOLVEX_SOUND=null TOLVEX_TIME="2026-01-05 12:01:00" \
        "$work/root/prog/tolvex" /nomenu
else
    echo "minimised xdotool not installed; the minimised program is not measured"
fi
if command -v xclock >/dev/null; then
    measure xclock xclock -update 1
else
    echo "xclock  not installed (Debian x11-apps); no comparison"
fi
if [[ -x "$build/bench/wakefloor" ]]; then
    measure wake50 "$build/bench/wakefloor" 50
fi

# The hour chime rendered into a file (no sound card needed): the 8 s from the hour, which
# strikes as the measurement begins 12 s after the start.
echo "== clock while the hour chimes"
span=8 measure chiming env "${tolvexenv[@]}" TOLVEX_SOUND="wav:$work/hour.wav" TOLVEX_TIME="2026-01-05 12:59:48" \
    "$work/root/prog/tolvex" /nomenu

# Memory 10 s after a start, rendering to a file (no sound card is needed and the figure is the
# program's own); the sound font is read when the first chime plays: resident (every page mapped,
# shared libraries and the shared image segment counted whole) and proportional (shared pages
# divided among their users). The font's presets are read as notes first need them, so the
# figures are given once at rest and once just after a quarter chime has rung (started at
# 12:14:55, the chime from 12:15:00, measured at 12:15:05).
memoryat() {
    local tag=$1 name=$2
    shift 2
    startxvfb "$tag"
    env DISPLAY="$xdisplay" "${tolvexenv[@]}" TOLVEX_SOUND="wav:$work/$tag.wav" "$@" "$work/root/prog/tolvex" /nomenu &
    local client=$!
    pids+=("$client")
    sleep 10
    awk -v n="$name" '/^Rss:/ {r = $2} /^Pss:/ {p = $2}
        END {printf "tolvex   memory at 10 s %s: resident %.1f MB, proportional %.1f MB\n", n, r / 1024, p / 1024}' \
        "/proc/$client/smaps_rollup"
    kill -TERM "$client"
    wait "$client" 2>/dev/null || true
}
memoryat rest "at rest, before any chime"
memoryat chimed "just after a quarter chime" TOLVEX_TIME="2026-01-05 12:14:55"
