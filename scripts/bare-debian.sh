#!/usr/bin/env bash
# What a make command installs on a bare Debian 12, measured: a minimal system
# (debootstrap --variant=minbase bookworm, with git, make, sudo and ca-certificates
# added), a clone of this repository at REV in /root/qorvane, and, as root in a
# chroot, first the set-up line `make TARGET` starts with (what it installs), then
# `make TARGET` itself (not with --setup-only). After each, prints the packages and
# disk added, how long it took, the longest stretch without output, and which `node`
# is left on PATH.
#
#   sudo scripts/bare-debian.sh [--rev REV] [--target TARGET] [--setup-only | --simulate] [--keep]
#
# --simulate installs no Debian package: apt-get install only notes what it was
# asked for (the rest of the set-up runs), and then apt, asked to install all of it
# at once and answered "no", says how many packages and how much disk that takes.
#
# REV defaults to HEAD, TARGET to run. The bare system is made once and kept as
# build/bare/minbase.tar; each run unpacks it into build/bare/<rev>-<target> (removed
# afterwards unless --keep) and logs to build/bare/<rev>-<target>.log. The mirror is
# the one this machine's apt uses (QORVANE_DEBIAN_MIRROR overrides it). Runs under
# nice; downloads a few GB for the bigger targets: run one at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD

rev=HEAD target=run keep=0 setup_only=0 simulate=0
while [ $# -gt 0 ]; do
  case "$1" in
    --rev) rev=$2; shift 2 ;;
    --target) target=$2; shift 2 ;;
    --keep) keep=1; shift ;;
    --setup-only) setup_only=1; shift ;;
    --simulate) simulate=1; setup_only=1; shift ;;
    *) echo "usage: $0 [--rev REV] [--target TARGET] [--setup-only | --simulate] [--keep]" >&2; exit 2 ;;
  esac
done
[ "$(id -u)" -eq 0 ] || { echo "bare-debian: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
commit=$(git rev-parse --verify "$rev^{commit}")
short=${commit:0:10}
WORK=$ROOT/build/bare
mkdir -p "$WORK"

if ! command -v debootstrap >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap >/dev/null
fi

# The mirror of this machine's own Debian source (deb822 URIs: or a one-line deb entry).
mirror=${QORVANE_DEBIAN_MIRROR:-}
if [ -z "$mirror" ]; then
  mirror=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources 2>/dev/null |
    grep -oE '(URIs:[[:space:]]*|^deb[[:space:]]+(\[[^]]*\][[:space:]]+)?)https?://[^[:space:]]*/debian/?([[:space:]]|$)' |
    grep -oE 'https?://[^[:space:]]*' | head -1 || true)
fi
mirror=${mirror:-http://deb.debian.org/debian}

base=$WORK/minbase.tar
if [ ! -f "$base" ]; then
  echo "bare-debian: making the bare system from $mirror (debootstrap, a few minutes)"
  rm -rf "$WORK/minbase"
  nice debootstrap --variant=minbase --include=git,make,sudo,ca-certificates bookworm "$WORK/minbase" "$mirror" \
    >"$WORK/debootstrap.log" 2>&1 || { tail -30 "$WORK/debootstrap.log" >&2; exit 1; }
  # debootstrap's source list has bookworm alone: add the updates and the security archive, as an installed system has.
  cat >"$WORK/minbase/etc/apt/sources.list" <<EOF
deb $mirror bookworm main
deb $mirror bookworm-updates main
deb ${mirror%/debian*}/debian-security bookworm-security main
EOF
  tar -C "$WORK/minbase" -cf "$base.partial" . && mv "$base.partial" "$base"
  rm -rf "$WORK/minbase"
fi

tree=$WORK/$short-$target
log=$WORK/$short-$target.log
mounted=()
cleanup() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true; done
  mounted=()
  if [ "$keep" = 0 ] && [ -d "$tree" ]; then rm -rf "$tree"; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

rm -rf "$tree"
mkdir -p "$tree"
tar -C "$tree" -xf "$base"
cp /etc/resolv.conf "$tree/etc/resolv.conf"
# It trusts what this machine trusts (behind a proxy that re-signs HTTPS, its CA), as
# its owner would have set it up.
cp /etc/ssl/certs/ca-certificates.crt "$tree/etc/ssl/certs/ca-certificates.crt"
mount_in() {  # $1: what, $2: where in the tree, rest: mount options
  local what=$1 where=$tree$2
  shift 2
  [ -e "$where" ] || mkdir -p "$where"
  mount "$@" "$what" "$where"
  mounted+=("$where")
}
mount_in proc /proc -t proc
mount_in sysfs /sys -t sysfs
# A /dev of its own, with the host's few character devices bound in: nothing mounted
# under it reaches the host's /dev.
mount_in tmpfs /dev -t tmpfs -o mode=755
for node in null zero full random urandom tty; do
  touch "$tree/dev/$node"
  mount_in "/dev/$node" "/dev/$node" --bind
done
mount_in devpts /dev/pts -t devpts -o newinstance,ptmxmode=0666
ln -s pts/ptmx "$tree/dev/ptmx"
ln -s /proc/self/fd "$tree/dev/fd"
for i in 0 1 2; do ln -s "/proc/self/fd/$i" "$tree/dev/$(echo stdin stdout stderr | cut -d' ' -f$((i + 1)))"; done
mount_in tmpfs /dev/shm -t tmpfs
mount_in tmpfs /run -t tmpfs
# The tree is thrown away afterwards: dpkg's syncs would only cost time.
echo force-unsafe-io >"$tree/etc/dpkg/dpkg.cfg.d/qorvane-unsafe-io"
if [ "$simulate" = 1 ]; then
  cat >"$tree/usr/local/sbin/apt-get" <<'EOF'
#!/bin/sh
# Notes the packages of an install instead of installing them; anything else is apt-get's.
case " $* " in
  *" install "*)
    seen=0
    for a in "$@"; do
      if [ "$a" = install ]; then seen=1; elif [ $seen = 1 ] && [ "${a#-}" = "$a" ]; then echo "$a" >>/root/asked-packages; fi
    done ;;
  *) exec /usr/bin/apt-get "$@" ;;
