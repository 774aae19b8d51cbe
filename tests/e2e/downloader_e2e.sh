#!/usr/bin/env bash
# The downloader as a user runs it: the real program in a tmux pane (100 x 30) against
# the router emulator (or tftpd-hpa), each scenario in a private network namespace of
# its own with a hosts file that names the emulated router QX210-NODE at 127.0.0.2.
#
#   downloader_e2e.sh SCENARIO PATH/TO/qx210-downloader PATH/TO/qx210-emulator
#
# One key per send-keys; after each, the script waits for its visible effect
# (tools/e2e/tmux-harness.sh). With QX_CAPTURE_DIR set, every awaited screen is saved
# there as SCENARIO/NN-name.txt. Exit status 77: tmux or unshare is missing.
set -uo pipefail

scenario=$1
downloader=$(realpath "$2")
emulator=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
command -v tmux >/dev/null && command -v unshare >/dev/null || { echo "tmux or unshare is missing"; exit 77; }
source "$here/../../tools/e2e/tmux-harness.sh"
harness_private_netns "$@"
harness_begin "$scenario"
program=("$downloader")

# emulator ARGS...: the emulated router on 127.0.0.2, storing what it receives in
# $work/received.bin; returns once its TFTP port is bound.
emulator() {
    serve 127.0.0.2:69 "$work/emulator.log" "$emulator" --address 127.0.0.2 --output "$work/received.bin" --verbose "$@" ||
        exit 1
}

expect_exit() {
    local status
    status=$(wait_dead "${2:-10}")
    [[ "$status" == "$1" ]] || fail "exit status $status, expected $1"
    [[ ! -s "$run/stderr" ]] || fail "stderr: $(cat "$run/stderr")"
    check_restored
}

