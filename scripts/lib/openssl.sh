# Builds OpenSSL from the upstream source of the version Debian installs
# here (libssl-dev), as static archives for one compiler and target, with
# what a TLS 1.2/1.3 client needs: sourced by scripts/windows-deps (the
# mingw-w64 builds), and written so that the static Linux executables can
# be built with it too. Needs scripts/lib/debian.sh.
#
# The source is the upstream tarball Debian's source package is made of
# (<package>_<upstream>.orig.tar.gz), fetched with apt-get source
# --download-only and checked against the SHA-256 of the signed Sources
# index: a mirror that lost the package's .dsc or Debian's patches still
# serves it. Debian's patches are not applied: they are not always there
# (see above), an older package's series does not apply to a newer upstream
# release (its security fixes are in it already), and the rest of them
# concern Debian's own packaging (shared library names, manual sections,
# openssl.cnf).
#
# No configuration file is loaded by itself, no engine and no module can be
# loaded (nothing from a path a user creates), and the directory OpenSSL
# would look in for its configuration and certificates is one no user can
# create: the caller names it, since that depends on the system.

# What OpenSSL is configured with besides the target, prefix and
# directory; part of the cache key.
openssl_options=(
  no-shared no-dso no-module no-engine no-autoload-config no-tests no-legacy
  no-ssl3 no-dtls no-comp no-srp no-srtp no-sctp no-nextprotoneg no-ui-console
  no-gost no-idea no-seed no-rc2 no-rc4 no-rc5 no-md2 no-mdc2 no-whirlpool
  no-weak-ssl-ciphers
)

# The SHA-256 of FILE of PACKAGE at VERSION, as the Sources index gives it.
deb_source_sha256() {  # package version file
  apt-cache showsrc "$1" 2>/dev/null | awk -v v="$2" -v f="$3" '
    /^Package:/ { version = "" }
    /^Version:/ { version = $2 }
    /^Checksums-Sha256:/ { sums = 1; next }
    /^[^ ]/ { sums = 0 }
    sums && version == v && $3 == f { print $1; exit }'
}

# Builds OpenSSL once into CACHE/openssl-<version>-<key> and prints that
# directory (include/, lib/libssl.a, lib/libcrypto.a, built.txt).
#   openssl_build CACHE CONFIGURE-TARGET CROSS-PREFIX OPENSSLDIR [CFLAGS]
# CONFIGURE-TARGET is OpenSSL's own name (mingw, mingw64, linux-x86_64...);
# CROSS-PREFIX the compiler's prefix (x86_64-w64-mingw32-, or empty).
openssl_build() {
  local cache="$1" target="$2" cross="$3" openssldir="$4" cflags="${5:-}"
  local version upstream key prefix work tarball sum
  version="$(deb_require libssl-dev Version '' 'scripts/bootstrap --windows')"
  upstream="$(deb_upstream "$version")"
  key="$(printf '%s\n' "$target" "$cross" "$openssldir" "$cflags" "${openssl_options[@]}" | sha256sum | cut -c1-12)"
  prefix="$cache/openssl-$upstream-$key"
  if [ -e "$prefix/.complete" ]; then
    echo "$prefix"
    return 0
  fi
  work="$(mktemp -d)"
  echo "${0##*/}: building OpenSSL $upstream ($target)" >&2
  tarball="openssl_$upstream.orig.tar.gz"
  # (apt-get fails when the .dsc or Debian's patches are missing: the
  # tarball it fetched is what counts, checked here.)
  (cd "$work" && apt-get source -qq --download-only "openssl=$version" >"$work/apt.log" 2>&1) || true
  sum="$(deb_source_sha256 openssl "$version" "$tarball")"
  if [ -z "$sum" ] || [ ! -f "$work/$tarball" ] ||
    [ "$(sha256sum "$work/$tarball" | cut -d' ' -f1)" != "$sum" ]; then
    cat "$work/apt.log" >&2
    echo "${0##*/}: no $tarball matching the Sources index of openssl $version" >&2
    rm -rf "$work"
    exit 1
  fi
  tar xzf "$work/$tarball" -C "$work"
  local src="$work/openssl-$upstream"
  (cd "$src" && ./Configure "$target" --cross-compile-prefix="$cross" --prefix="$prefix.part" --libdir=lib \
    --openssldir="$openssldir" "${openssl_options[@]}" \
    $cflags "-ffile-prefix-map=$src=openssl" >"$work/configure.log" 2>&1) ||
    { tail -40 "$work/configure.log" >&2; rm -rf "$work"; exit 1; }
  # The engine and module directories would name the cache: they go inside
  # OPENSSLDIR as well (nothing is loaded from them either way).
  local dirs=("ENGINESDIR=$openssldir/engines" "MODULESDIR=$openssldir/modules")
  (cd "$src" && make -j"${SV_JOBS:-2}" "${dirs[@]}" build_libs >"$work/build.log" 2>&1 &&
    make "${dirs[@]}" install_dev >>"$work/build.log" 2>&1) || { tail -40 "$work/build.log" >&2; rm -rf "$work"; exit 1; }
  rm -rf "$prefix.part/lib/pkgconfig" "$prefix.part/bin"
  {
    echo "OpenSSL $upstream, upstream $tarball of Debian's openssl $version (SHA-256 $sum, from the Sources index)"
    echo "Debian's patches: none applied"
    echo "Configured: $target --cross-compile-prefix=$cross --openssldir=$openssldir ${openssl_options[*]} $cflags"
  } >"$prefix.part/built.txt"
  rm -rf "$prefix"
  mv "$prefix.part" "$prefix"
  touch "$prefix/.complete"
  rm -rf "$work"
  echo "$prefix"
}
