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

# Installs Debian packages; the package lists are updated once per run.
apt_install() {
  export DEBIAN_FRONTEND=noninteractive
  if [ -z "${QORVANE_APT_UPDATED:-}" ]; then
    # Another apt run (a second build, an unattended upgrade) may hold the lock: wait for it.
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq >/dev/null && break
      sleep 10
    done
    export QORVANE_APT_UPDATED=1
  fi
  echo "setup: installing $*" >&2
  $SUDO apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "$@" >/dev/null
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
