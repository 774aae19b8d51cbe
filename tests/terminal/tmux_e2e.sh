#!/usr/bin/env bash
# Runs qx-termcheck in a real terminal (a tmux pane on a private server) and checks
# what it draws, what input it decodes and that the terminal is given back intact.
#
#   tmux_e2e.sh SCENARIO PATH/TO/qx-termcheck
#
# Every key is sent on its own and its visible effect is awaited before the next one
# (tools/e2e/tmux-harness.sh). Exit status 77 means tmux is missing.
set -uo pipefail

scenario=$1
binary=$(realpath "$2")
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 77; }
source "$(dirname "$0")/../../tools/e2e/tmux-harness.sh"
harness_begin "$scenario"
program=("$binary")

# row N: line N (0-based) of the pane, trailing blanks removed.
row() { screen | sed -n "$(($1 + 1))p" | sed 's/ *$//'; }

expect_row() {
    local got
    got=$(row "$1")
    [[ "$got" == "$2" ]] || fail "row $1 is \"$got\", expected \"$2\""
}

ready() { see "size 100x30"; }

# key_echo DESCRIPTION SEND-KEYS-ARGUMENTS...: sends one key and waits for its echo line.
key_echo() {
    local expected=$1
    shift
    key "$@"
    see "  $expected"
}

case $scenario in
keys)
    start
    ready || exit 1
    # One-column katakana, two-column kanji, one-column mark: the fence lands in
    # column 6. A kanji in the last column does not fit and is left blank.
    expect_row 2 "  ｱ漢●|"
    got=$(row 3)
    [[ "$got" == "$(printf '%99s' '#>')" ]] || fail "row 3 is \"$got\": the clipped kanji was drawn"
    # Wide characters overwritten by halves, by wide and by narrow ones, and back.
    for expected in "   漢字かな|1" "  abcdefghi|2" "  漢字かな|0"; do
        key s
        see "${expected: -2}"
        expect_row 5 "$expected"
    done
    key_echo "key Tab" Tab
    key_echo "key Char a alt" M-a
    key_echo "key BackTab shift" BTab
    key_echo "key Escape" Escape
    key_echo "key F4" F4
    key_echo "key Enter" Enter
    key_echo "key Home" Home
    key_echo "key PageDown" NPage
    key_echo "key Delete" DC
    key_echo "key Backspace" BSpace
    key_echo "key Char 漢" -l 漢
    # Ctrl+S must not stop the output (XON/XOFF is off while the program runs), and
    # Ctrl+\ must not end it by SIGQUIT, which would leave the terminal broken.
    key C-s
    key -H 1c
    key_echo "wake" w
    # X10 reports: ESC [ M, button + 32, column + 33, row + 33.
    key_echo "mouse press 10 4" -H 1b 5b 4d 20 2b 25
    key_echo "mouse release 10 4" -H 1b 5b 4d 23 2b 25
    key_echo "mouse press right 0 0" -H 1b 5b 4d 22 21 21
    key_echo "mouse press wheelup 3 2" -H 1b 5b 4d 60 24 23
    # Drags are asked for (button-event tracking) and come as moves.
    [[ $(tmux_cmd display -p '#{mouse_button_flag}') == 1 ]] || fail "no button-event tracking asked for"
    key_echo "mouse press 20 4" -H 1b 5b 4d 20 35 25
    key_echo "mouse move 21 5" -H 1b 5b 4d 40 36 26
    key_echo "mouse release 21 5" -H 1b 5b 4d 23 36 26
    tmux_cmd resize-window -x 90 -y 25
    see "resize 90x25"
    see "size 90x25"
    expect_row 2 "  ｱ漢●|"
    key q
    status=$(wait_dead)
    [[ "$status" == 0 ]] || fail "exit status $status after q"
    check_restored
    ;;

sigterm | sighup | sigint)
    start
    ready || exit 1
    key_echo "key Tab" Tab
    case $scenario in
    sigterm) kill -TERM "$(cat "$run/pid")"; expected=$((128 + 15)) ;;
    sighup) kill -HUP "$(cat "$run/pid")"; expected=$((128 + 1)) ;;
    sigint) key C-c; expected=$((128 + 2)) ;;  # through the tty: ISIG is kept
    esac
    status=$(wait_dead)
    [[ "$status" == "$expected" ]] || fail "exit status $status, expected $expected"
    check_restored
    ;;

