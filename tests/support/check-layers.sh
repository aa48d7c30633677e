#!/usr/bin/env bash
# Checks the include lines of src/ against the layer table src/LAYERS.txt: a file includes only
# headers of its own folder and of the folders its folder's line lists after "uses:"; a file outside
# a "ui" folder includes no header of a "ui" folder and no toolkit header the table names as a
# window header. Prints "file:line: ..." for every include that breaks a rule and exits 1; exits 0
# when every include keeps to the table.
#
# Usage: check-layers.sh [source folder]   (default: the src/ folder beside tests/)
set -euo pipefail

src=${1:-"$(cd "$(dirname "$0")/../../src" && pwd)"}
table="$src/LAYERS.txt"
if [ ! -f "$table" ]; then
    echo "check-layers: no layer table at $table" >&2
    exit 2
fi
cd "$src"

# Every include line of every source file, as "path:line:text".
includes=$(find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.cpp' -o -name '*.inl' \) \
               -not -path './build*' -print0 | sort -z | xargs -0 grep -nE '^[[:space:]]*#[[:space:]]*include' /dev/null || true)
folders=$(find . -mindepth 1 -maxdepth 1 -type d -printf '%f\n' | sort)

awk -v table="$table" -v folders="$folders" '
function fail(where, text) { print where ": " text; bad = 1 }
# A path with "." and ".." steps taken out; "" when it climbs above src/.
function normal(path,    n, parts, out, i, k) {
    n = split(path, parts, "/"); k = 0
    for (i = 1; i <= n; ++i) {
        if (parts[i] == "" || parts[i] == ".") continue
        if (parts[i] == "..") { if (k == 0) return ""; --k; continue }
        out[++k] = parts[i]
    }
    path = ""
    for (i = 1; i <= k; ++i) path = path (i > 1 ? "/" : "") out[i]
    return path
}
function is_ui(path) { return path ~ /(^|\/)ui\// }
BEGIN {
    while ((getline line < table) > 0) {
        if (line ~ /^[a-z_0-9]+[ \t]+uses:/) {
            name = line; sub(/[ \t].*/, "", name)
            known[name] = 1
            allowed[name, name] = 1
            rest = line; sub(/^[^:]*:/, "", rest)
            n = split(rest, used, /[ \t]+/)
            for (i = 1; i <= n; ++i) if (used[i] != "") { allowed[name, used[i]] = 1; uses[name] = uses[name] " " used[i] }
        } else if (line ~ /^window-header[ \t]/) {
            n = split(line, names, /[ \t]+/)
            for (i = 2; i <= n; ++i) if (names[i] != "") windowhdr[names[i]] = 1
        }
    }
    close(table)
    for (name in known) for (key in allowed) {
        split(key, pair, SUBSEP)
        if (pair[1] == name && !(pair[2] in known))
            fail(table, "the line of " name " uses " pair[2] ", which has no line")
    }
    n = split(folders, list, "\n")
    for (i = 1; i <= n; ++i)
        if (list[i] != "" && !(list[i] in known))
            fail("src/" list[i], "folder has no line in the layer table (LAYERS.txt)")
}
{
    # "./folder/file.cpp:12:#include ..." (the path holds no colon)
    file = $0; sub(/:.*/, "", file); sub(/^\.\//, "", file)
    rest = substr($0, length(file) + 4)
    lineno = rest; sub(/:.*/, "", lineno)
    text = substr(rest, length(lineno) + 2)
    where = "src/" file ":" lineno
    folder = file; sub(/\/.*/, "", folder)
    if (folder == file || !(folder in known)) next
    ui = is_ui(file)

    if (text ~ /#[ \t]*include[ \t]*</) {
        header = text; sub(/^[^<]*</, "", header); sub(/>.*/, "", header)
        if (ui) next
        hit = (header in windowhdr)
        for (w in windowhdr) if (w ~ /\/$/ && index(header, w) == 1) hit = 1
        if (hit) fail(where, "includes <" header ">, a window header, outside a ui folder")
        next
    }
    if (text !~ /#[ \t]*include[ \t]*"/) next
    header = text; sub(/^[^"]*"/, "", header); sub(/".*/, "", header)
    first = header; sub(/\/.*/, "", first)
    if (first in known && header ~ /\//) {
        target = normal(header)
    } else {
        dir = file; sub(/\/[^\/]*$/, "", dir)
        target = normal(dir "/" header)
        if (target == "") { fail(where, "includes \"" header "\", which climbs out of src/"); next }
        first = target; sub(/\/.*/, "", first)
        if (!(first in known)) next
    }
    if (!allowed[folder, first])
        fail(where, "includes " target ", but " folder " may include only" (uses[folder] == "" ? "" : uses[folder] " and") " " folder " (src/LAYERS.txt)")
    if (!ui && is_ui(target))
        fail(where, "includes " target ", a window header, outside a ui folder")
}
END { exit bad }
' <<< "$includes"
