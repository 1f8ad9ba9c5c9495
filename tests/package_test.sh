#!/bin/sh
# SPDX-License-Identifier: MIT
# make package and make dist as a packager runs them, each into a scratch
# directory, and the Debian package checked as dpkg and lintian see it.
# What is packaged is the source tree as it is: its tracked files, changes
# not committed yet among them, committed in a repository of the test's
# own (make package and make dist pack HEAD), in a folder whose name holds
# a space and a non-ASCII letter:
#   0. make package into a directory where one of its names is taken by a
#      file of the user's: refused, nothing written;
#   1. make package from git, through a symbolic link to the checkout, into
#      a directory that holds files of the user's, under umask 077 and with
#      LANG unset: those files kept, the source package the tree with its
#      bytes and modes, the fields, the files with their owners and modes,
#      dpkg-buildflags' flags as they come, the check run, the program
#      stripped into the -dbgsym package, every time clamped to the
#      changelog's date, lintian on the .changes silent in each locale, the
#      autopkgtest's runs on the packaged program needing no package that
#      debian/tests/control leaves out; the check skipped under nocheck
#      alone, as debian/rules reads DEB_BUILD_OPTIONS;
#   2. make dist twice (the same bytes, the committed tree and its
#      MANIFEST, the commit's times, its line in SHA256SUMS), and through
#      the link, then make package in the tarball unpacked under umask 077,
#      with a build tree named b and one named mybuild in it, no .git, in
#      it_IT.UTF-8: the source package the MANIFEST's files alone, 0644 and
#      0755, and the same .deb and -dbgsym as from git;
#   3. there again with DEB_BUILD_OPTIONS=noopt nostrip nocheck, in the C
#      locale, into the same directory while another program writes a file
#      there: its earlier outputs replaced, the user's files and the other
#      program's kept, by make clean too; -O0, the program unstripped and no
#      -dbgsym, the check not run;
#   4. a tree that does not compile: make package fails, and says so.
# The tools' output is read in the C locale.
#   package_test.sh SOURCE_DIR VERSION HAS_DOS HAS_WEB
# Exits 77 (skipped) when a packaging tool or libfaketime is missing, or
# when the source tree is neither a git work tree nor one from make dist:
# which files are the project's is then not known.
set -eu
source=$1 version=$2 has_dos=$3 has_web=${4:-0}
LC_ALL=C
export LC_ALL

for tool in dpkg-buildpackage dh lintian strace; do
    command -v "$tool" >/dev/null ||
        { echo "SKIPPED: $tool is missing (make deps installs it)"; exit 77; }
done
sh "$(dirname "$0")/faked-clock" --forget 2024-03-01 true ||
    { echo "SKIPPED: libfaketime is missing (make deps installs faketime)"; exit 77; }

work=$(mktemp -d "${TMPDIR:-/tmp}/package test città.XXXXXX")
# lintian cannot open a file below a folder whose absolute name holds a
# non-ASCII letter (it decodes the name twice): it is given the .changes
# by a name relative to its folder, and a folder of its own in /tmp for
# what it unpacks, removed at the end.
lab=$(mktemp -d /tmp/compleanno-lintian.XXXXXX)
trap 'rm -rf "$work" "$lab"' EXIT
TMPDIR=$work/tmp
export TMPDIR
mkdir "$TMPDIR"
failures=0
fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}
arch=$(dpkg --print-architecture)
deb_name=compleanno_${version}_$arch.deb
dbgsym_name=compleanno-dbgsym_${version}_$arch.deb

# it_IT.UTF-8 of the test's own (LOCPATH), as in the error messages' test.
locales=$work/locales
mkdir "$locales"
localedef -i it_IT -f UTF-8 "$locales/it_IT.UTF-8" >/dev/null 2>&1 ||
    { echo "FAIL: localedef cannot make it_IT.UTF-8 (make deps installs locales)" >&2; exit 1; }
# in_locale unset|C|it_IT.UTF-8 COMMAND...: COMMAND with that locale.
in_locale() {
    locale=$1
    shift
    case $locale in
    unset) env -u LC_ALL -u LANG -u LANGUAGE "$@" ;;
    C) env -u LANG -u LANGUAGE LC_ALL=C "$@" ;;
    *) env -u LANGUAGE LOCPATH="$locales" LANG="$locale" LC_ALL="$locale" "$@" ;;
    esac
}