locale)
    # Started in a locale without UTF-8 the program still draws Japanese text.
    start LC_ALL=C LANG=C
    ready || exit 1
    expect_row 2 "  ｱ漢●|"
    key_echo "key Char 漢" -l 漢
    key q
    status=$(wait_dead)
    [[ "$status" == 0 ]] || fail "exit status $status after q"
    check_restored
    ;;

hangup)
    # The terminal goes away under the program: it must end, not hang or spin.
    start
    ready || exit 1
    pid=$(cat "$run/pid")
    tmux_cmd kill-server
    gone_process() { ! kill -0 "$pid" 2>/dev/null; }
    wait_until 10 gone_process || { fail "still running after the terminal closed"; kill -KILL "$pid"; }
    ;;

no-terminal)
    # Not a tty, or a terminal that cannot be used: one line on stderr, status 1.
    "$binary" </dev/null >"$work/out" 2>"$work/err"
    status=$?
    [[ $status == 1 ]] || fail "status $status without a tty"
    [[ $(wc -l <"$work/err") == 1 ]] && grep -q "not a terminal" "$work/err" ||
        fail "stderr without a tty: $(cat "$work/err")"
    for case_ in "TERM=qx-no-such-term:unknown terminal type" "TERM=dumb:cannot position the cursor" "TERM=:TERM is not set"; do
        term=${case_%%:*}
        message=${case_#*:}
        start "$term"
        status=$(wait_dead)
        [[ "$status" == 1 ]] || fail "$term: exit status $status"
        grep -qF "$message" "$run/stderr" || fail "$term: stderr is \"$(cat "$run/stderr")\""
        [[ $(wc -l <"$run/stderr") == 1 ]] || fail "$term: more than one line on stderr"
        check_restored
    done
    ;;

colors)
    # 16 colours (tmux's own TERM), 8 colours and none: the title bar stays marked,
    # and on 8 colours bright text never vanishes into its background. NO_COLOR
    # draws a colour terminal the monochrome way.
    for term in "" TERM=screen TERM=vt100 NO_COLOR=1; do
        start $term
        ready || continue
        title=$(screen -e | sed -n 1p)
        body=$(screen -e | sed -n 5p)
        case $term in
        "")
            [[ "$title" == *$'\e[44m'* ]] || fail "16 colours: no Navy title bar: $(cat -v <<<"$title")"
            [[ "$body" == *$'\e[90m'Grey* ]] || fail "16 colours: Grey text lost: $(cat -v <<<"$body")"
            ;;
        TERM=screen)
            [[ "$title" == *$'\e[44m'* ]] || fail "8 colours: no Navy title bar: $(cat -v <<<"$title")"
            [[ "$body" == *$'\e[1m'Grey* ]] || fail "8 colours: Grey is not bold black: $(cat -v <<<"$body")"
            [[ "$body" != *$'\e[37m'*White* ]] || fail "8 colours: White on Silver unreadable: $(cat -v <<<"$body")"
            ;;
        TERM=vt100 | NO_COLOR=1)
            [[ "$title" == $'\e[7m'* ]] || fail "monochrome: title bar not reversed: $(cat -v <<<"$title")"
            [[ "$body" != *$'\e[7m'* ]] || fail "monochrome: body reversed: $(cat -v <<<"$body")"
            ;;
        esac
        key q
        [[ $(wait_dead) == 0 ]] || fail "$term: bad exit"
        check_restored
    done
    ;;

idle)
    # A busy loop would burn about 100 ticks a second; an idle wait burns none.
    start
    ready || exit 1
    pid=$(cat "$run/pid")
    ticks() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
    before=$(ticks)
    sleep 2
    after=$(ticks)
    used=$((after - before))
    echo "CPU ticks while idle for 2 s: $used"
    ((used <= 5)) || fail "used $used CPU ticks while idle"
    key q
    wait_dead >/dev/null
    ;;

*)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac

finish
