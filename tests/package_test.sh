#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks the Debian packages that scripts/package.sh made in BUILD_DIR:
#   package_test.sh BUILD_DIR
# lintian finds no error and no warning but the ones kept below; unpacked
# with dpkg-deb -x into a temporary folder, the programs run, the manual
# pages render, the completion loads, the desktop entry and the file types
# are valid, and the example program builds against the unpacked library
# with find_package and with pkg-config and writes the protocol seqlens-cli
# writes.
# With SEQLENS_TEST_INSTALL=1 (CI's throwaway machine; it needs root) the
# packages are also installed with apt-get, used, removed, and no file of
# them may be left.
set -uo pipefail
build="$(cd "$1" && pwd)"
source_dir="$(cd "$(dirname "$0")/.." && pwd)"
version="$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")"
arch="$(dpkg --print-architecture)"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
root="$work/root"
passed=0; failed=0
pass() { passed=$((passed + 1)); }
fail() { echo "FAILED: $*"; failed=$((failed + 1)); }
check() {  # description, command...: passes when the command succeeds
    local what="$1"; shift
    if "$@" > "$work/out" 2>&1; then pass; else fail "$what"; sed 's/^/    /' "$work/out" | head -40; fi
}

cli_deb="$build/seqlens-cli_${version}_${arch}.deb"
app_deb="$build/seqlens_${version}_${arch}.deb"
dev_deb="$build/libseqlens-dev_${version}_${arch}.deb"
for deb in "$cli_deb" "$app_deb" "$dev_deb"; do
    [ -f "$deb" ] || { echo "FAILED: no $deb (run scripts/package.sh $1)"; exit 1; }
done

