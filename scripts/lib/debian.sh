# The one answer to "which version of this Debian package is installed, and
# where is its source": sourced by scripts/bootstrap, scripts/linux-deps and
# scripts/windows-deps.
#
# A package installed for several architectures (the arm64 build's :arm64
# copies beside the native ones) is listed by dpkg once for each; a question
# names the architecture it means, and an "all" package answers for every
# architecture.

# Prints FIELD (default Version) of PACKAGE as installed for ARCH (default
# this machine's); prints nothing and fails when it is not installed there.
deb_installed() {  # package [field] [arch]
  local arch="${3:-$(dpkg --print-architecture)}"
  dpkg-query -W -f="\${Architecture} \${Status} \${${2:-Version}}\n" "$1" 2>/dev/null |
    awk -v a="$arch" '($1 == a || $1 == "all") && $2 == "install" && $3 == "ok" && $4 == "installed" {
      $1 = $2 = $3 = $4 = ""; sub(/^ +/, ""); print; found = 1; exit } END { exit !found }'
}

# Like deb_installed, but a missing package stops the script with HINT.
deb_require() {  # package field arch hint
  local v
  v="$(deb_installed "$1" "$2" "$3")" || {
    echo "${0##*/}: $1 is not installed for ${3:-$(dpkg --print-architecture)} ($4)" >&2
    exit 1
  }
  echo "$v"
}

# The upstream part of a Debian version: 1:20220601+dfsg-1.1 -> 20220601+dfsg.
deb_upstream() {  # version
  local v="${1#*:}"
  echo "${v%-*}"
}

# Unpacks Debian's source package at exactly VERSION, with Debian's patches,
# into DIR and prints the directory it made (DIR/<package>-<upstream>).
deb_source() {  # package version dir hint
  (cd "$3" && apt-get source -qq "$1=$2" >/dev/null 2>"$3/apt-$1.log") || {
    cat "$3/apt-$1.log" >&2
    echo "${0##*/}: apt-get source $1=$2 failed (is there a deb-src entry? $4)" >&2
    exit 1
  }
  find "$3" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -1
}
