#!/usr/bin/env bash
# Builds the Debian package from a build tree, checks what it holds and what
# it depends on, unpacks it into a scratch root and runs pr4ber from there;
# checks the desktop entry and the manual pages, and that pr4ber's page names
# every option its --help names.
#
# With a Python interpreter, checks the Python module too: it is in the
# package where that interpreter looks, and measures from the unpacked tree.
#
#   package_test.sh BUILD_DIR VERSION [PYTHON]
set -euo pipefail

build=$(realpath "$1")
version=$2
python=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/checks.sh"

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; exit 1; }
deb=$(echo "$work"/out/*.deb)
check "the package is named after its version" [ "$(basename "$deb")" = "pr4scope_${version}_amd64.deb" ]

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/contents"
for path in /usr/bin/pr4scope /usr/bin/pr4ber \
    /usr/share/applications/pr4scope.desktop \
    /usr/share/icons/hicolor/scalable/apps/pr4scope.svg \
    /usr/share/man/man1/pr4scope.1.gz /usr/share/man/man1/pr4ber.1.gz \
    /usr/share/doc/pr4scope/README.md /usr/share/doc/pr4scope/LICENSE \
    /usr/share/doc/pr4scope/docs/ber.png /usr/share/doc/pr4scope/docs/window.png \
    /usr/share/doc/pr4scope/docs/measure.png; do
    check "the package holds $path" grep -qx "$path" "$work/contents"
done
if [ -n "$python" ]; then
    # Where Debian's python3 looks, under /usr: a folder of its sys.path.
    module_dir=$("$python" -c 'import sys; print(f"/usr/lib/python3.{sys.version_info.minor}/dist-packages")')
    module=$module_dir/pr4ber$("$python" -c 'import sysconfig; print(sysconfig.get_config_var("EXT_SUFFIX"))')
    check "the package holds the Python module $module" grep -qx "$module" "$work/contents"
    check "which is on the interpreter's path" "$python" -c "import sys; assert '$module_dir' in sys.path"
fi
check "the package holds nothing outside /usr" [ -z "$(grep -v '^/usr' "$work/contents" | grep -vx '/')" ]

field() { dpkg-deb -f "$deb" "$1"; }
check "its version is the project's" [ "$(field Version)" = "$version" ]
check "it has a maintainer" [ -n "$(field Maintainer)" ]
check "it sits in the science section" [ "$(field Section)" = "science" ]
depends=$(field Depends)
for library in libc6 libstdc++6 libqt6widgets6 libqt6gui6 libqcustomplot; do
    check "it depends on $library, found from the programs' libraries" grep -q "$library" <<<"$depends"
done

dpkg -x "$deb" "$work/root"
pr4ber="$work/root/usr/bin/pr4ber"
check "the unpacked pr4ber gives the project's version" [ "$("$pr4ber" --version)" = "pr4ber $version" ]
"$pr4ber" --help >"$work/help"
check "the unpacked pr4ber gives its help" grep -q "^Usage: pr4ber" "$work/help"
check "the unpacked pr4ber measures" \
    "$pr4ber" --snr 14 --max-bits 70000 --threads 1 --quiet --csv "$work/run.csv"
check "and writes its file" grep -q "^14,.*,threshold," "$work/run.csv"

if [ -n "$python" ]; then
    recommends=$(field Recommends)
    check "it recommends python3 and numpy for the module" grep -q "python3-numpy" <<<"$recommends"
    check "the unpacked Python module measures as the unpacked pr4ber does" "$python" -c "
import csv, sys
sys.path.insert(0, '$work/root$module_dir')
import pr4ber
assert pr4ber.__file__.startswith('$work/root'), pr4ber.__file__
result = pr4ber.run(snr=[14], max_bits=70000, threads=1)
rows = [row for row in csv.DictReader(open('$work/run.csv')) if row['detector'] == 'threshold']
assert int(result.errors['threshold'][0]) == int(rows[0]['errors']) > 0, (result.errors, rows)
"
fi

check "the desktop entry is valid" desktop-file-validate "$work/root/usr/share/applications/pr4scope.desktop"

for page in pr4scope pr4ber; do
    zcat "$work/root/usr/share/man/man1/$page.1.gz" >"$work/$page.1"
    warnings=$(groff -man -Tutf8 -ww -z "$work/$page.1" 2>&1)
    check "the manual page $page.1 renders without a warning" [ -z "$warnings" ]
    check "the manual page $page.1 carries the version" grep -q "\"$page $version\"" "$work/$page.1"
done

# The options that --help lists and that the manual page's OPTIONS section
# describes (each the first option named after a .TP), one a line.
sed -n '/^Options:/,/^$/p' "$work/help" | grep -oE '^ +(-[a-z],)?--[a-z][a-z-]*' \
    | grep -o -- '--.*' | sort -u >"$work/help-options"
sed -n '/^\.SH OPTIONS/,/^\.SH /p' "$work/pr4ber.1" \
    | awk 'previous == ".TP" { print } { previous = $0 }' \
    | grep -o -- '\\-\\-[a-z][a-z\\-]*' | sed 's/\\-/-/g' | sort -u >"$work/page-options"
check "pr4ber's manual page describes exactly the options of --help" \
    diff "$work/help-options" "$work/page-options"
check "and there are options to compare" [ "$(wc -l <"$work/help-options")" -gt 20 ]

finish