# package TREE PACKAGE_DIR UMASK LOCALE [VAR=VALUE...]: make package in
# TREE, as a user runs it from a shell of their own, its log in
# PACKAGE_DIR.log.
package() {
    tree=$1 out=$2 mask=$3 locale=$4
    shift 4
    if ! (umask "$mask" && in_locale "$locale" env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS -u DEB_BUILD_OPTIONS "$@" \
        make --no-print-directory -C "$tree" package PACKAGE_DIR="$out" JOBS=2) >"$out.log" 2>&1; then
        tail -n 40 "$out.log" >&2
        echo "FAIL: make package in $tree ($locale, $*)" >&2
        exit 1
    fi
}

# The tree as it is, committed in a repository of the test's own: the
# project's files alone (scripts/project-files), with their changes.
checkout=$work/checkout
mkdir "$checkout"
sh "$source/scripts/project-files" "$source" >"$work/project_files" ||
    { echo "SKIPPED: the source tree's files are not known"; exit 77; }
(cd "$source" && tar -c -f "$work/tree.tar" --verbatim-files-from -T "$work/project_files")
tar -x -C "$checkout" -f "$work/tree.tar"
rm "$work/tree.tar"
if sh "$source/scripts/git-tree" "$source" && [ -n "$(git -C "$source" status --porcelain --untracked-files=no)" ]; then
    echo "the source tree differs from its HEAD: packaged as it is"
fi
epoch=$(date -d "$(sed -n 's/^ -- .*>  //p' "$source/debian/changelog" | head -n 1)" +%s)
git -C "$checkout" init -q
# Every file added, whatever .gitignore says: the list is the project's.
git -C "$checkout" add -f -A .
GIT_AUTHOR_DATE="@$epoch +0000" GIT_COMMITTER_DATE="@$epoch +0000" git -C "$checkout" \
    -c user.name="compleanno package test" -c user.email=test@compleanno.example -c commit.gpgsign=false \
    commit -q -m "the tree as it is"

# The compile lines of the program's own sources, from a verbose build log.
compile_lines() {
    grep -E '^/usr/bin/c\+\+ .* -c "?/.*/(platform/posix|dialogue)/[a-z_]+\.cpp"?$' "$1" || true
}

# --- 1. From git, through a link, into a directory of the user's, under umask 077 ---
git -C "$checkout" status --porcelain >"$work/status.before"
link=$work/link
ln -s "$checkout" "$link"
from_git=$work/out
mkdir "$from_git"
echo "the user's notes" >"$from_git/notes.txt"
echo "an older package" >"$from_git/compleanno_0.9.0_$arch.deb"
(cd "$from_git" && sha256sum notes.txt "compleanno_0.9.0_$arch.deb") >"$work/users_files"
users_files_kept() { (cd "$from_git" && sha256sum -c --quiet "$work/users_files") >&2 || fail "$1 lost the user's files"; }
# The list itself is left out of both: the shell makes it while ls may
# still be reading the folder.
ls -A "$work" | grep -Fvx -e out -e out.log -e before >"$work/before"
package "$link" "$from_git" 077 unset
users_files_kept "make package"
git -C "$checkout" status --porcelain | diff "$work/status.before" - >&2 ||
    fail "make package changed the source tree"
deb=$from_git/$deb_name
for file in "$deb" "$from_git/$dbgsym_name" "$from_git/compleanno_$version.dsc" \
    "$from_git/compleanno_$version.tar.xz" "$from_git/compleanno_${version}_$arch.changes"; do
    [ -f "$file" ] || fail "make package left no $(basename "$file")"
done
[ -f "$deb" ] || exit 1
# Nothing of the build outside the package directory.
ls -A "$work" | grep -Fvx -e out -e out.log -e before | diff "$work/before" - >&2 ||
    fail "make package wrote outside its directory"
[ -z "$(ls -A "$TMPDIR")" ] || fail "make package left files in TMPDIR: $(ls -A "$TMPDIR")"