esac
EOF
  chmod +x "$tree/usr/local/sbin/apt-get"
fi
git clone -q --no-checkout "$ROOT" "$tree/root/qorvane"
git -C "$tree/root/qorvane" checkout -q "$commit"

in_tree() { chroot "$tree" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
  PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin "$@"; }
packages() { in_tree dpkg-query -W -f='${db:Status-Abbrev}\n' | grep -c '^ii'; }
# The system's size: everything but the checkout (its build and node_modules) and apt's downloaded archives.
system_mb() { du -sxm --exclude=./root/qorvane --exclude=./var/cache/apt/archives "$tree" | cut -f1; }

packages_before=$(packages)
mb_before=$(system_mb)
echo "bare-debian: $short, make $target: $packages_before packages, $mb_before MB before; log $log"
: >"$log"

# Runs a command in the tree under nice, its output passed through (and logged) with
# the longest silence between two lines noted; then what it added so far.
step() {  # $1: what it is, $2: the command (bash, in the checkout)
  local what=$1 start=$EPOCHREALTIME status seconds
  set +e
  nice chroot "$tree" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin bash -c "cd /root/qorvane && $2" 2>&1 | {
    last=${EPOCHREALTIME/./} longest=0 at=''
    while IFS= read -r line; do
      now=${EPOCHREALTIME/./}
      if ((now - last > longest)); then longest=$((now - last)) at=$line; fi
      last=$now
      printf '%s\n' "$line"
    done
    now=${EPOCHREALTIME/./}
    if ((now - last > longest)); then longest=$((now - last)) at='(the end)'; fi
    echo "bare-debian: $what: longest silence $((longest / 1000000)).$((longest / 100000 % 10)) s, before the line: $at"
  } | tee -a "$log"
  status=${PIPESTATUS[0]}
  set -e
  seconds=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%d", b - a }')
  local packages_now mb_now archives_mb checkout_mb node debian_node
  packages_now=$(packages)
  mb_now=$(system_mb)
  archives_mb=$(du -sxm "$tree/var/cache/apt/archives" | cut -f1)
  checkout_mb=$(du -sxm "$tree/root/qorvane" | cut -f1)
  node=$(in_tree bash -c 'command -v node && node --version || echo "none"' | tr '\n' ' ')
  # (dpkg-query fails when it knows neither package)
  debian_node=$({ in_tree dpkg-query -W -f='${db:Status-Abbrev} ${binary:Package}\n' nodejs npm 2>/dev/null || true; } |
    awk '$1 == "ii" { print $2 }' | tr '\n' ' ')
  {
    echo "bare-debian: $short $what: exit $status after $((seconds / 60))m$((seconds % 60))s"
    echo "bare-debian: packages $packages_before -> $packages_now (+$((packages_now - packages_before)))"
    echo "bare-debian: system $mb_before MB -> $mb_now MB (+$((mb_now - mb_before)) MB; apt's archives $archives_mb MB, the checkout $checkout_mb MB besides)"
    echo "bare-debian: node on PATH outside make: $node; Debian's nodejs/npm installed: ${debian_node:-none}"
  } | tee -a "$log"
  return "$status"
}

# First the set-up that `make TARGET` starts with (what it installs), then the whole command.
setup_line=$(in_tree bash -c "cd /root/qorvane && make -n -s $target" | grep -m1 '^scripts/setup.sh' || true)
[ -n "$setup_line" ] || { echo "bare-debian: make $target runs no scripts/setup.sh" >&2; exit 1; }
if [ "$simulate" = 1 ]; then
  step "set-up of make $target ($setup_line), apt-get install only noted" "$setup_line" || true
  touch "$tree/root/asked-packages"
  asked=$(sort -u "$tree/root/asked-packages" | tr '\n' ' ')
  echo "bare-debian: apt-get install was asked for: ${asked:-nothing}" | tee -a "$log"
  if [ -n "$asked" ]; then
    # shellcheck disable=SC2086
    { in_tree /usr/bin/apt-get install --assume-no --no-install-recommends $asked || true; } |
      grep -E 'newly installed|Need to get|additional disk space' | sed 's/^/bare-debian: apt, all at once: /' | tee -a "$log"
  fi
  exit 0
fi
step "set-up of make $target ($setup_line)" "$setup_line"
[ "$setup_only" = 1 ] || step "make $target" "make $target"
