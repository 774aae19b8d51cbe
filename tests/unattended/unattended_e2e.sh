#!/usr/bin/env bash
# The mode without dialogs as a script runs it: the real program against router
# emulators, each scenario in a private network namespace of its own whose hosts file
# names the emulated router QX210-NODE at 127.0.0.2. Every run is checked by its exit
# status, its standard error and its JSON; what lasts (the emulator's log and the
# image it stored) shows what went over the wire.
#
#   unattended_e2e.sh SCENARIO PATH/TO/qx210-downloader PATH/TO/qx210-emulator PATH/TO/firmware.bin
#
# Waits poll what lasts every 30 ms up to a limit; no fixed sleeps. Exit status 77:
# unshare or python3 is missing.
set -uo pipefail

scenario=$1
downloader=$(realpath "$2")
emulator=$(realpath "$3")
firmware=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
command -v unshare >/dev/null && command -v python3 >/dev/null || { echo "unshare or python3 is missing"; exit 77; }
source "$here/../../tools/e2e/tmux-harness.sh"
harness_private_netns "$@"
harness_begin "$scenario"

# The exit statuses (app/exit_status.h).
EXIT_WRITTEN=0 EXIT_FAILED=1 EXIT_USAGE=2 EXIT_CANCELLED=3 EXIT_BUSY=6

# The outcome texts as standard error says them.
SUCCEEDED="ﾀﾞｳﾝﾛｰﾄﾞは正常に終了しました。本ｱﾌﾟﾘｹｰｼｮﾝを終了したあと、必ずQX210-NODEの電源を入れ直してください。"
CANCELLED="ﾀﾞｳﾝﾛｰﾄﾞは中止されました。"
refused_of() { echo "\"$1\"のQX210-NODEからダウンロードを拒否されました。ﾊﾟｽﾜｰﾄﾞを確認してください。"; }
not_model_of() { echo "\"$1\"の機器はQX210-NODEではありません。"; }
timeout_of() { echo "\"$1\"のQX210-NODEへのダウンロード中にタイムアウトしました。"; }
in_mode_of() { echo "\"$1\"のQX210-NODEはダウンロードモードになっています。電源を入れ直してください。"; }
unknown_of() { echo "\"$1\"のIPｱﾄﾞﾚｽがわかりません。"; }
busy_of() { echo "\"$1\"のQX210-NODEへは別のﾀﾞｳﾝﾛｰﾄﾞが実行中です。終了してからやり直してください。"; }

# The router's password, readable by its owner only.
password=$work/password
printf 'demo\n' >"$password"
chmod 600 "$password"

# emulator ADDRESS ARGS...: an emulated router with the password "demo" bound to
# ADDRESS, storing what it receives in $work/ADDRESS.bin and logging to
# $work/ADDRESS.log; returns once its TFTP port is bound.
emulator() {
    local address=$1
    shift
    serve "$address:69" "$work/$address.log" \
        "$emulator" --address "$address" --password demo --output "$work/$address.bin" --verbose "$@" || exit 1
}

# run NAME ARGS...: the downloader in the foreground, standard input from /dev/null
# unless $STDIN names a file; its JSON, standard error and status go to $work/NAME.*.
run() {
    local name=$1
    shift
    "$downloader" "$@" <"${STDIN:-/dev/null}" >"$work/$name.json" 2>"$work/$name.err"
    echo $? >"$work/$name.status"
}

# launch NAME ARGS...: as run, in the background, with the program's pid in
# $work/NAME.pid; wait_end NAME [SECONDS] waits for its status.
launch() {
    local name=$1
    shift
    (
        "$downloader" "$@" <"${STDIN:-/dev/null}" >"$work/$name.json" 2>"$work/$name.err" &
        echo $! >"$work/$name.pid"
        wait $!
        echo $? >"$work/$name.status"
    ) &
    harness_children+=($!)
}
wait_end() {
    wait_until "${2:-60}" test -s "$work/$1.status" && return 0
    fail "$1: the program did not end"
    return 1
}

# field NAME KEY: one field of the run's JSON, as Python prints it (None for null).
field() { python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))[sys.argv[2]])' "$work/$1.json" "$2"; }

# expect NAME STATUS OUTCOME LAST_LINE: the run's status, its JSON (one valid object,
# whose status and outcome agree) and the last line it said on standard error.
expect() {
    local name=$1 status=$2 outcome=$3 last=$4 got
    got=$(cat "$work/$name.status")
    [[ "$got" == "$status" ]] || fail "$name: exit status $got, expected $status"
    python3 - "$work/$name.json" <<'EOF' || fail "$name: standard output is not one JSON object"
import json, sys
text = open(sys.argv[1], encoding="utf-8").read()
assert text.endswith("\n") and text.count("\n") == 1, text
report = json.loads(text)
keys = ["target", "address", "router_version", "image_version", "result", "outcome", "message",
        "bytes", "blocks", "resends", "duration_seconds", "in_download_mode", "exit_status"]
assert list(report) == keys, list(report)
EOF
    [[ "$(field "$name" exit_status)" == "$status" ]] || fail "$name: JSON exit_status $(field "$name" exit_status)"
    [[ "$(field "$name" outcome)" == "$outcome" ]] || fail "$name: JSON outcome $(field "$name" outcome), expected $outcome"
    [[ "$(tail -n 1 "$work/$name.err")" == "qx210-downloader: $last" ]] ||
        { fail "$name: last line on standard error is not \"$last\""; sed 's/^/    | /' "$work/$name.err"; }
    # Nothing that a terminal would act on, whatever the router sent.
    if LC_ALL=C grep -q $'[\x01-\x09\x0b-\x1f\x7f]' "$work/$name.err"; then fail "$name: a control character on standard error"; fi
}