# The source package is the tree and its MANIFEST, byte for byte, though
# the checkout was reached through a link; its files 0644 or 0755 though
# the build ran under umask 077.
{
    git -C "$checkout" ls-tree -r --name-only HEAD | grep -vx MANIFEST
    echo MANIFEST
} | sort >"$work/committed"
# dpkg-source leaves git's own files out.
grep -Ev '(^|/)\.git' "$work/committed" >"$work/committed_source"
# source_package_is TAR.XZ LIST WHAT: its files are LIST's, 0644 or 0755.
source_package_is() {
    tar -tJf "$1" | sed "s|^compleanno-$version/||" | grep -v '/$' | grep . | sort | diff "$2" - >&2 ||
        fail "the source package is not $3"
    tar -tv -Jf "$1" | awk '$1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x|lrwxrwxrwx)$/ { print "FAIL: source package entry not 0644 or 0755: " $0; bad = 1 }
        END { exit bad }' >&2 || failures=$((failures + 1))
}
source_package_is "$from_git/compleanno_$version.tar.xz" "$work/committed_source" "the committed tree"
mkdir "$work/source package"
tar -xJf "$from_git/compleanno_$version.tar.xz" -C "$work/source package"
while IFS= read -r name; do
    [ "$name" = MANIFEST ] && continue
    cmp -s "$source/$name" "$work/source package/compleanno-$version/$name" ||
        fail "the source package's $name is not the source tree's"
done <"$work/committed_source"
cmp -s "$work/committed" "$work/source package/compleanno-$version/MANIFEST" || fail "the source package's MANIFEST does not list its files"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = compleanno ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
field Maintainer | grep -Eq '^[^<]+ <[^@>]+@[^>]+>$' || fail "Maintainer: $(field Maintainer)"
field Depends | grep -Eq '^libc6 \(>= [0-9.]+\)$' || fail "Depends: $(field Depends)"
field Description | awk 'length > 80 { print "FAIL: description line too long: " $0; bad = 1 }
    END { if (NR < 3) { print "FAIL: description of " NR " lines"; bad = 1 } exit bad }' >&2 ||
    failures=$((failures + 1))

# Every entry owned by root; directories 0755, files 0644, the program
# 0755, whatever the umask; exactly these files.
dpkg-deb -c "$deb" >"$work/contents"
awk '$2 != "root/root" { print "FAIL: not owned by root: " $0; bad = 1 }
    /^d/ && $1 != "drwxr-xr-x" { print "FAIL: directory not 0755: " $0; bad = 1 }
    /^-/ && $6 == "./usr/bin/compleanno" && $1 != "-rwxr-xr-x" { print "FAIL: program not 0755: " $0; bad = 1 }
    /^-/ && $6 != "./usr/bin/compleanno" && $1 != "-rw-r--r--" { print "FAIL: file not 0644: " $0; bad = 1 }
    END { exit bad }' "$work/contents" >&2 || failures=$((failures + 1))
awk '$1 !~ /^d/ { print $6 }' "$work/contents" | sort >"$work/files"
{
    echo ./usr/bin/compleanno
    [ "$has_dos" = 1 ] && echo ./usr/share/compleanno/COMPLEAN.COM
    [ "$has_web" = 1 ] && for file in index.html manifest.webmanifest sw.js icon-192.png icon-512.png; do
        echo ./usr/share/compleanno/web/$file
    done
    # dh_compress packs a document over 4 KiB, as Debian's policy asks.
    echo ./usr/share/doc/compleanno/README.md.gz
    echo ./usr/share/doc/compleanno/changelog.gz
    echo ./usr/share/doc/compleanno/copyright
    echo ./usr/share/man/man1/compleanno.1.gz
} | sort >"$work/expected_files"
diff "$work/expected_files" "$work/files" >&2 || fail "the package's files differ"

# Every time clamped to the changelog's date (dpkg-buildpackage's
# SOURCE_DATE_EPOCH), none later.
dpkg-deb --fsys-tarfile "$deb" | tar -t -v --full-time -f - | while read -r _ _ _ day time _; do
    when=$(TZ=UTC date -d "$day $time" +%s)
    [ "$when" -le "$epoch" ] || echo "$day $time"
done >"$work/late"
[ -s "$work/late" ] && fail "entries dated after the changelog: $(sort -u "$work/late" | head -n 3)"

