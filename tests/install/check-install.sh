#!/usr/bin/env bash
# Checks the console as it is installed and packaged:
#   check-install.sh SOURCE_DIR BUILD_DIR CMAKE CPACK APP_ID VERSION
# validates the desktop entry, the metainfo and the manual pages, installs the
# build into a scratch directory and compares the files with the list below,
# builds the Debian package, unpacks it and runs both programs from the
# unpacked tree. Everything goes into a temporary directory, removed at exit.
set -uo pipefail
src=$1 build=$2 cmake=$3 cpack=$4 id=$5 version=$6

failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
step() { echo "== $* (at ${SECONDS} s)"; }

need() {
    command -v "$1" >/dev/null || {
        echo "FAIL: $1 is missing (Debian package $2)" >&2
        exit 1
    }
}
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need groff groff-base
need dpkg-deb dpkg
need dpkg-shlibdeps dpkg-dev
need file file
need readelf binutils

work=$(mktemp -d "${TMPDIR:-/tmp}/rbu-install.XXXXXX") || exit 1
trap 'rm -rf "$work"' EXIT

# Every file an installation holds, under the prefix /usr.
expected_files() {
    local size
    echo usr/bin/rbu-console
    echo usr/bin/rbu-grade
    echo usr/bin/rbu-instructor
    echo usr/bin/rbu-report
    echo usr/bin/rbu-sim
    echo usr/lib/rbu-console/rbu-modbus.so
    echo "usr/share/applications/$id.desktop"
    echo usr/share/doc/rbu-console/CHANGELOG.md
    echo usr/share/doc/rbu-console/README.md
    for size in 16 22 24 32 48 64 128 256; do
        echo "usr/share/icons/hicolor/${size}x$size/apps/$id.png"
    done
    echo "usr/share/icons/hicolor/scalable/apps/$id.svg"
    echo usr/share/man/man1/rbu-console.1
    echo usr/share/man/man1/rbu-grade.1
    echo usr/share/man/man1/rbu-instructor.1
    echo usr/share/man/man1/rbu-report.1
    echo usr/share/man/man1/rbu-sim.1
    echo "usr/share/metainfo/$id.metainfo.xml"
    (cd "$src" && find exercises -type f | sed 's|^|usr/share/rbu-console/|')
}

# A value of the desktop entry's main group: desktop_key FILE KEY
desktop_key() { sed -n "s/^$2=//p" "$1" | head -n 1; }

# The releases as "VERSION DATE" lines, newest first.
changelog_releases() {
    sed -n 's/^## \[\([0-9][0-9.]*\)\] - \([0-9-]*\)$/\1 \2/p' "$1"
}
metainfo_releases() {
    tr '\n' ' ' <"$1" | grep -o '<release [^>]*>' |
        sed -n 's/.*version="\([^"]*\)".*date="\([^"]*\)".*/\1 \2/p'
}

# Checks the installed data under ROOT (an unpacked package or a DESTDIR).
check_tree() {
    local root=$1 what=$2 size
    local listing
    listing=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
    if ! diff <(expected_files | LC_ALL=C sort) <(echo "$listing") >"$work/files.diff"; then
        fail "$what: the installed files differ from the expected list (< missing, > extra):"
        cat "$work/files.diff" >&2
    fi

    local desktop=$root/usr/share/applications/$id.desktop
    local metainfo=$root/usr/share/metainfo/$id.metainfo.xml
    [ -f "$desktop" ] && [ -f "$metainfo" ] || return

    local out
    out=$(desktop-file-validate "$desktop" 2>&1) || fail "$what: desktop-file-validate failed"
    [ -z "$out" ] || fail "$what: desktop-file-validate says: $out"
    out=$(appstreamcli validate --no-net "$metainfo" 2>&1) ||
        fail "$what: appstreamcli validate failed: $out"

    # The entry starts a program of the package and names the icon by the id.
    local exec
    exec=$(desktop_key "$desktop" Exec)
    [ -x "$root/usr/bin/${exec%% *}" ] || fail "$what: Exec=$exec is no installed program"
    [ "$(desktop_key "$desktop" Icon)" = "$id" ] || fail "$what: the entry's Icon is not $id"
    [ "$(desktop_key "$desktop" Terminal)" = false ] || fail "$what: the entry asks for a terminal"

    # The metainfo names the same id, launches the entry, and provides
    # programs that are installed.
    grep -q "<id>$id</id>" "$metainfo" || fail "$what: the metainfo's id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "$what: the metainfo does not launch $id.desktop"
    local binaries binary
    binaries=$(grep -o '<binary>[^<]*</binary>' "$metainfo" | sed 's/<[^>]*>//g')
    [ -n "$binaries" ] || fail "$what: the metainfo provides no binary"
    for binary in $binaries; do
        [ -x "$root/usr/bin/$binary" ] || fail "$what: the metainfo provides $binary, not installed"
    done

    # Each icon is as large as the folder it lies in says.
    for size in 16 22 24 32 48 64 128 256; do
        local png=$root/usr/share/icons/hicolor/${size}x$size/apps/$id.png
        [ -f "$png" ] || continue
        file -b "$png" | grep -q "^PNG image data, $size x $size," ||
            fail "$what: $png is not a $size x $size PNG: $(file -b "$png")"
    done
    local svg=$root/usr/share/icons/hicolor/scalable/apps/$id.svg
    [ ! -f "$svg" ] || file -b "$svg" | grep -q '^SVG' || fail "$what: $svg is no SVG picture"
}