# --- lintian ------------------------------------------------------------------
# Warnings kept, and why (each is suppressed by name; any other warning fails):
# none. lintian's notes ("I:", shown, not failing) are kept for these reasons:
#   spelling-error-in-binary      the system's own texts keep their spellings
#                                 ("Unkown", "Adress", "Heigt")
#   hardening-no-fortify-functions, hardening-no-bindnow
#                                 the project's build flags; Debian's own
#                                 packages add them through dpkg-buildflags
#   binary-has-unneeded-section   .comment stays after CMake's strip
kept_tags=(
)
suppress=()
[ ${#kept_tags[@]} -gt 0 ] && suppress=(--suppress-tags "$(IFS=,; echo "${kept_tags[*]}")")
if lintian --fail-on error,warning "${suppress[@]}" --display-info "$cli_deb" "$app_deb" "$dev_deb" > "$work/lintian" 2>&1; then
    pass
else
    fail "lintian finds errors or warnings that are not kept:"
fi
sed 's/^/    lintian: /' "$work/lintian"

# --- the packages' contents ---------------------------------------------------
for deb in "$cli_deb" "$app_deb" "$dev_deb"; do
    dpkg-deb -x "$deb" "$root"
done
usr="$root/usr"
example="$usr/share/doc/seqlens-cli/examples/example.mid"
check "the example file is in seqlens-cli" test -f "$example"
for package in seqlens-cli seqlens libseqlens-dev; do
    for doc in copyright changelog.gz README.md; do
        check "$package has /usr/share/doc/$package/$doc" test -f "$usr/share/doc/$package/$doc"
    done
done
check "seqlens-cli needs no Qt" bash -c "! dpkg-deb -f '$cli_deb' Depends | grep -q qt"
check "seqlens depends on seqlens-cli of its version" \
      bash -c "dpkg-deb -f '$app_deb' Depends | grep -q 'seqlens-cli (= $version)'"
check "seqlens depends on Qt (computed)" bash -c "dpkg-deb -f '$app_deb' Depends | grep -q libqt6widgets6"

# The programs run from the unpacked folder.
check "seqlens-cli --version" test "$("$usr/bin/seqlens-cli" --version)" = "seqlens-cli $version"
check "seqlens --version" test "$("$usr/bin/seqlens" --version)" = "seqlens $version"
check "seqlens --help" bash -c "'$usr/bin/seqlens' --help | grep -q '^Usage: seqlens'"
"$usr/bin/seqlens-cli" "$example" > "$work/cli.txt" 2> "$work/cli.err"
check "seqlens-cli writes the protocol of the example" \
      bash -c "[ -s '$work/cli.txt' ] && [ ! -s '$work/cli.err' ] && grep -q 'S E Q L E N S   P R O T O C O L' '$work/cli.txt'"
# The desktop program opens the example on Qt's offscreen platform; it is
# still showing its window when stopped (a failure to start or a crash ends
# it before).
mkdir -p "$work/config"
( cd "$work" && QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME="$work/config" \
      timeout 5 "$usr/bin/seqlens" "$example" > "$work/app.out" 2>&1 ); status=$?
check "seqlens runs offscreen with the example (status $status)" test "$status" = 124

# Manual pages render without warnings and show the version.
for page in seqlens-cli seqlens; do
    file="$usr/share/man/man1/$page.1.gz"
    rendered="$(MANWIDTH=80 man --warnings -l "$file" 2> "$work/man.err" | col -b)"
    check "man $page renders without warnings" test ! -s "$work/man.err"
    check "man $page shows seqlens $version" grep -q "seqlens $version" <<< "$rendered"
done

# The completion loads and is bound to seqlens-cli.
completion="$usr/share/bash-completion/completions/seqlens-cli"
check "the completion loads" bash -c "source '$completion' && complete -p seqlens-cli"

# Desktop entry, icons and file types.
check "desktop-file-validate" desktop-file-validate "$usr/share/applications/seqlens.desktop"
check "the SVG icon is well-formed" xmllint --noout "$usr/share/icons/hicolor/scalable/apps/seqlens.svg"
for icon in "$usr"/share/icons/hicolor/*x*/apps/seqlens.png; do
    size="$(basename "$(dirname "$(dirname "$icon")")")"
    check "icon $size is a PNG of that size" bash -c "file '$icon' | grep -q 'PNG image data, ${size/x/ x }'"
done
mime="$usr/share/mime/packages/seqlens.xml"
check "the MIME entry is well-formed" xmllint --noout "$mime"
mkdir -p "$work/data/mime/packages" "$work/files"
cp /usr/share/mime/packages/freedesktop.org.xml "$mime" "$work/data/mime/packages/"
check "update-mime-database takes the MIME entry" \
      bash -c "XDG_DATA_DIRS='$work/data' update-mime-database '$work/data/mime' 2>&1 | tee /dev/stderr | ( ! grep -q . )"
# xdg-mime as on a GNOME desktop, which asks GIO: it weighs name and content
# as shared-mime-info says. ".sty" is also LaTeX's (text/x-tex) with the same
# weight; the content (MThd, a kind of audio/midi) decides. (Without a
# desktop xdg-mime asks File::MimeInfo, which takes the first of two equal
# names; raising the weight of ours would claim LaTeX's files as well.)
filetype() {  # the type the MIME database of $work/data gives a file
    env XDG_CURRENT_DESKTOP=GNOME XDG_DATA_HOME="$work/data" XDG_DATA_DIRS="$work/none" \
        xdg-mime query filetype "$1"
}
for name in song.sty SONG.STY voice.prs bank.bcs set.sst part.pst chords.psc; do
    cp "$example" "$work/files/$name"
    check "$name is a style file" test "$(filetype "$work/files/$name")" = application/x-yamaha-style
done
printf '%s\n' '\NeedsTeXFormat{LaTeX2e}' '\ProvidesPackage{mine}' > "$work/files/mine.sty"
check "a LaTeX mine.sty stays text/x-tex" test "$(filetype "$work/files/mine.sty")" = text/x-tex
cp "$example" "$work/files/song.mid"
check "song.mid stays audio/midi" test "$(filetype "$work/files/song.mid")" = audio/midi
printf '\xf0\x43\x10\x4c\x00\x00\x7e\x00\xf7' > "$work/files/bank.syx"
check "bank.syx is a SysEx bank" test "$(filetype "$work/files/bank.syx")" = application/x-sysex
check "the style type is a kind of audio/midi" grep -qx "application/x-yamaha-style audio/midi" "$work/data/mime/subclasses"

# --- the library ----------------------------------------------------------------
include="$usr/include/seqlens"
check "public headers are installed" test -f "$include/reader/source.h"
check "the event classes and SysEx decoders stay private" bash -c "[ ! -e '$include/events' ] && [ ! -e '$include/sysex' ]"
for header in $(cd "$include" && find . -name '*.h' | sort); do
    check "public header ${header#./} compiles on its own (its includes are installed)" \
          g++ -std=c++20 -fsyntax-only -I"$include" -x c++ "$include/$header"
    check "public header ${header#./} names its licence" grep -qx "// SPDX-License-Identifier: MIT" "$include/$header"
done
examples="$usr/share/doc/libseqlens-dev/examples"
# find_package, finding the unpacked library only.
check "the example configures with find_package" \
      cmake -S "$examples" -B "$work/example-cmake" -DCMAKE_PREFIX_PATH="$usr" -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF
check "find_package found the unpacked package" \
      grep -q "^seqlens_DIR:PATH=$usr/lib/" "$work/example-cmake/CMakeCache.txt"
check "the example builds with find_package" cmake --build "$work/example-cmake"
# pkg-config, looking only into the unpacked tree.
pc_dir="$(dirname "$(find "$usr/lib" -name seqlens.pc)")"
pc() { PKG_CONFIG_PATH="" PKG_CONFIG_LIBDIR="$pc_dir" PKG_CONFIG_SYSROOT_DIR="$root" pkg-config "$@"; }
check "pkg-config gives version $version" test "$(pc --modversion seqlens)" = "$version"
check "the example builds with pkg-config" bash -c \
      "g++ -std=c++20 -o '$work/example-pc' '$examples/protocol_facts.cpp' $(pc --cflags seqlens) $(pc --libs seqlens)"
for built in "$work/example-cmake/protocol_facts" "$work/example-pc"; do
    "$built" "$example" > "$work/example.txt" 2> "$work/example.err"; status=$?
    check "$(basename "$built") runs on the example (status $status)" test "$status" = 0
    # The protocol is the one of seqlens-cli; the facts follow it.
    check "$(basename "$built") writes seqlens-cli's protocol" \
          cmp "$work/cli.txt" <(head -n "$(wc -l < "$work/cli.txt")" "$work/example.txt")
    check "$(basename "$built") tells the facts" grep -q "^reading: *MF OK$" "$work/example.txt"
done

# --- installed for real -------------------------------------------------------------
if [ "${SEQLENS_TEST_INSTALL:-0}" = 1 ]; then
    packages=(seqlens-cli seqlens libseqlens-dev)
    for package in "${packages[@]}"; do
        if dpkg -s "$package" > /dev/null 2>&1; then
            echo "FAILED: $package is installed already; the install test leaves other installs alone"
            exit 1
        fi
    done
    export DEBIAN_FRONTEND=noninteractive
    check "apt-get installs the packages" apt-get install -y -q "$cli_deb" "$app_deb" "$dev_deb"
    # The same protocol as the unpacked tool's of the same path (the header names it).
    installed_example=/usr/share/doc/seqlens-cli/examples/example.mid
    check "installed seqlens-cli writes the example's protocol" \
          bash -c "/usr/bin/seqlens-cli $installed_example | cmp - <('$usr/bin/seqlens-cli' $installed_example)"
    cp "$example" "$work/files/installed.sty"
    type="$(env -u XDG_DATA_HOME -u XDG_DATA_DIRS XDG_CURRENT_DESKTOP=GNOME HOME="$work" \
                xdg-mime query filetype "$work/files/installed.sty")"
    check "xdg-mime gives a .sty file the style type (gave '$type')" test "$type" = application/x-yamaha-style
    check "the desktop database offers seqlens for style files" \
          grep -q "^application/x-yamaha-style=.*seqlens.desktop" /usr/share/applications/mimeinfo.cache
    check "the installed library builds the example with pkg-config" bash -c \
          "g++ -std=c++20 -o '$work/example-installed' '$examples/protocol_facts.cpp' \$(pkg-config --cflags --libs seqlens)"
    dpkg -L "${packages[@]}" | sort -u > "$work/installed-paths"
    check "apt-get removes the packages" apt-get purge -y -q "${packages[@]}"
    left=()
    while read -r path; do
        [ -e "$path" ] && [ ! -d "$path" ] && left+=("$path")
    done < "$work/installed-paths"
    check "no file of the packages is left (${left[*]:-none})" test "${#left[@]}" = 0
    check "the style type is gone from the MIME database" bash -c "! grep -q x-yamaha-style /usr/share/mime/globs2"
fi

echo "package checks: $passed passed, $failed failed"
[ "$failed" = 0 ]