# dpkg-buildflags' flags as they come, -O2 last: no build type's -O after
# them. The expected flags are asked in the copy, for its -ffile-prefix-map.
log=$from_git.log
copy=$from_git/compleanno-$version
expected_flags=$(cd "$copy" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS)
expected_cppflags=$(cd "$copy" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS)
compile_lines "$log" >"$work/compiles"
[ "$(wc -l <"$work/compiles")" -ge 4 ] || fail "the build log shows $(wc -l <"$work/compiles") of the program's compile lines"
while IFS= read -r line; do
    case $line in *" $expected_flags "*) ;; *) fail "CXXFLAGS not as dpkg-buildflags gives them: $line" ;; esac
    case $line in *" $expected_cppflags "*) ;; *) fail "CPPFLAGS missing: $line" ;; esac
    last=$(printf '%s\n' "$line" | grep -Eo '(^| )-O[^ ]*' | tail -n 1 | tr -d ' ')
    [ "$last" = -O2 ] || fail "the last optimisation flag is '$last', not -O2: $line"
done <"$work/compiles"
grep -E '^/usr/bin/cc .* -o compleanno ' "$log" | grep -q -- '-Wl,-z,now' || fail "the program is not linked with dpkg-buildflags' LDFLAGS"
# The check ran, on the program just built.
grep -q '^answers: .* as expected$' "$log" || fail "the package build ran no check"

# Stripped, its debug information in the -dbgsym package under its build-id.
dpkg-deb -x "$deb" "$work/root"
program=$work/root/usr/bin/compleanno
readelf -S "$program" | grep -Eq ' \.(symtab|comment|debug_info) ' && fail "the packaged program is not stripped"
readelf -d "$program" | grep -Eq 'BIND_NOW|FLAGS.*NOW' || fail "the packaged program is not linked with bind now"
build_id=$(readelf -n "$program" | sed -n 's/.*Build ID: //p')
dpkg-deb -c "$from_git/$dbgsym_name" >"$work/dbgsym_contents" 2>&1 || true
grep -q "/usr/lib/debug/.build-id/$(printf '%s' "$build_id" | cut -c1-2)/$(printf '%s' "$build_id" | cut -c3-).debug" "$work/dbgsym_contents" ||
    fail "no debug file for build-id $build_id in the -dbgsym package"

# The autopkgtest's runs, on the program as the package installs it,
# traced: each program they run and each library they load, where a
# package holds it, comes from a package that debian/tests/control names,
# an Essential one, or one these depend on (the program under test and the
# test's own files belong to none; a data file such as a time zone's is
# left out, the runs needing none). Paths are looked up as dpkg knows
# them, with and without /usr.
# Where strace may not trace (a sandbox that forbids ptrace), the runs are
# made untraced and the packages left unchecked, and it says so.
if ! strace -f -qq -o /dev/null true 2>/dev/null; then
    COMPLEANNO=$program sh "$checkout/debian/tests/answers" >&2 || fail "the packaged program's answers differ"
    echo "strace cannot trace here: the autopkgtest's packages left unchecked"
