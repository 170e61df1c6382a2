#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The licence as shipped: LICENSE holds the whole GPL version 3, and every source file of the
# tree (C++, CMake, scripts, desktop data, manual pages) names its licence near its top.
#
#   licence_test.sh SOURCE_DIR
set -euo pipefail
cd "$1"

fail=0
if [[ -r /usr/share/common-licenses/GPL-3 ]]; then
    cmp -s LICENSE /usr/share/common-licenses/GPL-3 || { echo "FAIL: LICENSE is not the GPL-3 text"; fail=1; }
else
    grep -q 'GNU GENERAL PUBLIC LICENSE' LICENSE && grep -q 'END OF TERMS AND CONDITIONS' LICENSE ||
        { echo "FAIL: LICENSE is not the whole GPL-3 text"; fail=1; }
fi

# The tracked files; outside a git checkout, every file but the build folders'.
list_files() {
    if command -v git >/dev/null && git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
        git ls-files -z
    else
        find . \( -name .git -o -name 'build*' \) -prune -o -type f -printf '%P\0'
    fi
}

# Data (the sample collection, fuzzing seeds, pictures) and formats without comments are not
# source; everything else that is code or build input is.
is_source() {
    case $1 in
        examples/* | */corpus/* | *.png | *.jpg | *.svg | *.json | *.md | LICENSE | .*) return 1 ;;
        *.cpp | *.h | CMakeLists.txt | *.cmake | *.in | *.py | *.sh | *.desktop | *.xml | *.[1-8]) return 0 ;;
    esac
    [[ $(head -c 2 "$1") == '#!' ]]
}

# The AppStream metadata is under CC0-1.0 (AppStream asks for a permissive licence there): its
# SPDX line, its metadata_license and its stanza in debian/copyright agree.
metainfo=assets/example.vantorel.Vantorel.metainfo.xml.in
licence_of() {
    case $1 in
        "$metainfo") echo CC0-1.0 ;;
        *) echo GPL-3.0-or-later ;;
    esac
}

checked=0
while IFS= read -r -d '' file; do
    is_source "$file" || continue
    checked=$((checked + 1))
    head -n 3 "$file" | grep -q "SPDX-License-Identifier: $(licence_of "$file")\b" ||
        { echo "FAIL: $file has no SPDX-License-Identifier: $(licence_of "$file") line at its top"; fail=1; }
done < <(list_files)
[[ $checked -gt 0 ]] || { echo "FAIL: no source file found"; fail=1; }

grep -q '<metadata_license>CC0-1.0</metadata_license>' "$metainfo" ||
    { echo "FAIL: $metainfo: metadata_license is not CC0-1.0"; fail=1; }
# The licence of the Files stanza that names the metainfo.
stanza=$(awk -v file="$metainfo" '/^Files:/ { inside = index($0, " " file) > 0 } inside && /^License:/ { print $2 }' \
    debian/copyright)
[[ $stanza == CC0-1.0 ]] || { echo "FAIL: debian/copyright gives $metainfo the licence '$stanza', not CC0-1.0"; fail=1; }
awk '/^License: CC0-1.0$/ { getline; if (/^ /) found = 1 } END { exit !found }' debian/copyright ||
    { echo "FAIL: debian/copyright has no CC0-1.0 licence text"; fail=1; }
exit "$fail"
