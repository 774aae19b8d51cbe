# The one harness of the terminal tests, the end-to-end tests, the fleet test and the
# program's benchmark, sourced by each (bash). A program runs in a 100 x 30 pane of a private tmux
# server whose socket lies in a work directory of the script's own, started from a
# wrapper that records what lasts. A script sends one logical key per send-keys and
# waits for its visible effect before the next; every wait polls every 30 ms up to a
# limit and never sleeps a fixed time.
#
#   source tools/e2e/tmux-harness.sh
#   harness_private_netns "$@"      re-runs the script in a private network namespace
#                                   whose hosts file names QX210-NODE at 127.0.0.2
#   harness_begin NAME              $work, a cleanup at exit; NAME labels the result
#   serve ADDRESS:PORT LOG CMD...   a server in the background, stopped at the end; returns
#                                   once it has bound that UDP port (false: it never did)
#   program=(COMMAND ARGS...)       what start runs
#   start [VAR=value...]            runs it (again: on a new server) with those variables
#   screen [-e]                     the pane as text (-e: with colours and attributes)
#   see TEXT [SECONDS] [NAME]       until a line shows TEXT (10 s); NAME: a saved screen
#   see_styled TEXT / gone TEXT     the same with attributes / until TEXT has gone
#   key KEYS... / type_text TEXT    send-keys, one key or a literal text
#   wait_dead [SECONDS]             until the program ends; prints its exit status
#   check_restored                  the tty settings after it equal those before it
#   wait_until SECONDS COMMAND...   until COMMAND succeeds; false when it never did
#   fail MESSAGE / finish           count a failure / end the script with the verdict
#   tmux_cmd ARGS...                tmux on the current server
#   harness_tmux=(COMMAND...)       how tmux is run (default: tmux), e.g. on a core of its own
#
# The current run's files are in $run: pid, stderr, before and after (stty -g), ended
# (wall clock, ns) and status. With QX_CAPTURE_DIR set, every screen that `see` awaited
# is saved as $QX_CAPTURE_DIR/NAME/NN-SHOT.txt.

harness_name=
work=
run=
harness_runs=0
harness_shots=0
failures=0
harness_children=()
harness_tmux=(tmux)
program=()
harness_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

harness_private_netns() {
    [[ -z "${QX_HARNESS_INSIDE:-}" ]] || return 0
    local hosts status
    hosts=$(mktemp)
    printf '127.0.0.1 localhost\n127.0.0.2 QX210-NODE\n' >"$hosts"
    QX_HARNESS_INSIDE=1 "$harness_dir/in-private-netns" --hosts "$hosts" "$0" "$@"
    status=$?
    rm -f "$hosts"
    exit $status
}

harness_begin() {
    harness_name=$1
    unset TMUX
    work=$(mktemp -d)
    chmod 755 "$work"
    trap harness_cleanup EXIT
}

# Safe under set -e: nothing here may end it early.
harness_cleanup() {
    local socket pid
    for socket in "$work"/tmux-*; do
        [[ -S $socket ]] && tmux -S "$socket" kill-server 2>/dev/null || true
    done
    for pid in "${harness_children[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}

# udp_bound ADDRESS:PORT: something in this namespace has bound it (/proc/net/udp
# writes the address as a little-endian number, both in hexadecimal).
udp_bound() {
    local a b c d
    IFS=. read -r a b c d <<<"${1%:*}"
    grep -q " $(printf '%02X%02X%02X%02X:%04X' "$d" "$c" "$b" "$a" "${1##*:}") " /proc/net/udp
}

serve() {
    local endpoint=$1 log=$2
    shift 2
    "$@" >"$log" 2>&1 &
    harness_children+=($!)
    wait_until 10 udp_bound "$endpoint" && return 0
    fail "${1##*/} did not bind $endpoint"
    sed 's/^/    | /' "$log"
    return 1
}

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

finish() {
    if ((failures > 0)); then
        echo "$harness_name: $failures failure(s)"
        exit 1
    fi
    echo "$harness_name: ok"
    exit 0
}

tmux_cmd() { "${harness_tmux[@]}" -S "$work/tmux-$harness_runs" "$@"; }

# Each run gets a server of its own: one being killed may still hold its socket.
start() {
    [[ $harness_runs -eq 0 ]] || tmux_cmd kill-server 2>/dev/null || true
    harness_runs=$((harness_runs + 1))
    run=$work/run-$harness_runs
    mkdir -p "$run"
    local command variables=
    printf -v command '%q ' "${program[@]}"
    [[ $# -eq 0 ]] || printf -v variables '%q ' "$@"
    printf 'echo $$ >%q\nexec env %s%s\n' "$run/pid" "$variables" "$command" >"$run/exec.sh"
    cat >"$run/run.sh" <<EOF
#!/bin/sh
trap : INT TERM HUP
stty -g >"$run/before"
sh "$run/exec.sh" 2>"$run/stderr"
status=\$?
date +%s%N >"$run/ended"
stty -g >"$run/after"
echo \$status >"$run/status"
exit \$status
EOF
    chmod +x "$run/run.sh"
    echo "set -g remain-on-exit on" >"$work/tmux.conf"
    tmux_cmd -f "$work/tmux.conf" new-session -d -s e2e -n main -x 100 -y 30 -e LC_ALL=C.UTF-8 "$run/run.sh"
}

screen() { tmux_cmd capture-pane -p -t e2e:main "$@"; }

key() { tmux_cmd send-keys -t e2e:main "$@"; }
type_text() { tmux_cmd send-keys -t e2e:main -l "$1"; }

wait_until() {
    local limit=$1
    shift
    local tries=$((limit * 33))
    for _ in $(seq 1 $tries); do
        "$@" && return 0
        sleep 0.03
    done
    return 1
}

save_screen() {
    [[ -n "${QX_CAPTURE_DIR:-}" ]] || return 0
    mkdir -p "$QX_CAPTURE_DIR/$harness_name"
    harness_shots=$((harness_shots + 1))
    screen >"$QX_CAPTURE_DIR/$harness_name/$(printf '%02d' $harness_shots)-$1.txt"
}

shows() { screen "${@:2}" | grep -qF -- "$1"; }

see() {
    if wait_until "${2:-10}" shows "$1"; then
        save_screen "${3:-screen}"
        return 0
    fi
    fail "never saw \"$1\""
    screen | sed 's/^/    | /'
    return 1
}

see_styled() {
    wait_until 10 shows "$1" -e && return 0
    fail "never saw \"$(cat -v <<<"$1")\""
    return 1
}

hides() { ! shows "$1"; }

gone() {
    wait_until 10 hides "$1" && return 0
    fail "\"$1\" never went away"
    return 1
}

# The status the wrapper recorded. tmux 3.3 sometimes never fills in
# #{pane_dead_status} when the pane closes before its process is reaped; when it
# does, it must agree.
wait_dead() {
    if ! wait_until "${1:-10}" test -s "$run/status"; then
        fail "the program did not end"
        echo none
        return
    fi
    local recorded dead
    recorded=$(cat "$run/status")
    dead=$(tmux_cmd display-message -p -t e2e:main '#{pane_dead}:#{pane_dead_status}' 2>/dev/null || true)
    [[ $dead != 1:?* || $dead == "1:$recorded" ]] || fail "pane status ${dead#1:}, wrapper saw $recorded"
    echo "$recorded"
}

check_restored() {
    [[ -s "$run/before" && -s "$run/after" ]] || { fail "tty settings not recorded"; return; }
    cmp -s "$run/before" "$run/after" || fail "tty settings changed: $(cat "$run/before") -> $(cat "$run/after")"
}