else
    COMPLEANNO=$program strace -f -qq -e trace=execve,open,openat -e status=successful -o "$work/trace" \
        sh "$checkout/debian/tests/answers" >&2 || fail "the packaged program's answers differ"
    {
        sed -n 's/^[0-9]* *execve("\(\/[^"]*\)".*/\1/p' "$work/trace"
        sed -n 's/^[0-9]* *\(open\|openat\)(\(AT_FDCWD, \)\{0,1\}"\(\/[^"]*\.so[^"/]*\)".*/\3/p' "$work/trace"
    } | sort -u >"$work/used"
    grep -q '/libfaketime\.so' "$work/used" || fail "the trace of the autopkgtest shows no libfaketime: $(head -n 5 "$work/trace")"
    while IFS= read -r path; do
        printf '%s\n' "$path"
        case $path in /usr/*) printf '%s\n' "${path#/usr}" ;; esac
        readlink -f -- "$path" || true
    done <"$work/used" | sort -u >"$work/paths"
    xargs -d '\n' dpkg-query -S <"$work/paths" 2>/dev/null | grep -v '^diversion by ' | sed -n 's/^\(.*\): \/.*/\1/p' | tr -d ' ' | tr ',' '\n' |
        sed 's/:.*//' | sort -u >"$work/used_packages"
    sed -n 's/^Depends: *//p' "$checkout/debian/tests/control" | tr ',' '\n' | sed 's/[(|].*//; s/ //g' | sed '/^compleanno$/d; /^$/d' \
        >"$work/test_depends"
    dpkg-query -W -f '${Package}\t${Essential}\t${Provides}\t${Pre-Depends}, ${Depends}\n' >"$work/installed"
    awk -F '\t' -v roots="$work/test_depends" '
        BEGIN { while ((getline name <roots) > 0) reach[name] = 1 }
        {
            if ($2 == "yes") reach[$1] = 1
            deps[$1] = $4
            n = split($3, provided, ",")
            for (i = 1; i <= n; i++) { p = provided[i]; sub(/\(.*/, "", p); gsub(/ /, "", p); if (p != "") providers[p] = providers[p] " " $1 }
        }
        END {
            do {
                grown = 0
                for (name in reach) {
                    if (done[name]) continue
                    done[name] = 1
                    n = split(deps[name], list, /[,|]/)
                    for (i = 1; i <= n; i++) {
                        d = list[i]; sub(/\(.*/, "", d); sub(/:.*/, "", d); gsub(/ /, "", d)
                        if (d == "") continue
                        m = split(d " " providers[d], names, " ")
                        for (j = 1; j <= m; j++) if (names[j] != "" && !(names[j] in reach)) { reach[names[j]] = 1; grown = 1 }
                    }
                }
            } while (grown)
            for (name in reach) print name
        }' "$work/installed" | sort -u >"$work/allowed"
    comm -23 "$work/used_packages" "$work/allowed" >"$work/unlisted"
    if [ -s "$work/unlisted" ]; then
        fail "the autopkgtest uses packages that debian/tests/control does not bring: $(tr '\n' ' ' <"$work/unlisted")"
    fi
fi

# debian/rules runs the check unless DEB_BUILD_OPTIONS holds nocheck,
# whatever else it holds.
for case in ":run" "nocheck:skipped" "noopt:run" "nostrip noopt parallel=2:run" "parallel=2 nocheck nostrip:skipped" \
    "nocheckx:run"; do
    options=${case%:*} expected=${case##*:}
    (cd "$checkout" && env -u MAKEFLAGS -u MAKELEVEL DEB_BUILD_OPTIONS="$options" \
        make -s -n -f debian/rules override_dh_auto_test) >"$work/rules" 2>&1 || fail "debian/rules: $(cat "$work/rules")"
    got=skipped
    grep -q 'sh debian/tests/answers' "$work/rules" && got=run
    [ "$got" = "$expected" ] || fail "DEB_BUILD_OPTIONS='$options': the check $got, not $expected"
done

# lintian, as Debian's archive runs it, on the source and binary packages,
# under the builder's umask and in each locale: any error or warning
# fails. The informational tags are shown, not counted.
for locale in unset C it_IT.UTF-8; do
    lintian_status=0
    (cd "$from_git" && umask 077 && TMPDIR=$lab in_locale "$locale" \
        lintian --fail-on error,warning --display-info "compleanno_${version}_$arch.changes") \
        >"$work/lintian" 2>"$work/lintian.err" || lintian_status=$?
    if grep -E '^[EW]: ' "$work/lintian" >&2; then
        fail "lintian reports errors or warnings ($locale)"
    elif [ "$lintian_status" != 0 ]; then
        cat "$work/lintian" "$work/lintian.err" >&2
        fail "lintian did not run through (status $lintian_status, $locale)"
    fi
done
grep -E '^I: ' "$work/lintian" || true

# A directory where one of the package's names is taken by a file that no
# make package wrote: refused before anything is written.
taken=$work/taken
mkdir "$taken"
echo "mine" >"$taken/compleanno_$version.dsc"
status=0
env -u MAKEFLAGS -u MAKELEVEL make --no-print-directory -C "$checkout" package PACKAGE_DIR="$taken" \
    >"$work/taken.log" 2>&1 || status=$?
[ "$status" != 0 ] || fail "make package into a directory with a taken name succeeded"
grep -Fq "build-package: $taken/compleanno_$version.dsc is there and make package did not write it: nothing done" \
    "$work/taken.log" || fail "make package into a directory with a taken name says: $(cat "$work/taken.log")"
[ "$(ls -A "$taken")" = "compleanno_$version.dsc" ] && [ "$(cat "$taken/compleanno_$version.dsc")" = mine ] ||
    fail "make package wrote into a directory with a taken name: $(ls -A "$taken")"

mkdir "$work/saved"
cp "$deb" "$from_git/$dbgsym_name" "$work/saved/"

# --- 2. make dist, and the package from the unpacked tarball ---
# dist TREE BUILD_DIR [UMASK]
dist() {
    (umask "${3:-022}" && env -u MAKEFLAGS -u MAKELEVEL make --no-print-directory -C "$1" dist BUILD_DIR="$2") \
        >"$work/dist.log" 2>&1
}
tarball=$work/dist/compleanno-$version.tar.gz
dist "$checkout" "$work/dist" || { cat "$work/dist.log" >&2; echo "FAIL: make dist" >&2; exit 1; }
cp "$tarball" "$work/first.tar.gz"
dist "$checkout" "$work/dist" || { cat "$work/dist.log" >&2; echo "FAIL: make dist, again" >&2; exit 1; }
cmp "$work/first.tar.gz" "$tarball" >&2 || fail "two runs of make dist differ"
(cd "$work/dist" && sha256sum -c --quiet SHA256SUMS) >&2 || fail "SHA256SUMS does not match the tarball"
[ "$(wc -l <"$work/dist/SHA256SUMS")" = 1 ] || fail "SHA256SUMS: $(cat "$work/dist/SHA256SUMS")"
# Through the link, and under umask 077: the same bytes.
dist "$link" "$work/dist-link" 077 || fail "make dist through a link: $(cat "$work/dist.log")"
cmp "$tarball" "$work/dist-link/compleanno-$version.tar.gz" >&2 || fail "make dist through a link, under umask 077, differs"
[ "$(od -An -tu1 -j4 -N4 "$tarball" | tr -s ' ')" = " 0 0 0 0" ] || fail "the tarball's gzip header keeps a time"
# Exactly the committed tree and its MANIFEST, which lists them, under
# compleanno-VERSION/, each entry with the last commit's time.
tar -tzf "$tarball" | sed "s|^compleanno-$version/||" | grep -v '/$' | grep . | sort >"$work/packed"
diff "$work/committed" "$work/packed" >&2 || fail "the tarball is not the committed tree and its MANIFEST"
tar -xOzf "$tarball" "compleanno-$version/MANIFEST" | cmp -s "$work/committed" - || fail "the tarball's MANIFEST does not list its files"
tar -tv -zf "$tarball" | awk '$1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x|lrwxrwxrwx)$/ { print "FAIL: tarball entry not 0644 or 0755: " $0; bad = 1 }
    END { exit bad }' >&2 || failures=$((failures + 1))
commit_time=$(git -C "$checkout" log -1 --format=%ct)
tar -tv --full-time -zf "$tarball" | while read -r _ _ _ day time _; do
    [ "$(TZ=UTC date -d "$day $time" +%s)" = "$commit_time" ] || echo "$day $time"
done >"$work/times"
[ -s "$work/times" ] && fail "tarball entries not at the last commit's time: $(sort -u "$work/times" | head -n 3)"

# Unpacked as a user's tar does under umask 077 (files 0600), with a
# build tree named b and another named mybuild in it: neither goes into
# the source package, whose files are 0644 and 0755 all the same.
mkdir "$work/unpacked"
(umask 077 && tar --no-same-permissions -xzf "$tarball" -C "$work/unpacked")
tree=$work/unpacked/compleanno-$version
[ -e "$tree/.git" ] && fail "the tarball holds .git"
[ "$(stat -c %a "$tree/README.md")" = 600 ] || fail "unpacked under umask 077, README.md is $(stat -c %a "$tree/README.md")"
cmake -S "$tree" -B "$tree/b" -DCOMPLEANNO_DOS=OFF -DCOMPLEANNO_WEB=OFF -DCOMPLEANNO_WINDOWS=OFF -DBUILD_TESTING=OFF \
    >"$work/b.log" 2>&1 || { cat "$work/b.log" >&2; fail "cmake -S $tree -B $tree/b"; }
mkdir "$tree/mybuild"
echo "a build of the user's" >"$tree/mybuild/notes.txt"
# Into the same directory, so that the build's path is the same
# (dpkg-buildflags maps no path that holds a space): its own earlier
# outputs are replaced, the user's files kept.
package "$tree" "$from_git" 022 it_IT.UTF-8
users_files_kept "make package, again"
source_package_is "$from_git/compleanno_$version.tar.xz" "$work/committed_source" "the tarball's files alone"
for name in "$deb_name" "$dbgsym_name"; do
    cmp "$work/saved/$name" "$from_git/$name" >&2 2>&1 ||
        fail "$name from the tarball (umask 022) differs from the one from git (umask 077)"
done
# Still no .git after the build.
if [ -e "$tree/.git" ]; then fail "make package made a .git"; fi

# --- 3. noopt, nostrip, nocheck, into the same directory again ---
# dpkg-buildpackage is wrapped so that another program writes into the
# package directory while the package builds: that file is not make
# package's, and make clean leaves it.
plain=$from_git
mkdir "$work/wrapped"
printf '#!/bin/sh
echo "written meanwhile" >"%s/meanwhile.txt"
exec "%s" "$@"
' "$plain" \
    "$(command -v dpkg-buildpackage)" >"$work/wrapped/dpkg-buildpackage"
chmod +x "$work/wrapped/dpkg-buildpackage"
package "$tree" "$plain" 022 C DEB_BUILD_OPTIONS="noopt nostrip nocheck" PATH="$work/wrapped:$PATH"
users_files_kept "make package with noopt"
[ -f "$plain/meanwhile.txt" ] || fail "the wrapped dpkg-buildpackage did not run"
compile_lines "$plain.log" >"$work/compiles"
[ -s "$work/compiles" ] || fail "no compile lines in the noopt build's log"
while IFS= read -r line; do
    last=$(printf '%s\n' "$line" | grep -Eo '(^| )-O[^ ]*' | tail -n 1 | tr -d ' ')
    [ "$last" = -O0 ] || fail "noopt: the last optimisation flag is '$last', not -O0: $line"
done <"$work/compiles"
grep -q '^answers: ' "$plain.log" && fail "nocheck: the check ran all the same"
[ -f "$plain/$dbgsym_name" ] && fail "nostrip: a -dbgsym package was built"
dpkg-deb -x "$plain/$deb_name" "$work/plain-root"
readelf -S "$work/plain-root/usr/bin/compleanno" | grep -q ' \.debug_info ' ||
    fail "nostrip: the program was stripped"
# make clean: make package's outputs go; the user's files and the one
# written meanwhile stay.
env -u MAKEFLAGS -u MAKELEVEL make --no-print-directory -C "$tree" clean BUILD_DIR="$work/none" \
    SANITIZE_DIR="$work/none" FUZZ_DIR="$work/none" PACKAGE_DIR="$plain" >"$work/clean.log" 2>&1 ||
    fail "make clean: $(cat "$work/clean.log")"
left=$(ls -A "$plain" | tr '\n' ' ')
[ "$left" = "compleanno_0.9.0_$arch.deb meanwhile.txt notes.txt " ] || fail "make clean left in the package directory: $left"

# --- 4. A tree that does not compile: make package fails, and says so ---
broken=$work/broken
mkdir "$broken"
(cd "$tree" && tar -c -f "$work/broken.tar" --verbatim-files-from -T MANIFEST) && tar -x -C "$broken" -f "$work/broken.tar"
echo '#error "this tree does not compile"' >>"$broken/platform/posix/main.cpp"
status=0
env -u MAKEFLAGS -u MAKELEVEL make --no-print-directory -C "$broken" package PACKAGE_DIR="$work/broken-out" JOBS=2 \
    >"$work/broken.log" 2>&1 || status=$?
[ "$status" != 0 ] || fail "make package of a tree that does not compile succeeded"
grep -Eq '^build-package: dpkg-buildpackage failed \(status [1-9][0-9]*\): nothing packaged' "$work/broken.log" ||
    fail "make package of a tree that does not compile says: $(tail -n 5 "$work/broken.log")"
[ -f "$work/broken-out/$deb_name" ] && fail "make package of a tree that does not compile left a .deb"

[ "$failures" = 0 ] || exit 1
echo "package $deb_name checked: from git, through a link, under umask 077, from the tarball the same, and noopt, nostrip, nocheck; a broken tree refused"
