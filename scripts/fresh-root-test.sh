#!/usr/bin/env bash
# Runs the README's set-up and test commands once more, inside a fresh
# Debian 12 root made with debootstrap, from a copy of the checkout's HEAD.
# A package the project uses but scripts/install-deps.sh does not install, or
# a test that leans on something else this machine happens to have, then fails
# here instead of on the next new user's machine.
#
# Run as root. Exits non-zero when any step or test fails. Every mount is
# undone and every process left in the root is ended on every way out,
# including Ctrl+C and SIGTERM.
#
# VETRANO_FRESH_ROOT_CACHE  folder for the bare debootstrap result, reused for
#                           a week; empty: debootstrap every time
#                           (default /var/cache/vetrano-ci)
# VETRANO_FRESH_ROOT_KEEP   1: leave the root on disk afterwards (unmounted),
#                           to look into a failure
set -euo pipefail

checkout=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
suite=bookworm
# The smallest Debian 12 a user can start from (a container image is this):
# anything more would hide a package the project forgets to install.
variant=minbase
cache_dir=${VETRANO_FRESH_ROOT_CACHE-/var/cache/vetrano-ci}
keep=${VETRANO_FRESH_ROOT_KEEP:-0}

say() { echo "fresh-root: $*"; }
fail() { echo "fresh-root: $*" >&2; exit 1; }

if [ "$(id -u)" -ne 0 ]; then
  fail "needs root (debootstrap, mount, chroot)"
fi
git -C "$checkout" rev-parse --verify -q HEAD >/dev/null ||
  fail "$checkout is not a git checkout with a commit"

ticks=$(getconf CLK_TCK)
# Processor seconds of this script's finished children (everything in the
# root included): unlike the wall time, it does not grow with the machine's
# other load.
children_cpu() {
  awk -v ticks="$ticks" '{ printf "%d", ($16 + $17) / ticks }' "/proc/$$/stat"
}
minutes() {
  printf '%3dm %02ds' $(($1 / 60)) $(($1 % 60))
}
started=$(date +%s)
step_started=$started
step_cpu=0
# Prints how long the step that just ended took.
step_done() {
  local now cpu
  now=$(date +%s)
  cpu=$(children_cpu)
  say "$(printf '%-28s %s  (processor %s)' "$1" "$(minutes $((now - step_started)))" "$(minutes $((cpu - step_cpu)))")"
  step_started=$now
  step_cpu=$cpu
}

work=""
root=""
runner=""

