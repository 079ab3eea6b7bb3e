#!/usr/bin/env bash
# Seconds from the first POST to each printed PDF: "tolvex /pserver" takes A6 jobs from curl and
# prints them through a private cupsd of its own (one PDF file per job), one job first (design
# bound 1.5 s), then 20 at once (one a second, design bound 21 s). Beside it the same pictures
# go straight to the same queue with CUPS's own lp, the yardstick of what the scheduler and its
# filters take by themselves. Needs root (cupsd runs its filters as lp), curl and ImageMagick.
# Usage: printserver.sh <build folder>
set -euo pipefail
build=$(cd "$1" && pwd)
[[ $(id -u) -eq 0 ]] || { echo "printserver.sh: needs root for its own cupsd" >&2; exit 1; }
ppd=/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd
for tool in /usr/sbin/cupsd /usr/sbin/lpadmin /usr/bin/lp curl /usr/bin/convert "$ppd"; do
    [[ -e $(command -v "$tool" || echo "$tool") ]] || { echo "printserver.sh: missing $tool" >&2; exit 1; }
done
if [[ -n $(ss -tlnH 'sport = :21999') ]]; then echo "printserver.sh: port 21999 is taken" >&2; exit 1; fi

dir=$(mktemp -d /tmp/printserver-bench-XXXXXX)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    [[ -n ${PRINTSERVER_BENCH_KEEP:-} ]] || rm -rf "$dir"
}
trap cleanup EXIT

# The scheduler: its own configuration, socket and spool; the system's filters; a back end that
# writes each job to a file of its own and renames it into place once it is whole. The print
# server prints on the first local printer, so its queue sorts first.
mkdir -p "$dir"/{etc/ppd,spool,tmp,cache,state,log,out,bin/backend,home}
chmod 0755 "$dir"; chmod 01777 "$dir/out" "$dir/tmp"
for sub in filter daemon cgi-bin driver monitor notifier; do ln -s "/usr/lib/cups/$sub" "$dir/bin/$sub"; done
for b in /usr/lib/cups/backend/*; do ln -s "$b" "$dir/bin/backend/"; done
cat >"$dir/bin/backend/perjob" <<'EOF'
#!/bin/sh
[ $# -eq 0 ] && { echo 'file perjob "Unknown" "Per-job files"'; exit 0; }
out="${DEVICE_URI#perjob:}"/job-$(printf %06d "$1").pdf
if [ -n "$6" ]; then cat "$6" >"$out.part"; else cat >"$out.part"; fi
mv "$out.part" "$out"
EOF
chmod 0755 "$dir/bin/backend/perjob" "$dir/bin" "$dir/bin/backend"
sock="$dir/cups.sock"
printf 'Listen %s\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n<Location />\n Order allow,deny\n Allow all\n</Location>\n<Policy default>\n <Limit All>\n  Order deny,allow\n  Allow all\n </Limit>\n</Policy>\n' \
    "$sock" >"$dir/etc/cupsd.conf"
printf 'ServerRoot %s/etc\nRequestRoot %s/spool\nTempDir %s/tmp\nCacheDir %s/cache\nStateDir %s/state\nErrorLog %s/log/error_log\nServerBin %s/bin\nFileDevice Yes\nUser lp\nGroup lp\nSystemGroup root\n' \
    "$dir" "$dir" "$dir" "$dir" "$dir" "$dir" "$dir" >"$dir/etc/cups-files.conf"
/usr/sbin/cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" >"$dir/log/stdout" 2>&1 &
pids+=($!)
for _ in $(seq 1 300); do [[ -S $sock ]] && break; sleep 0.02; done
export CUPS_SERVER=$sock
unset PRINTER LPDEST
for queue in pserver yardstick; do
    mkdir -p "$dir/out/$queue"; chmod 01777 "$dir/out/$queue"
    /usr/sbin/lpadmin -p "$queue" -E -v "perjob:$dir/out/$queue" -P "$ppd" -o PageSize=A6
done
/usr/sbin/lpadmin -d pserver

# An A6 page at 150 dpi, red on top and blue below, as a 24-bit BMP.
/usr/bin/convert -size 620x437 xc:red -size 620x437 xc:blue -append -type TrueColor "BMP3:$dir/a6.bmp"

now() { date +%s.%N; }
# Seconds from the start until each of the wanted PDFs of the queue is whole (bounded wait).
waitfor() {
    local queue=$1 wanted=$2 start=$3 seen=0 line=""
    for _ in $(seq 1 ${PRINTSERVER_BENCH_POLLS:-6000}); do
        local count
        count=$(find "$dir/out/$queue" -name 'job-*.pdf' | wc -l)
        while ((seen < count)); do
            seen=$((seen + 1))
            line+=" $(awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.2f", a - b }')"
        done
        ((seen >= wanted)) && break
        sleep 0.01
    done
    echo "${line# }"
}
last() { echo "${1##* }"; }

HOME="$dir/home" XDG_RUNTIME_DIR="$dir/home" TOLVEX_BACKEND=headless TOLVEX_NET=loopback TOLVEX_SOUND=null \
    TOLVEX_PRINT=cups ASAN_OPTIONS=detect_leaks=0 "$build/tolvex" /pserver >"$dir/log/tolvex" 2>&1 &
pids+=($!)
for _ in $(seq 1 600); do [[ -n $(ss -tlnH 'sport = :21999') ]] && break; sleep 0.05; done
[[ -n $(ss -tlnH 'sport = :21999') ]] || { echo "printserver.sh: the print server did not listen" >&2; exit 1; }

# Without "Expect:" curl would wait a second for a "100 Continue" that an HTTP/1.0 server never sends.
post() { curl -s -o /dev/null -H 'Expect:' --data-binary "@$dir/a6.bmp" http://127.0.0.1:21999/raw.html; }
direct() { /usr/bin/lp -d yardstick -o PageSize=A6 "$dir/a6.bmp" >/dev/null; }
# Runs the sender n times while the waiter watches the queue from the first send on.
measure() {
    local queue=$1 n=$2 sender=$3 start
    rm -f "$dir/out/$queue"/job-*
    start=$(now)
    waitfor "$queue" "$n" "$start" >"$dir/times" &
    local waiter=$!
    for _ in $(seq 1 "$n"); do "$sender"; done
    wait "$waiter"
    cat "$dir/times"
}

echo "one A6 job (design bound 1.5 s):"
one=$(measure pserver 1 post)
onelp=$(measure yardstick 1 direct)
printf '  tolvex /pserver, curl POST to PDF: %s s\n  lp straight to cupsd, same picture: %s s\n' "$one" "$onelp"

echo "20 A6 jobs at once (one a second, design bound 21 s):"
twenty=$(measure pserver 20 post)
twentylp=$(measure yardstick 20 direct)
printf '  tolvex /pserver, each PDF: %s\n  tolvex /pserver, last PDF: %s s\n' "$twenty" "$(last "$twenty")"
printf '  lp straight to cupsd, each PDF: %s\n  lp straight to cupsd, last PDF: %s s\n' "$twentylp" "$(last "$twentylp")"
