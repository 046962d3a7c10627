# Shared by the scripts: sourced from the project's root folder.
#
# The Node.js the set-up fetched into build/node (when the machine's own is
# missing or too old) comes first on PATH for every build and test step.
QORVANE_NODE_DIR=${QORVANE_NODE_DIR:-$PWD/build/node}
if [ -x "$QORVANE_NODE_DIR/bin/node" ]; then
  case ":$PATH:" in
    *":$QORVANE_NODE_DIR/bin:"*) ;;
    *) PATH="$QORVANE_NODE_DIR/bin:$PATH" ;;
  esac
  export PATH
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

# Waits for the background process PID (a child of this shell) and returns its exit
# status. While it runs, prints a line "WHO: LABEL: STATUS (N s)" every
# QORVANE_PROGRESS_SECONDS (5) seconds to stderr, STATUS being what the function
# STATUS_FN prints when given LOG (or nothing), and a "…: done" line when it
# succeeded after that long. Ctrl+C stops the process too (a background process
# ignores it).
wait_with_progress() {  # $1: pid, $2: who, $3: label, $4: status function ("" for none), $5: its log
  local pid=$1 who=$2 label=$3 status_fn=$4 log=$5 period=${QORVANE_PROGRESS_SECONDS:-5}
  local started=$SECONDS next=$((SECONDS + period)) status rc=0
  # shellcheck disable=SC2064
  trap "kill $pid 2>/dev/null; exit 130" INT TERM
  while kill -0 "$pid" 2>/dev/null; do
    sleep 0.2
    if ((SECONDS >= next)) && kill -0 "$pid" 2>/dev/null; then
      status=""
      if [ -n "$status_fn" ]; then status=$("$status_fn" "$log" 2>/dev/null || true); fi
      echo "$who: $label${status:+: $status} ($((SECONDS - started)) s)" >&2
      next=$((SECONDS + period))
    fi
  done
  wait "$pid" || rc=$?
  trap - INT TERM
  if [ "$rc" -eq 0 ] && ((SECONDS - started >= period)); then
    status=""
    if [ -n "$status_fn" ]; then status=$("$status_fn" "$log" 2>/dev/null || true); fi
    echo "$who: $label: done${status:+, $status} ($((SECONDS - started)) s)" >&2
  fi
  return "$rc"
}

# Runs a command of the set-up with its output kept in a log, showing its progress
# (wait_with_progress); when it fails, its whole output follows (and is kept in
# PROGRESS_OUTPUT). Returns its status.
run_with_progress() {  # $1: label, $2: status function ("" for none), rest: the command
  local label=$1 status_fn=$2
  shift 2
  local log pid rc=0
  log=$(mktemp "${TMPDIR:-/tmp}/qorvane-setup.XXXXXX")
  "$@" >"$log" 2>&1 </dev/null &
  pid=$!
  wait_with_progress "$pid" setup "$label" "$status_fn" "$log" || rc=$?
  PROGRESS_OUTPUT=""
  if [ "$rc" -ne 0 ]; then
    echo "setup: $label failed (exit status $rc); its output:" >&2
    cat "$log" >&2
    PROGRESS_OUTPUT=$(cat "$log")
  fi
  rm -f "$log"
  return "$rc"
}

# The system's certificate store, which the set-up's downloads trust (Node.js and npm
# are given it: by themselves they trust only the certificates built into Node.js).
SYSTEM_CA=${QORVANE_SYSTEM_CA:-/etc/ssl/certs/ca-certificates.crt}

# Whether a failed download's output says the server's certificate was not trusted.
is_certificate_error() {  # $1: the output
  grep -qiE 'certificate|SSL|TLS|CERT_|local issuer|self[- ]signed' <<<"$1"
}

# What to do when a download failed on the server's certificate.
certificate_advice() {  # $1: what was fetched, $2: from where
  cat >&2 <<EOF
setup: fetching $1 from $2 failed: this machine does not trust the server's certificate (see above).
setup: A proxy or firewall that re-signs HTTPS is the usual cause. Add its CA certificate to
setup: the system's certificate store ($SYSTEM_CA) and run the set-up again:
setup:   sudo cp the-proxy-ca.crt /usr/local/share/ca-certificates/ && sudo update-ca-certificates
setup: The set-up trusts that store in every download and passes it to npm. A registry mirror
setup: your network allows works too: npm_config_registry=https://… make …
EOF
}

# What apt is doing, from its output so far: how many of how many packages it has
# fetched, unpacked or set up, and the one it is at.
apt_status() {  # $1: apt-get's output
  awk '
    /newly installed/ { total = $0; sub(/^[^0-9]*/, "", total); split(total, n, /[^0-9]+/); total = n[1] + n[2] }
    /^Need to get / { size = $4 " " $5; sub(/\/.*/, "", size); sub(/ of$/, "", size) }
    /^Get:[0-9]+ / { fetched++; at = $5 }
    /^Unpacking / { unpacked++; at = $2 }
    /^Setting up / { set++; at = $3 }
    END {
      of = total ? " of " total : ""
      if (unpacked || set) printf "unpacked %d, set up %d%s packages, at %s", unpacked, set, of, at
      else if (fetched) printf "fetching package %d%s (%s in all): %s", fetched, of, size, at
      else printf "working out what to install"
    }' "$1"
}