# Ends every process whose root is ours: daemons a test or a package script
# left running would keep the mounts busy.
end_processes_in_root() {
  local signal pid left
  for signal in TERM TERM KILL; do
    left=0
    for pid in /proc/[0-9]*; do
      pid=${pid#/proc/}
      if [ "$(readlink "/proc/$pid/root" 2>/dev/null)" = "$root" ]; then
        kill -s "$signal" "$pid" 2>/dev/null || true
        left=1
      fi
    done
    [ "$left" -eq 1 ] || return 0
    sleep 2
  done
}

cleanup() {
  local status=$? mountpoint
  trap - EXIT INT TERM
  set +e
  if [ -n "$root" ]; then
    end_processes_in_root
  fi
  if [ -n "$runner" ]; then
    kill "$runner" 2>/dev/null
    wait "$runner" 2>/dev/null
  fi
  if [ -n "$work" ]; then
    # Ours, and whatever an interrupted debootstrap left mounted; the deepest first.
    for mountpoint in $(awk -v under="$work/" 'index($2, under) == 1 { print $2 }' /proc/self/mounts | sort -r); do
      umount "$mountpoint" 2>/dev/null || umount -l "$mountpoint" ||
        echo "fresh-root: could not unmount $mountpoint" >&2
    done
    if grep -q " $work/" /proc/self/mounts; then
      # Never remove a tree through a mount that is still there.
      echo "fresh-root: mounts left under $work; not removing it" >&2
      [ "$status" -ne 0 ] || status=1
    elif [ "$keep" = 1 ]; then
      say "root kept in $root"
    else
      rm -rf --one-file-system "$work"
    fi
  fi
  say "$(printf '%-28s %s  (processor %s)' "whole run" "$(minutes $(($(date +%s) - started)))" "$(minutes "$(children_cpu)")")"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Runs a long step in the background and waits for it, so that a signal
# reaches the traps at once instead of after the step.
waited() {
  "$@" &
  runner=$!
  local status=0
  wait "$runner" || status=$?
  runner=""
  return "$status"
}

bind() {
  mount --bind "$1" "$root$1"
}

# debootstrap is only CI's tool, never the project's: it is installed here
# rather than on every user's machine by scripts/install-deps.sh.
if ! command -v debootstrap >/dev/null; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q debootstrap
fi
step_done "debootstrap installed"

# The root uses this machine's own Debian sources (the mirror CI can reach)
# for this suite and its updates and security suites.
mapfile -t sources < <(apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' \
  'Identifier: Packages' | awk -v suite="$suite" '$2 == suite || index($2, suite "-") == 1' | sort -u)
mirror=""
for line in "${sources[@]}"; do
  read -r uri release _ <<<"$line"
  [ "$release" = "$suite" ] && mirror=$uri
done
if [ -z "$mirror" ]; then
  mirror=http://deb.debian.org/debian/
  sources=("$mirror $suite main" "$mirror $suite-updates main" "http://deb.debian.org/debian-security/ $suite-security main")
fi

work=$(mktemp -d /var/tmp/vetrano-fresh-root.XXXXXX)
root=$work/root
mkdir "$root"

# The bare debootstrap result may be reused: it is Debian's own minimal system
# and nothing of the project's. Everything the project needs is still
# installed by its own script inside the root on every run, which is what
# this check is for. The key changes weekly and with the mirror, so the base
# follows Debian's point releases.
base=""
if [ -n "$cache_dir" ]; then
  key=$(printf '%s %s %s' "$suite" "$variant" "$mirror" | sha256sum | cut -c1-12)
  base=$cache_dir/$suite-$variant-$(date +%G-W%V)-$key.tar
fi
if [ -n "$base" ] && [ -f "$base" ]; then
  waited tar -C "$root" --numeric-owner --xattrs --xattrs-include='*' -xpf "$base"
  step_done "base unpacked (cached)"
else
  waited debootstrap --variant="$variant" "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1 || {
    tail -n 30 "$work/debootstrap.log" >&2
    fail "debootstrap failed"
  }
  step_done "debootstrap"
  if [ -n "$base" ]; then
    mkdir -p "$cache_dir"
    rm -f "$cache_dir/$suite-$variant-"*
    waited tar -C "$root" --numeric-owner --xattrs --xattrs-include='*' -cpf "$base.part" . &&
      mv "$base.part" "$base"
    step_done "base cached"
  fi
fi

# What a booted Debian 12 machine has and a bare root lacks.
for line in "${sources[@]}"; do
  echo "deb $line"
done >"$root/etc/apt/sources.list"
# The mirror may be a frozen snapshot whose Release files have expired; the
# root reaches it with this machine's settings for it.
apt-config dump | grep -E '^Acquire::(Check-Valid-Until|Check-Date|https?::Proxy) ' \
  >"$root/etc/apt/apt.conf.d/99mirror" || true
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
if [ ! -s "$root/etc/hosts" ]; then
  printf '127.0.0.1\tlocalhost\n::1\t\tlocalhost ip6-localhost ip6-loopback\n' >"$root/etc/hosts"
fi
# First boot writes a machine id; D-Bus needs one.
if [ ! -s "$root/etc/machine-id" ]; then
  tr -d '-' </proc/sys/kernel/random/uuid >"$root/etc/machine-id"
fi
# Nothing is booted here, so package scripts must not start services that
# would outlive the run.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"
chmod 1777 "$root/tmp"
# The root is thrown away after the run: dpkg need not sync every file it
# unpacks.
echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/unsafe-io"

bind /proc
bind /sys
bind /dev
bind /dev/pts
# Shared memory of our own, not the host's.
mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"

# HEAD as committed, without the host's build tree or untracked files.
mkdir "$root/root/vetrano"
git -C "$checkout" archive --format=tar HEAD | tar -x -C "$root/root/vetrano"
step_done "root prepared"

log=$work/make.log
: >"$log"
# Runs one command in the root as a new user's root shell would: a clean
# environment, no terminal, no standard input.
in_root() {
  env -i HOME=/root USER=root LOGNAME=root LANG=C.UTF-8 TERM=dumb SHELL=/bin/bash \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    chroot "$root" /bin/bash -c "cd /root/vetrano && $1" </dev/null 2>&1 | tee -a "$log"
}

# The README's set-up: install-deps (make is not on a fresh machine), then
# `make test`. The build is run on its own first only to time it apart from
# the tests; `make test` repeats both steps and finds nothing left to do.
waited in_root "bash scripts/install-deps.sh" || fail "scripts/install-deps.sh failed in the fresh root"
step_done "scripts/install-deps.sh"
waited in_root "make build" || fail "make build failed in the fresh root"
step_done "make build"
status=0
waited in_root "make test" || status=$?
step_done "make test (ctest)"

echo
say "ctest summary in the fresh Debian 12 root:"
sed -n '/tests passed, .* tests failed out of/,$p' "$log"
if [ "$status" -ne 0 ]; then
  fail "make test failed in the fresh root (status $status)"
fi
