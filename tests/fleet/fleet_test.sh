#!/usr/bin/env bash
# The fleet playbook (examples/fleet) run by ansible-playbook with a local connection
# against five emulated routers in a private network namespace, one of which holds
# another password than the vault's: four routers are written, one refuses, the run
# says so in its summary table and fails as a whole, and no password is left behind
# or shown. Nothing is fetched: only ansible-core's own modules are used.
#
#   fleet_test.sh PATH/TO/qx210-downloader PATH/TO/qx210-emulator PATH/TO/firmware.bin PATH/TO/examples/fleet
#
# Exit status 77: ansible-playbook or unshare is missing.
set -uo pipefail

downloader=$(realpath "$1")
emulator=$(realpath "$2")
firmware=$(realpath "$3")
fleet=$(realpath "$4")
here=$(cd "$(dirname "$0")" && pwd)
command -v ansible-playbook >/dev/null && command -v unshare >/dev/null || { echo "ansible-playbook or unshare is missing"; exit 77; }
source "$here/../../tools/e2e/tmux-harness.sh"
harness_private_netns "$@"
harness_begin fleet

# Five routers r2..r6 at 127.0.0.2..6, each with a password of its own; the vault
# holds a wrong one for r4.
routers=(2 3 4 5 6)
for n in "${routers[@]}"; do
    serve "127.0.0.$n:69" "$work/r$n.log" \
        "$emulator" --address "127.0.0.$n" --password "pw of r$n" --output "$work/r$n.bin" --verbose || exit 1
done

cat >"$work/inventory.yml" <<INVENTORY
all:
  children:
    site_hosts:
      hosts:
        localhost:
          ansible_connection: local
          ansible_python_interpreter: "{{ ansible_playbook_python }}"
    routers:
      vars:
        qx_site_host: localhost
      hosts:
$(for n in "${routers[@]}"; do printf '        r%s:\n          qx_target: 127.0.0.%s\n' "$n" "$n"; done)
INVENTORY
{
    echo "qx_passwords:"
    for n in "${routers[@]}"; do
        if [[ $n == 4 ]]; then echo "  r$n: \"not the password\""; else echo "  r$n: \"pw of r$n\""; fi
    done
} >"$work/vault.yml"
echo "the vault's own password" >"$work/vault-pass"
export ANSIBLE_HOME=$work/ansible-home ANSIBLE_LOCAL_TEMP=$work/ansible-local ANSIBLE_REMOTE_TEMP=$work/ansible-remote
ansible-vault encrypt --vault-password-file "$work/vault-pass" "$work/vault.yml" >/dev/null ||
    { fail "ansible-vault could not encrypt the vault"; exit 1; }
grep -q '^\$ANSIBLE_VAULT' "$work/vault.yml" || fail "the vault is not encrypted"

# The site's temporary files (the password files) go where the test can look.
mkdir -m 0700 "$work/site-tmp"
TMPDIR=$work/site-tmp ANSIBLE_CONFIG=$fleet/ansible.cfg ANSIBLE_NOCOLOR=1 \
    ansible-playbook -i "$work/inventory.yml" "$fleet/update-routers.yml" \
    --vault-password-file "$work/vault-pass" --forks 5 \
    -e qx_vault_file="$work/vault.yml" -e qx_accept_terms=true -e qx_downloader="$downloader" \
    -e qx_summary_file="$work/summary.txt" >"$work/ansible.out" 2>&1
status=$?
sed 's/^/    | /' "$work/ansible.out" | tail -n 40

[[ $status == 2 ]] || fail "ansible-playbook ended with $status, expected 2 (a router failed)"
[[ -s "$work/summary.txt" ]] || { fail "no summary table was kept"; exit 1; }
# One row per router: four written, r4 refused with its result code and exit status.
for n in 2 3 5 6; do
    grep -Eq "^r$n +localhost +127\.0\.0\.$n +written +0 +0 +1\.01 +783578$" "$work/summary.txt" ||
        fail "the summary has no written row for r$n"
    cmp -s "$work/r$n.bin" "$firmware" || fail "r$n did not store the firmware"
done
grep -Eq "^r4 +localhost +127\.0\.0\.4 +refused +59158 +1 +- +0$" "$work/summary.txt" || fail "the summary has no refused row for r4"
[[ ! -e "$work/r4.bin" ]] || fail "r4 stored an image"
grep -qx "4 of 5 routers written" "$work/summary.txt" || fail "the summary does not count 4 of 5"
grep -q "4 of 5 routers written" "$work/ansible.out" || fail "the summary was not shown"
grep -q "not written: r4" "$work/ansible.out" || fail "the run did not name the router that failed"
# Every router was tried, the one that failed included, and no password stayed behind
# or showed up in the output.
for n in "${routers[@]}"; do grep -q "command from" "$work/r$n.log" || fail "r$n was never asked"; done
[[ -z "$(ls -A "$work/site-tmp")" ]] || fail "files left on the site's host: $(ls -A "$work/site-tmp")"
if grep -q "pw of r\|not the password" "$work/ansible.out"; then fail "a password shows in the output"; fi

((failures == 0)) || cat "$work/summary.txt"
finish