# Installs the npm packages locked in a folder's package-lock.json (npm ci), showing
# its progress and trusting the system's certificate store; says what to do when the
# registry's certificate was not trusted.
npm_ci() {  # $1: the folder
  local dir=$1 env=()
  # npm trusts the certificates of its cafile setting alone (not NODE_EXTRA_CA_CERTS):
  # the system's store, unless npm was given a CA of its own.
  if [ -f "$SYSTEM_CA" ]; then
    [ -n "${NODE_EXTRA_CA_CERTS:-}" ] || env+=("NODE_EXTRA_CA_CERTS=$SYSTEM_CA")
    [ -n "${npm_config_cafile:-}${npm_config_ca:-}" ] || env+=("npm_config_cafile=$SYSTEM_CA")
  fi
  npm_ci_size() { echo "node_modules $(du -sm "$dir/node_modules" 2>/dev/null | cut -f1 || echo 0) MB"; }
  if ! run_with_progress "installing the npm packages (npm ci)" npm_ci_size \
    env -C "$dir" ${env[@]+"${env[@]}"} npm ci --no-audit --no-fund --no-update-notifier --loglevel=error; then
    if is_certificate_error "$PROGRESS_OUTPUT"; then
      certificate_advice "the npm packages" "${npm_config_registry:-https://registry.npmjs.org}"
    fi
    return 1
  fi
}

# Which of the named Debian packages are not installed, one per line, in the order
# given. One dpkg-query for them all: it prints those it knows (once per architecture
# installed) and fails for any it does not, which are missing too.
missing_packages() {  # the package names
  [ $# -gt 0 ] || return 0
  local installed pkg
  installed=" $({ dpkg-query -W -f='${Package}\t${Status}\n' "$@" 2>/dev/null || true; } |
    awk -F'\t' '$2 == "install ok installed" { print $1 }' | tr '\n' ' ')"
  for pkg in "$@"; do
    [[ $installed == *" $pkg "* ]] || echo "$pkg"
  done
}

# Installs Debian packages, showing apt's progress; the package lists are updated
# once per run.
apt_install() {
  export DEBIAN_FRONTEND=noninteractive
  local apt_get=(apt-get -o DPkg::Lock::Timeout=600 -o Dpkg::Use-Pty=0)
  echo "setup: installing $# Debian packages and what they depend on: $*" >&2
  if [ -z "${QORVANE_APT_UPDATED:-}" ]; then
    # Another apt run (a second build, an unattended upgrade) may hold the lock: wait for it.
    local try
    for try in 1 2 3; do
      run_with_progress "updating apt's package lists" "" $SUDO "${apt_get[@]}" update -q && break
      [ "$try" = 3 ] && return 1
      sleep 10
    done
    export QORVANE_APT_UPDATED=1
  fi
  run_with_progress "apt" apt_status $SUDO "${apt_get[@]}" install -y -q --no-install-recommends "$@"
}

# Whether the `node` on PATH can build the interface: Vite needs 20.19 or later
# in the 20 line, 22.12 or later in the 22 line, or any later major version.
node_is_recent() {
  local version major minor
  version=$(node --version 2>/dev/null) || return 1
  [[ $version =~ ^v([0-9]+)\.([0-9]+)\. ]] || return 1
  major=${BASH_REMATCH[1]} minor=${BASH_REMATCH[2]}
  ((major >= 23 || (major == 22 && minor >= 12) || (major == 20 && minor >= 19)))
}

# The project's own C++ sources (tracked or new, not ignored): what clang-format keeps in shape.
cpp_sources() {
  git ls-files --cached --others --exclude-standard -- 'src/*.cpp' 'src/*.h' 'tests/*.cpp' 'tests/*.h' 'fuzz/*.cpp' 'fuzz/*.h' |
    while read -r f; do [ -f "$f" ] && echo "$f"; done
}

# What Prettier keeps in shape (.prettierignore leaves out data and build output).
PRETTIER_FILES=('**/*.{ts,tsx,js,mjs,css}')

# Runs "$@" with address-space randomization off, for what starts Wine programs.
# Wine's loader (Debian ships no preloader for it) sits at a fixed address, and the
# kernel starts its heap a random distance after it, up to 1 GiB. About one start in
# 2,000 that heap lands where Wine must map the shared user data (0x7ffe0000), and
# the program ends at once with status 1, printing nothing (WINEDEBUG=err+all shows
# "failed to map the shared user data"). Without randomization the heap starts right
# after the loader, far below that address. Where a process may not turn
# randomization off, "$@" runs as it is.
without_address_randomization() {
  if address_randomization_can_be_off; then
    setarch "$(uname -m)" -R "$@"
  else
    "$@"
  fi
}

# Whether a process may turn address-space randomization off here.
address_randomization_can_be_off() { setarch "$(uname -m)" -R true 2>/dev/null; }

# Whether this process already runs with address-space randomization off.
address_randomization_off() {
  local persona
  persona=$(cat /proc/self/personality 2>/dev/null) || return 1
  (((16#$persona & 16#0040000) != 0))
}