expect_field() { [[ "$(field "$1" "$2")" == "$3" ]] || fail "$1: JSON $2 is $(field "$1" "$2"), expected $3"; }
said() { grep -qF -- "$2" "$work/$1.err" || fail "$1: standard error never said \"$2\""; }
expect_image() { cmp -s "$work/$1.bin" "$firmware" || fail "the image stored at $1 is not the firmware"; }
expect_no_image() { [[ ! -e "$work/$1.bin" ]] || fail "an image was stored at $1"; }
logged() { grep -c -- "$2" "$work/$1.log"; }
expect_nothing_sent() { [[ $(logged "$1" "command from") == 0 ]] || fail "the router at $1 was sent a command"; }

common=(--password-file "$password" --accept-terms --json)

case "$scenario" in
success)
    # By name, through the hosts file, with the password from a private file.
    emulator 127.0.0.2
    run main --target QX210-NODE "${common[@]}"
    expect main $EXIT_WRITTEN written "$SUCCEEDED"
    expect_field main address 127.0.0.2
    expect_field main router_version 1.01
    expect_field main image_version 1.02
    expect_field main result 0
    expect_field main bytes 783578
    expect_field main blocks 1531
    expect_field main in_download_mode True
    [[ "$(field main resends)" =~ ^[0-9]+$ ]] || fail "resends is not a count"
    said main "ﾀﾞｳﾝﾛｰﾄﾞの準備をしています..."
    said main "\"QX210-NODE\"のQX210-NODEへﾌｧｰﾑｳｪｱをﾀﾞｳﾝﾛｰﾄﾞしています。"
    # Not a terminal: one line at each tenth, never one per block.
    [[ $(grep -c ": written [0-9]*% (" "$work/main.err") == 10 ]] || fail "not ten progress lines"
    said main "written 100% (1531/1531 blocks)"
    expect_image 127.0.0.2
    ;;

refused)
    emulator 127.0.0.2 --password other
    run main --target 127.0.0.2 "${common[@]}"
    expect main $EXIT_FAILED refused "$(refused_of 127.0.0.2)"
    expect_field main result 59158
    expect_field main in_download_mode False
    expect_field main router_version None
    [[ $(logged 127.0.0.2 "password wrong") == 1 ]] || fail "the router did not see one wrong password"
    expect_no_image 127.0.0.2
    ;;

not-model)
    emulator 127.0.0.2 --reply other --reply-text ERR
    run main --target 127.0.0.2 "${common[@]}"
    expect main $EXIT_FAILED not_target_model "$(not_model_of 127.0.0.2)"
    expect_field main result 59162
    expect_no_image 127.0.0.2
    ;;

timeout)
    emulator 127.0.0.2 --reply silent
    run main --target 127.0.0.2 "${common[@]}"
    expect main $EXIT_FAILED timeout "$(timeout_of 127.0.0.2)"
    expect_field main result 59159
    [[ $(logged 127.0.0.2 "command from") == 1 ]] || fail "the command was not sent exactly once"
    ;;

not-newer)
    # A newer router, whose version text also carries terminal controls: left alone,
    # and nothing of the controls reaches standard error or the JSON.
    emulator 127.0.0.2 --version $'9.99\e]0;owned\a\e[2J'
    run main --target 127.0.0.2 "${common[@]}"
    expect main $EXIT_FAILED not_newer "$(in_mode_of 127.0.0.2)"
    said main "the router runs firmware 9.99�]0;owned��[2J, not older than the image's 1.02: --allow-not-newer writes it anyway"
    expect_field main result 59163
    expect_field main in_download_mode True
    expect_field main router_version "9.99�]0;owned��[2J"
    [[ $(logged 127.0.0.2 "write request") == 0 ]] || fail "a write request was sent"
    expect_no_image 127.0.0.2
    ;;

not-newer-allowed)
    emulator 127.0.0.2 --version 1.02
    run main --target 127.0.0.2 "${common[@]}" --allow-not-newer
    expect main $EXIT_WRITTEN written "$SUCCEEDED"
    said main "the router runs firmware 1.02, not older than the image's 1.02: writing it anyway (--allow-not-newer)"
    expect_field main router_version 1.02
    expect_image 127.0.0.2
    ;;

unknown-name)
    run main --target no-such-host.invalid "${common[@]}"
    expect main $EXIT_FAILED address_unknown "$(unknown_of no-such-host.invalid)"
    expect_field main address None
    expect_field main result None
    ;;

