#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The menu entry and the AppStream metainfo as installed pass their validators: no hint from
# desktop-file-validate, no warning or error from appstreamcli validate --pedantic --no-net
# (informational and pedantic notes are shown, not failed on); the metainfo's URLs are
# well-formed, it carries this version and names the menu entry.
#
#   desktop_metadata_test.sh DESKTOP_FILE METAINFO_FILE VERSION
set -euo pipefail
desktop=$1
metainfo=$2
version=$3
for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

fail=0
status=0
report=$(desktop-file-validate "$desktop" 2>&1) || status=$?
if [[ $status -ne 0 || -n $report ]]; then
    echo "FAIL: desktop-file-validate $desktop (exit $status):"
    echo "$report"
    fail=1
fi

# The validator wants the file under its own name, as it is installed. Offline: the home page
# and the screenshot are not reachable from a build, so they are checked for form only.
status=0
report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || status=$?
echo "$report"
if [[ $status -ne 0 ]] || grep -q '^[EW]:' <<<"$report"; then
    echo "FAIL: appstreamcli validate --pedantic --no-net $metainfo (exit $status)"
    fail=1
fi
urls=$(grep -o '<\(url\|image\)[^>]*>[^<]*<' "$metainfo" | sed 's/.*>\(.*\)</\1/')
[[ -n $urls ]] || { echo "FAIL: the metainfo names no URL"; fail=1; }
while IFS= read -r url; do
    [[ $url =~ ^https://[a-z0-9-]+(\.[a-z0-9-]+)+/([A-Za-z0-9._~/-]*)$ ]] ||
        { echo "FAIL: the metainfo's URL '$url' is not a well-formed https URL"; fail=1; }
done <<<"$urls"
grep -q "<release version=\"$version\" date=\"[0-9]\{4\}-[0-9][0-9]-[0-9][0-9]\"/>" "$metainfo" ||
    { echo "FAIL: the metainfo's release is not version $version"; fail=1; }
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "$metainfo" ||
    { echo "FAIL: the metainfo does not launch $(basename "$desktop")"; fail=1; }
exit "$fail"