expect_image() {
    local dir=${1:-$work}
    local file=${2:-received.bin}
    local expected=${downloader%/*}/qx210-firmware.bin
    [[ -f "$dir/$file" ]] || { fail "the router stored no image"; return; }
    cmp -s "$dir/$file" "$expected" || fail "the stored image differs from $expected"
}

expect_no_image() { [[ ! -e "$work/received.bin" ]] || fail "an image was stored"; }

# The exit statuses (app/exit_status.h).
EXIT_FAILED=1
EXIT_USAGE=2
EXIT_CANCELLED=3
EXIT_ANOTHER_INSTANCE=4
EXIT_NO_TERMINAL=5
# expect_data COUNT: the emulator received exactly COUNT DATA datagrams in its transfer.
expect_data() {
    local got
    got=$(sed -n 's/.*transfer complete: .*(\([0-9]*\) DATA datagrams received)/\1/p' "$work/emulator.log")
    [[ "$got" == "$1" ]] || fail "the emulator received ${got:-no} DATA datagrams, expected $1"
}

# expect_nothing_written: the emulator never saw a write request.
expect_nothing_written() {
    ! grep -q "write request" "$work/emulator.log" || fail "a write request was sent: $(grep "write request" "$work/emulator.log")"
}

# data_count: DATA blocks the emulator has taken so far.
data_count() { grep -c ': DATA [0-9]* (' "$work/emulator.log"; }

# wait_log TEXT: until the emulator's log holds TEXT (10 s at most).
logged() { grep -qF -- "$1" "$work/emulator.log"; }
wait_log() {
    wait_until 10 logged "$1" && return 0
    fail "the emulator never logged \"$1\""
    return 1
}

# stop_in_pause SIGNAL STATUS: the signal reaches the program in the router's restart
# pause; the program must end within half a second, give the terminal back and send
# nothing more.
stop_in_pause() {
    emulator
    confirmed_download ""
    see "$PREPARING" 10 preparing || exit 1
    wait_log "command reply to" || exit 1
    local sent_at elapsed
    sent_at=$(date +%s%N)
    kill "-$1" "$(cat "$run/pid")"
    [[ "$(wait_dead 10)" == "$2" ]] || fail "exit status is not $2 after SIG$1"
    elapsed=$((($(cat "$run/ended") - sent_at) / 1000000))
    echo "SIG$1 in the pause: the program ended $elapsed ms after the signal"
    ((elapsed <= 500)) || fail "the program ended $elapsed ms after SIG$1, not within 500 ms"
    check_restored
    expect_nothing_written
    expect_no_image
}

# The texts that tell the screens apart.
AGREEMENT="使用許諾契約書に同意されますか"
TARGET="ﾊﾟｽﾜｰﾄﾞ(P)："
LOOKUP="QX210-NODEを探しています"
PREPARING="ﾀﾞｳﾝﾛｰﾄﾞの準備をしています"
WRITING="のQX210-NODEへﾌｧｰﾑｳｪｱを"
SUCCEEDED="ﾀﾞｳﾝﾛｰﾄﾞは正常に終了しました"
CANCELLED="ﾀﾞｳﾝﾛｰﾄﾞは中止されました"
confirm_of() { echo "\"$1\"のQX210-NODEにファームウェア"; }

# past_splash: Enter closes the splash; the terms of use follow.
past_splash() {
    see "▀" 10 splash || exit 1
    key Enter
    see "$AGREEMENT" 10 agreement || exit 1
}

# target TEXT PASSWORD: at the target dialog, replace the target and give the password.
target() {
    see "$TARGET" 10 target || exit 1
    type_text "$1"
    see "$1" || exit 1
    key Tab
    if [[ -n "$2" ]]; then
        type_text "$2"
        see "${2//?/*}" || exit 1
    fi
    key Enter
}

# confirmed_download PASSWORD: the program from its start to a download to 127.0.0.2
# with PASSWORD, its confirmation answered with OK.
confirmed_download() {
    start
    past_splash
    key Enter
    target 127.0.0.2 "$1"
    see "$(confirm_of 127.0.0.2)" || exit 1
    key Enter
}

# download_to NAME [HELD]: confirm, see success, end the program. HELD: the block
# whose ACK the emulator holds back (--late-ack); the writing status must show while
# it is still held.
download_to() {
    see "$(confirm_of "$1")" 10 confirm || exit 1
    key Enter
    if [[ -n "${2:-}" ]]; then
        see "$WRITING" 15 writing
        ! grep -q "late ACK $2 sent" "$work/emulator.log" || fail "the writing status showed only after ACK $2"
    fi
    see "$SUCCEEDED" 30 succeeded || exit 1
    key Enter
    expect_exit 0
}

case $scenario in
full-run)
    # A newcomer's run: the splash closes by itself, then Enter, the password and Enter.
    # The write request's ACK comes 3 s late: the writing status shows meanwhile.
    emulator --password demo --late-ack 0:3000
    start
    see "▀" 10 splash || exit 1
    see "$AGREEMENT" 10 agreement || exit 1
    key Enter
    see "$TARGET" 10 target || exit 1
    key Tab
    type_text demo
    see "****" 10 password || exit 1
    key Enter
    download_to QX210-NODE 0
    expect_image
    expect_data 1531
    ;;

dotted)
    emulator --password demo
    start
    past_splash
    key Enter
    target 127.0.0.2 demo
    download_to 127.0.0.2
    expect_image
    expect_data 1531
    ;;

refused-then-accepted)
    emulator --password demo
    start
    past_splash
    key Enter
    target 127.0.0.2 wrong
    see "$(confirm_of 127.0.0.2)" || exit 1
    key Enter
    see "\"127.0.0.2\"のQX210-NODEからダウンロードを拒否されました" 15 refused || exit 1
    key Enter
    # Back with the last target and the focus in the (empty) password box.
    see "$TARGET" 10 target-again || exit 1
    screen | grep -qF "127.0.0.2" || fail "the last target is not shown"
    type_text demo
    see "****" || exit 1
    key Enter
    download_to 127.0.0.2
    expect_image
    expect_data 1531
    ;;

wrong-model)
    emulator --reply other --reply-text ERR
    start
    past_splash
    key Enter
    target 127.0.0.2 ""
    see "$(confirm_of 127.0.0.2)" || exit 1
    key Enter
    see "\"127.0.0.2\"の機器はQX210-NODEではありません" 15 wrong-model || exit 1
    key Enter
    see "$TARGET" 10 || exit 1
    key Escape
    see "$CANCELLED" 10 cancelled || exit 1
    key Enter
    expect_exit $EXIT_CANCELLED
    expect_no_image
    ;;

version-ok | version-cancel)
    emulator --version 1.02
    start
    past_splash
    key Enter
    target 127.0.0.2 ""
    see "$(confirm_of 127.0.0.2)" || exit 1
    key Enter
    see "これからﾀﾞｳﾝﾛｰﾄﾞするﾌｧｰﾑｳｪｱは" 15 version-question || exit 1
    screen | grep -qF "現在のﾌｧｰﾑｳｪｱのﾊﾞｰｼﾞｮﾝ：1.02" || fail "the router's version is not shown"
    if [[ $scenario == version-ok ]]; then
        key Enter
        see "$SUCCEEDED" 30 || exit 1
        key Enter
        expect_exit 0
        expect_image
        expect_data 1531
    else
        key Tab  # the focus moves from OK to Cancel
        key Enter
        see "のQX210-NODEはダウンロードモードになって" 10 in-download-mode || exit 1
        key Enter
        expect_exit $EXIT_FAILED
        expect_no_image
    fi
    ;;

silent-router)
    emulator --reply silent
    start
    past_splash
    key Enter
    target 127.0.0.2 pw
    see "$(confirm_of 127.0.0.2)" || exit 1
    key Enter
    started=$(date +%s%N)
    see "\"127.0.0.2\"のQX210-NODEへのダウンロード中にタイムアウト" 12 timeout || exit 1
    waited=$((($(date +%s%N) - started) / 1000000))
    echo "timeout message after $waited ms"
    ((waited >= 4900)) || fail "the timeout came after $waited ms, before the 5 s wait ended"
    key Enter
    expect_exit $EXIT_FAILED
    ;;

typed-ahead-question)
    # Enter pressed while the router is being asked (its reply comes 3 s late) must not
    # answer the version question that follows: the question stays, nothing is written.
    emulator --version 1.03 --reply-delay 3000
    confirmed_download ""
    see "$PREPARING" 10 preparing || exit 1
    key Enter
    see "これからﾀﾞｳﾝﾛｰﾄﾞするﾌｧｰﾑｳｪｱは" 15 version-question || exit 1
    screen | grep -qF "現在のﾌｧｰﾑｳｪｱのﾊﾞｰｼﾞｮﾝ：1.03" || fail "the router's version is not shown"
    expect_nothing_written
    # The question still takes keys: Tab moves the focus (the arrows beside a label)
    # to Cancel.
    key Tab
    see "►キャンセル ◄" || exit 1
    key Enter
    see "のQX210-NODEはダウンロードモードになって" 10 in-download-mode || exit 1
    key Enter
    expect_exit $EXIT_FAILED
    expect_nothing_written
    expect_no_image
    ;;

typed-ahead-timeout)
    # Space pressed while a silent router is awaited must not dismiss the timeout message.
    emulator --reply silent
    confirmed_download pw
    see "$PREPARING" 10 preparing || exit 1
    key Space
    see "\"127.0.0.2\"のQX210-NODEへのダウンロード中にタイムアウト" 12 timeout || exit 1
    [[ ! -e "$run/status" ]] || fail "the program ended with the message"
    key Enter
    expect_exit $EXIT_FAILED
    ;;

sigterm-in-pause)
    stop_in_pause TERM 143
    ;;

sighup-in-pause)
    stop_in_pause HUP 129
    ;;

hangup-in-transfer)
    # The terminal's window closes mid-transfer, with no SIGHUP for the program (it is
    # not the session leader): the transfer must stop at once. The emulator takes one
    # block every 20 ms, so half a second lets at most 26 more blocks through.
    emulator --ack-delay 20
    confirmed_download ""
    wait_log ": DATA 100 (" || exit 1
    before=$(data_count)
    tmux_cmd kill-window -t e2e:main
    status=$(wait_dead 10)
    [[ "$status" == 129 ]] || fail "exit status $status after the terminal closed, expected 129"
    after=$(data_count)
    echo "blocks taken after the terminal closed: $((after - before))"
    ((after - before <= 26)) || fail "$((after - before)) more blocks went out after the terminal closed"
    expect_no_image
    ;;

unresolved)
    start
    past_splash
    key Enter
    target no-such-host.invalid pw
    see "\"no-such-host.invalid\"のIPｱﾄﾞﾚｽがわかりません" 15 address-unknown || exit 1
    key Enter
    see "$TARGET" 10 || exit 1
    key Escape
    see "$CANCELLED" 10 || exit 1
    key Enter
    expect_exit $EXIT_CANCELLED
    ;;

lookup-stopped)
    # A name server that never answers (a silent command port on 53) keeps the lookup
    # running; the user stops it, goes back and quits while the lookup still runs.
    serve 127.0.0.2:53 "$work/dns.log" "$emulator" --address 127.0.0.2 --command-port 53 --tftp-port 6970 --reply silent ||
        exit 1
    printf 'nameserver 127.0.0.2\noptions timeout:30 attempts:1\n' >"$work/resolv.conf"
    mount --bind "$work/resolv.conf" /etc/resolv.conf || { fail "cannot replace resolv.conf"; exit 1; }
    start
    past_splash
    key Enter
    target slow-router pw
    see "$LOOKUP" 10 lookup || exit 1
    key Escape
    see "\"slow-router\"のIPｱﾄﾞﾚｽの検索を中止しました" 10 lookup-cancelled || exit 1
    key Enter
    see "$TARGET" 10 || exit 1
    screen | grep -qF "slow-router" || fail "the last target is not shown"
    key Escape
    see "$CANCELLED" 10 || exit 1
    key Enter
    expect_exit $EXIT_CANCELLED
    ;;

no-terminal)
    # Without a terminal: one line on stderr, its own status, and nothing sent to the
    # router. --version and a usage error need no terminal.
    emulator
    for redirect in stdin stdout; do
        if [[ $redirect == stdin ]]; then
            "$downloader" </dev/null >"$work/out" 2>"$work/err"
        else
            script -qec "\"$downloader\" >\"$work/out\" 2>\"$work/err\"" /dev/null >/dev/null
        fi
        status=$?
        [[ $status == "$EXIT_NO_TERMINAL" ]] || fail "$redirect not a tty: exit status $status"
        [[ $(wc -l <"$work/err") == 1 ]] || fail "$redirect not a tty: stderr is \"$(cat "$work/err")\""
        [[ ! -s "$work/out" ]] || fail "$redirect not a tty: something was written to standard output"
    done
    "$downloader" --version </dev/null >"$work/out" 2>"$work/err"
    status=$?
    [[ $status == 0 && -s "$work/out" && ! -s "$work/err" ]] || fail "--version: status $status, stderr \"$(cat "$work/err")\""
    "$downloader" --no-such-option </dev/null >"$work/out" 2>"$work/err"
    status=$?
    [[ $status == "$EXIT_USAGE" && ! -s "$work/out" ]] || fail "usage error: status $status"
    grep -qF -- "--no-such-option" "$work/err" || fail "usage error: stderr is \"$(cat "$work/err")\""
    ! grep -q "command from" "$work/emulator.log" || fail "a command was sent without a terminal"
    ;;

second-instance)
    start
    past_splash
    # The second one gets a terminal of its own (script's), on which it must draw
    # nothing: no alternate screen, no mouse mode; one line on stderr.
    script -qec "\"$downloader\" 2>\"$work/second.err\"" "$work/second.typescript" </dev/null >/dev/null
    status=$?
    [[ "$status" == "$EXIT_ANOTHER_INSTANCE" ]] || fail "the second instance ended with status $status"
    [[ $(wc -l <"$work/second.err") == 1 ]] && grep -q "another downloader is running" "$work/second.err" ||
        fail "the second instance said: \"$(cat "$work/second.err")\""
    ! grep -q $'\e' "$work/second.typescript" || fail "the second instance drew: $(cat -v "$work/second.typescript")"
    # The first one runs on undisturbed.
    screen | grep -qF "$AGREEMENT" || fail "the first instance lost its dialog"
    key M-n
    see "$CANCELLED" 10 || exit 1
    key Enter
    expect_exit $EXIT_CANCELLED
    ;;

sigterm-in-transfer)
    # The acknowledgement of block 700 comes 4 s late: the transfer stops half-way.
    emulator --late-ack 700:4000
    start
    past_splash
    key Enter
    target 127.0.0.2 ""
    see "$(confirm_of 127.0.0.2)" || exit 1
    key Enter
    see "$WRITING" 15 || exit 1
    wait_log "DATA 700 " || exit 1
    kill -TERM "$(cat "$run/pid")"
    status=$(wait_dead 5)
    [[ "$status" == 143 ]] || fail "exit status $status after SIGTERM, expected 143"
    check_restored
    expect_no_image
    ;;

declined-with-about)
    start
    past_splash
    key M-a
    see "ﾊﾞｰｼﾞｮﾝｱｯﾌﾟするための" 10 about || exit 1
    key Enter
    gone "ﾊﾞｰｼﾞｮﾝｱｯﾌﾟするための" || exit 1
    see "$AGREEMENT" || exit 1
    key M-n
    see "$CANCELLED" 10 cancelled || exit 1
    key Enter
    expect_exit $EXIT_CANCELLED
    ;;

tftpd-hpa)
    # The command port from the emulator, the transfer from tftpd-hpa on port 69.
    in_tftpd=${QX_IN_TFTPD:-}
    [[ -x $in_tftpd ]] || { fail "tftpd-hpa is missing at \"$in_tftpd\": tools/install-deps test unpacks it"; exit 1; }
    # tftpd-hpa drops its privileges with setgroups(), which a user namespace made
    # without root refuses: it then never answers. So this runs as root only.
    if [[ $(awk 'NR == 1 { print $3 }' /proc/self/uid_map) != 4294967295 ]]; then
        echo "tftpd-hpa cannot run in a user namespace: run this test as root"
        exit 77
    fi
    mkdir -p "$work/tftp"
    chmod 777 "$work/tftp"
    user=nobody
    serve 127.0.0.2:6969 "$work/emulator.log" "$emulator" --address 127.0.0.2 --tftp-port 6969 --verbose || exit 1
    serve 127.0.0.2:69 "$work/tftpd.log" "$in_tftpd" -L -c -s -u "$user" -a 127.0.0.2:69 "$work/tftp" || exit 1
    start
    past_splash
    key Enter
    target 127.0.0.2 ""
    download_to 127.0.0.2
    expect_image "$work/tftp" firm
    ;;

*)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac

finish