for program in console/rbu-console sim/rbu-sim report/rbu-report grade/rbu-grade \
    instructor/rbu-instructor; do
    [ -x "$build/src/$program" ] || {
        echo "FAIL: no $program in $build/src: build first" >&2
        exit 1
    }
done

step "desktop entry, metainfo and changelog"
out=$(desktop-file-validate "$src/packaging/$id.desktop" 2>&1) || fail "desktop-file-validate failed"
[ -z "$out" ] || fail "desktop-file-validate says: $out"
appstreamcli validate --no-net "$src/packaging/$id.metainfo.xml" ||
    fail "appstreamcli validate failed"
# The releases of the changelog are those of the metainfo, and the project's
# version is the newest of them.
changelog=$(changelog_releases "$src/CHANGELOG.md")
metainfo=$(metainfo_releases "$src/packaging/$id.metainfo.xml")
[ -n "$changelog" ] || fail "CHANGELOG.md lists no release"
[ "$changelog" = "$metainfo" ] ||
    fail "the releases differ: CHANGELOG.md has [$changelog], the metainfo [$metainfo]"
[ "${changelog%% *}" = "$version" ] ||
    fail "the project's version $version is not the newest release of CHANGELOG.md (${changelog%% *})"

step "manual pages"
for program in rbu-console rbu-sim rbu-report rbu-grade rbu-instructor; do
    page=$src/man/$program.1
    warnings=$(groff -man -ww -z -K utf8 -T utf8 "$page" 2>&1)
    [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
    # Every option the program's --help names has an entry of its own in the
    # page's OPTIONS: a tag line "       [-x, ]--option[ value]".
    text=$(groff -man -K utf8 -T utf8 -P -cbou -rLL=500n "$page" 2>/dev/null |
        sed -n '/^OPTIONS$/,/^[A-Z]/p')
    options=$("$build/src/${program#rbu-}/$program" --help 2>/dev/null |
        grep -o -- '--[a-z][a-z-]*' | sort -u)
    [ -n "$options" ] || fail "$program --help names no option"
    for option in $options; do
        grep -qE -- "^ {7}(-[a-zA-Z?], )?$option( |,|\$)" <<<"$text" ||
            fail "$page has no entry for $option under OPTIONS"
    done
done
step "icons"
# The committed icons are the ones the picture generator draws now.
picgen=$build/tools/picgen/rbu-picgen
if [ ! -x "$picgen" ]; then
    fail "no rbu-picgen in $build/tools/picgen: build first"
elif "$picgen" "$work/pictures" >"$work/picgen.log" 2>&1; then
    for drawn in "$work/pictures"/icons/*; do
        committed=$src/assets/icons/$(basename "$drawn")
        cmp -s "$drawn" "$committed" ||
            fail "$committed is not what rbu-picgen draws: run rbu-picgen assets"
    done
    [ "$(ls "$src/assets/icons")" = "$(ls "$work/pictures/icons")" ] ||
        fail "assets/icons holds other files than rbu-picgen draws"
else
    fail "rbu-picgen failed: $(cat "$work/picgen.log")"
fi

step "cmake --install into a scratch directory"
if DESTDIR="$work/dest" "$cmake" --install "$build" --prefix /usr >"$work/install.log" 2>&1; then
    check_tree "$work/dest" "cmake --install"
else
    fail "cmake --install failed:"
    cat "$work/install.log" >&2
fi

step "Debian package"
if ! "$cpack" --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1; then
    fail "cpack failed:"
    cat "$work/cpack.log" >&2
    exit 1
fi
debs=("$work/package/rbu-console_${version}_"*.deb)
if [ ! -f "${debs[0]}" ]; then
    fail "cpack made no rbu-console_${version}_*.deb: $(ls "$work/package")"
    exit 1
fi
deb=${debs[0]}
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
dpkg-deb -f "$deb" Package Version Architecture Section Maintainer Depends
[ "$(dpkg-deb -f "$deb" Package)" = rbu-console ] || fail "the package is not named rbu-console"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version is not $version"
[ -n "$(dpkg-deb -f "$deb" Maintainer)" ] || fail "the package names no maintainer"
# The Qt libraries come from dpkg-shlibdeps, the font from the hand-written
# list; each with a lower bound on the version where shlibdeps gives one.
depends=$(dpkg-deb -f "$deb" Depends | tr ',' '\n' | sed 's/^ *//')
for package in libqt6core6 libqt6gui6 libqt6widgets6 libqt6network6 libqt6serialbus6 \
    libqt6websockets6 libc6 libstdc++6 libtomlplusplus3 fonts-liberation fonts-dejavu-core; do
    grep -q "^$package\b" <<<"$depends" || fail "the package does not depend on $package"
done
grep -q '^libqt6widgets6 (>= 6' <<<"$depends" ||
    fail "the dependency on libqt6widgets6 carries no version from dpkg-shlibdeps"

root=$work/root
dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
check_tree "$root" "the package"

step "the programs from the package"
for program in rbu-console rbu-sim rbu-report rbu-grade rbu-instructor; do
    binary=$root/usr/bin/$program
    # Stripped, and loading Qt from the system, never from a build tree.
    file -b "$binary" | grep -q ', stripped' || fail "$program in the package is not stripped"
    if readelf -d "$binary" | grep -qE 'RPATH|RUNPATH'; then
        fail "$program in the package carries a library path: $(readelf -d "$binary" | grep -E 'RPATH|RUNPATH')"
    fi
    answer=$("$binary" --version 2>&1)
    [ "$answer" = "$program $version" ] || fail "$program --version says \"$answer\""
done

journal=$(printf 'click CementStartPanel\ntick 11\nget Weight[1]\n' |
    "$root/usr/bin/rbu-sim" --start 2026-12-15T08:00:00 --locale ru_RU 2>&1)
expected='00:00:00: Вкл. терминал ЦЕМЕНТ (руч.режим)
08:00:11: Загружено 110кГ ЦЕМЕНТА (руч.режим)
08:00:11: Откл. терминал ЦЕМЕНТ (руч.режим)
Weight[1] = 110'
[ "$journal" = "$expected" ] || fail "rbu-sim from the package printed:
$journal"

# A recorded dose of cement, reported by rbu-report from the package (its
# CSV lines end in CR LF).
printf 'startat 2026-12-15T08:00:00.000 ru_RU\nclick CementStartPanel\ntick 11\nclick CementBoltInPanel\ntick 6\n' \
    >"$work/dose.rbu"
consumption=$("$root/usr/bin/rbu-report" --report consumption --csv "$work/report" "$work/dose.rbu" 2>&1 &&
    tr -d '\r' <"$work/report/consumption.csv")
expected='channel,component,doses,kg
1,ЦЕМЕНТ,1,110
2,ВОДА/ДОБАВКИ,0,0
3,ИНЕРТНЫЕ компоненты,0,0'
[ "$consumption" = "$expected" ] || fail "rbu-report from the package wrote:
$consumption"

# A shipped exercise graded by rbu-grade from the package: its expert's run
# passes with full marks, the poor one fails.
exercises=$root/usr/share/rbu-console/exercises
sheet=$("$root/usr/bin/rbu-grade" "$exercises/manual-cement-dose/exercise.toml" \
    "$exercises/manual-cement-dose/expert.rbu" 2>&1) ||
    fail "rbu-grade from the package failed the expert's run:
$sheet"
grep -q '^Итого: 100 из 100 баллов (100 %), оценка 5 — сдано$' <<<"$sheet" ||
    fail "rbu-grade from the package wrote:
$sheet"
"$root/usr/bin/rbu-grade" "$exercises/manual-cement-dose/exercise.toml" \
    "$exercises/manual-cement-dose/poor.rbu" >/dev/null 2>&1
[ $? = 1 ] || fail "rbu-grade from the package passed the poor run"

# The instructor's page, built into the packaged program, served and read
# back over a plain connection (bash's /dev/tcp).
"$root/usr/bin/rbu-instructor" --listen 127.0.0.1:0 Проверка=127.0.0.1:1 >"$work/instructor.log" 2>&1 &
instructor=$!
for _ in $(seq 100); do
    grep -q 'http://127.0.0.1:' "$work/instructor.log" && break
    sleep 0.05
done
port=$(sed -n 's|.*http://127\.0\.0\.1:\([0-9]*\)/.*|\1|p' "$work/instructor.log")
page=
if [ -n "$port" ] && exec 3<>"/dev/tcp/127.0.0.1/$port"; then
    printf 'GET / HTTP/1.1\r\nHost: 127.0.0.1:%s\r\n\r\n' "$port" >&3
    page=$(timeout 5 cat <&3)
    exec 3<&-
fi
kill "$instructor" 2>/dev/null
wait "$instructor" 2>/dev/null
grep -q '^HTTP/1.1 200 OK' <<<"$page" && grep -q 'Пульты обучаемых' <<<"$page" ||
    fail "rbu-instructor from the package served no page: $(cat "$work/instructor.log") ${page:0:200}"

picture=$work/console.png
if QT_QPA_PLATFORM=offscreen "$root/usr/bin/rbu-console" --screenshot "$picture" \
    --click StartingPanel --after-ticks 1 >"$work/console.log" 2>&1; then
    description=$(file -b "$picture")
    echo "picture: $description"
    grep -q '^PNG image data, [1-9][0-9]* x [1-9][0-9]*,' <<<"$description" ||
        fail "rbu-console from the package wrote no picture: $description"
else
    fail "rbu-console from the package failed:"
    cat "$work/console.log" >&2
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