no-terms)
    emulator 127.0.0.2
    run main --target 127.0.0.2 --password-file "$password" --json
    expect main $EXIT_CANCELLED declined "$CANCELLED"
    said main "read them with 'qx210-downloader --show-terms' and give --accept-terms"
    expect_nothing_sent 127.0.0.2
    "$downloader" --show-terms >"$work/terms.txt" || fail "--show-terms failed"
    head -n 1 "$work/terms.txt" | grep -q "^本ソフトウェアをご使用になる前に" || fail "--show-terms does not show the terms"
    ;;

readable-password)
    emulator 127.0.0.2
    chmod 640 "$password"
    run main --target 127.0.0.2 "${common[@]}"
    expect main $EXIT_USAGE password_refused \
        "the password file '$password' can be read by other users (mode 0640): let only its owner read it (chmod 600)"
    expect_nothing_sent 127.0.0.2
    # Nor a password on a terminal, nor one too long for the password box.
    printf '%s\n' "$(printf 'p%.0s' $(seq 33))" >"$work/long"
    chmod 600 "$work/long"
    STDIN=$work/long run long --target 127.0.0.2 --password-file - --accept-terms --json
    expect long $EXIT_USAGE password_refused "the password is longer than 32 bytes"
    expect_nothing_sent 127.0.0.2
    ;;

sigterm-in-transfer)
    # The ACK of block 700 is held back: the program waits for it half-way.
    emulator 127.0.0.2 --late-ack 700:60000
    launch main --target 127.0.0.2 "${common[@]}"
    wait_until 30 grep -q "DATA 700 " "$work/127.0.0.2.log" || { fail "the transfer never reached block 700"; exit 1; }
    kill -TERM "$(cat "$work/main.pid")" || fail "no downloader to stop"
    wait_end main 20 || exit 1
    expect main $EXIT_CANCELLED cancelled "$(in_mode_of 127.0.0.2)"
    said main "$CANCELLED"
    expect_field main in_download_mode True
    expect_field main blocks 699
    expect_field main result None
    # Ended at once: the block was never sent again, which a wait that ran out would do.
    [[ $(logged 127.0.0.2 "DATA 700 ") == 1 ]] || fail "block 700 was sent again after the stop request"
    expect_no_image 127.0.0.2
    ;;

sigterm-reading-password)
    # A password on standard input that never comes: the read waits, and a stop
    # request must end that wait too, with the run's own status and report.
    mkfifo -m 600 "$work/fifo"
    sleep 600 >"$work/fifo" &
    harness_children+=($!)
    STDIN=$work/fifo launch main --target 127.0.0.2 --password-file - --accept-terms --json
    waits_for_password() { [[ -s "$work/main.pid" ]] && grep -q poll "/proc/$(cat "$work/main.pid")/wchan" 2>/dev/null; }
    wait_until 10 waits_for_password || { fail "the program never waited for its password"; exit 1; }
    kill -TERM "$(cat "$work/main.pid")"
    wait_end main 20 || exit 1
    expect main $EXIT_CANCELLED cancelled "$CANCELLED"
    expect_field main address None
    ;;

twenty-routers)
    # Twenty routers written side by side from one machine, half of the passwords on
    # standard input.
    for n in $(seq 2 21); do emulator "127.0.0.$n"; done
    for n in $(seq 2 21); do
        if (( n % 2 )); then
            STDIN=$password launch "r$n" --target "127.0.0.$n" --password-file - --accept-terms --json
        else
            launch "r$n" --target "127.0.0.$n" "${common[@]}"
        fi
    done
    for n in $(seq 2 21); do
        wait_end "r$n" 120 || continue
        expect "r$n" $EXIT_WRITTEN written "$SUCCEEDED"
        expect_image "127.0.0.$n"
    done
    ;;

same-router-twice)
    # Two downloads of one router started together: exactly one writes it, the other
    # sends nothing and says the router is busy.
    emulator 127.0.0.2
    launch first --target 127.0.0.2 "${common[@]}"
    launch second --target QX210-NODE "${common[@]}"
    wait_end first 60 && wait_end second 60 || exit 1
    statuses="$(cat "$work/first.status") $(cat "$work/second.status")"
    case "$statuses" in
        "0 6") writer=first busy=second name=QX210-NODE ;;
        "6 0") writer=second busy=first name=127.0.0.2 ;;
        *) fail "exit statuses $statuses, expected one 0 and one 6"; exit 1 ;;
    esac
    expect $writer $EXIT_WRITTEN written "$SUCCEEDED"
    expect $busy $EXIT_BUSY busy "$(busy_of $name)"
    expect_field $busy address 127.0.0.2
    [[ $(logged 127.0.0.2 "command from") == 1 ]] || fail "the router was asked more than once"
    [[ $(logged 127.0.0.2 "image complete") == 1 ]] || fail "the router was not written exactly once"
    expect_image 127.0.0.2
    ;;

*)
    echo "unknown scenario $scenario"
    exit 2
    ;;
esac

finish
